// The database holds password hashes: the server and its commands create it, its -wal and its
// -shm for the service's user only (and its group where the folder is the group's), whatever the
// umask they were started with.

#include "AppServerProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Gives the permission bits, or -1 when stat fails, so a file that does not exist fails the
// comparison with the expected mode.
int modeOf(const QString &path)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    // st_mode also carries the file type. The mask leaves the nine read, write and execute bits,
    // so a regular file of mode 0600 compares equal to 0600.
    return int(status.st_mode & 0777);
}

// The server's program under the umask given.
void startUnder(QProcess &process, const char *umask, const QStringList &arguments)
{
    // setProcessEnvironment replaces the child's whole environment, so the list starts from the
    // test's own and adds the password to it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("APPSERVER_DEMO_PASSWORD"), QStringLiteral("file-Modes-42"));
    process.setProcessEnvironment(environment);
    // The caller waits for text with readAll, which reads one channel. Merging makes standard
    // error arrive there too.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The umask is set in the child's shell, so the test's own stays as it was. exec then replaces
    // the shell with the server under the same process id, so terminate() reaches the server
    // itself. The first argument after the script becomes $0, the binary, and the rest arrive
    // unchanged through "$@".
    process.start(
        QStringLiteral("/bin/sh"),
        QStringList {QStringLiteral("-c"),
                     QStringLiteral("umask %1; exec \"$0\" \"$@\"").arg(QLatin1String(umask)),
                     AppServerProcess::serverBinary()}
            + arguments);
}

TEST(FileModesTest, theDatabaseAndItsCompanionsAreCreatedPrivate)
{
    const struct
    {
        const char *name;
        int folderMode;
        const char *umask;
        // A umask can only take bits away: a file requested as 0666 ends as 0666 under 000 and as
        // 0644 under 022. Neither gives the modes expected here, so the program has to choose
        // them.
        int expected;
    } cases[] = {
        {"a private folder, no umask at all", 0700, "000", 0600},
        {"the usual umask", 0755, "022", 0600},
        {"a folder of the group's", 0750, "000", 0640},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkdir(folder));
        // mkdir is subject to the test's own umask; chmod is not, so the folder gets exactly the
        // mode of the case.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode_t(c.folderMode)), 0);
        const QString demo = folder + QStringLiteral("/demo.db");
        const QString site = folder + QStringLiteral("/site.db");

        // The demo's fill, then the server on it.
        QProcess server;
        // Port 0 lets the system pick a free port, so the test cannot collide with another server.
        startUnder(server, c.umask,
                   {QStringLiteral("--init-demo"), QStringLiteral("--serve"),
                    QStringLiteral("--db"), demo, QStringLiteral("--listen"),
                    QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("0")});
        QDeadlineTimer deadline(60000);
        QByteArray output;
        // Output is gathered across reads because the awaited words may arrive in pieces. The loop
        // also ends when the process does, so a failed start is reported without the full minute's
        // wait.
        while (!output.contains("listening on") && !deadline.hasExpired()
               && server.state() != QProcess::NotRunning) {
            server.waitForReadyRead(200);
            output += server.readAll();
        }
        ASSERT_TRUE(output.contains("listening on")) << output.toStdString();
        // Checked while the server still runs, because SQLite normally removes the -wal and -shm
        // files when the last connection closes.
        for (const QString &file :
             {demo, demo + QStringLiteral("-wal"), demo + QStringLiteral("-shm")}) {
            SCOPED_TRACE(file.toStdString());
            EXPECT_EQ(modeOf(file), c.expected);
        }
        server.terminate();
        EXPECT_TRUE(server.waitForFinished(30000));

        // An administration command on a database that does not exist yet.
        QProcess command;
        const QString password = dir.filePath(QStringLiteral("password"));
        QFile out(password);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("first-admin-Pass\n");
        // Closing writes the buffered password out before the command starts and reads the file.
        out.close();
        startUnder(command, c.umask,
                   {QStringLiteral("operator"), QStringLiteral("add"), QStringLiteral("CHEFE"),
                    QStringLiteral("--password-file"), password, QStringLiteral("--db"), site});
        ASSERT_TRUE(command.waitForFinished(60000));
        EXPECT_EQ(command.exitCode(), 0) << command.readAll().toStdString();
        // The command has exited by now, so its companion files may be gone and the database alone
        // is checked.
        EXPECT_EQ(modeOf(site), c.expected);
    }
}

} // namespace
