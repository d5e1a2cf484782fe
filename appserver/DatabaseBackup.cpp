/*
 * Copies an SQLite database into a new file through SQLite's online backup API and reports the
 * pages copied. The target is created first and handed to a guard; then both databases are opened,
 * the pages copied and the result checked, and only then is the guard told to keep the file.
 * Failures leave through refuse as an exception, so the destructors do the cleaning up.
 */
#include "appserver/DatabaseBackup.h"

#include "appserver/Administration.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Connection
{
public:
    Connection(const QString &path, int flags)
    {
        // SQLite usually hands out a handle even when opening fails. It is kept, so that error()
        // can read the reason and the destructor can close it; closing a null handle does nothing.
        m_status = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_handle, flags, nullptr);
        if (m_status == SQLITE_OK)
            sqlite3_busy_timeout(m_handle, 10000);
    }
    ~Connection() { sqlite3_close(m_handle); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool isOpen() const { return m_status == SQLITE_OK; }
    sqlite3 *handle() const { return m_handle; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_handle)); }

private:
    sqlite3 *m_handle = nullptr;
    int m_status = SQLITE_ERROR;
};

[[noreturn]] void refuse(const QString &message)
{
    throw Administration::Refusal(message);
}

// Removes the target unless the copy was completed.
class TargetFile
{
public:
    explicit TargetFile(const QString &path)
        : m_path(path)
    { }
    ~TargetFile()
    {
        if (!m_kept) {
            QFile::remove(m_path);
            // A copy broken off midway can leave its rollback journal beside the target, so both
            // names go.
            QFile::remove(m_path + QStringLiteral("-journal"));
        }
    }
    TargetFile(const TargetFile &) = delete;
    TargetFile &operator=(const TargetFile &) = delete;
    void keep() { m_kept = true; }

private:
    QString m_path;
    bool m_kept = false;
};

QString quickCheck(sqlite3 *handle)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, "PRAGMA quick_check", -1, &statement, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(handle));
    QString result;
    // The first row is enough: a sound database gives the single row "ok", a damaged one describes
    // a problem. Without a row the handle's error text is returned, which fails the caller's
    // comparison with "ok" as well.
    if (sqlite3_step(statement) == SQLITE_ROW)
        result =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    else
        result = QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_finalize(statement);
    return result;
}

} // namespace

namespace DatabaseBackup {

int copySqlite(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isFile())
        refuse(QStringLiteral("O banco de dados não existe: %1.").arg(source));
    // Created here, owner-only, so that no umask and no existing file decides who may read the
    // copy.
    const QByteArray targetName = QFile::encodeName(target);
    // O_EXCL makes the test for an existing file and the creation one step, so no other process
    // can slip a file in between.
    const int fd = ::open(targetName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST)
            refuse(QStringLiteral("O arquivo já existe: %1 (a cópia nunca sobrescreve um arquivo).")
                       .arg(target));
        refuse(QStringLiteral("Não foi possível criar %1: %2.")
                   .arg(target, QString::fromLocal8Bit(std::strerror(error))));
    }
    const bool modeSet = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    // Built only after the exclusive creation succeeded, so a file that was already there is not
    // deleted. Declared before the connections, so they are closed before the file is removed.
    TargetFile guard(target);
    if (!modeSet)
        refuse(QStringLiteral("Não foi possível restringir %1 ao seu dono.").arg(target));

    // Read-only: the copy never writes the live database, nor creates files beside it.
    Connection from(source, SQLITE_OPEN_READONLY);
    if (!from.isOpen())
        refuse(QStringLiteral("Não foi possível abrir %1: %2.").arg(source, from.error()));
    Connection to(target, SQLITE_OPEN_READWRITE);
    if (!to.isOpen())
        refuse(QStringLiteral("Não foi possível abrir %1: %2.").arg(target, to.error()));

    sqlite3_backup *backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!backup)
        refuse(QStringLiteral("A cópia não pôde começar: %1.").arg(to.error()));
    // All pages in one step: one read transaction, so one consistent state, however busy the
    // server is; in WAL mode the server's writes go on meanwhile.
    int status = SQLITE_OK;
    // The sleeps add up to at most 200 × 50 ms = 10 s, besides SQLite's own busy timeout. Any
    // other status, success included, ends the loop at once.
    for (int attempt = 0; attempt < 200; ++attempt) {
        status = sqlite3_backup_step(backup, -1);
        if (status != SQLITE_BUSY && status != SQLITE_LOCKED)
            break;
        sqlite3_sleep(50);
    }
    // Read before the finish, which frees the backup object.
    const int pages = sqlite3_backup_pagecount(backup);
    sqlite3_backup_finish(backup);
    if (status != SQLITE_DONE)
        refuse(QStringLiteral("A cópia de %1 falhou: %2.")
                   .arg(source, QString::fromUtf8(sqlite3_errstr(status))));
    const QString check = quickCheck(to.handle());
    if (check != QLatin1String("ok"))
        refuse(QStringLiteral("A cópia em %1 não passou na verificação: %2.").arg(target, check));
    guard.keep();
    return pages;
}

} // namespace DatabaseBackup
