/*
 * Holds the host's settings in one process-wide object that starts from defaults. load() lays the
 * keys found in an INI file over a copy and swaps it in only when every checked value passes;
 * save() writes the values back to the remembered file name. Ports and the driver name go through
 * the same checks in load() and in the setters, while free texts such as hosts and folders are
 * taken as they come.
 */
#include "context/HostSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

bool validPort(int port)
{
    return port > 0 && port <= 65535;
}

bool validDriver(const QString &driver)
{
    return driver == QLatin1String("QSQLITE") || driver == QLatin1String("QPSQL");
}

QString applicationDir()
{
    // applicationDirPath() needs a live application object. Since the constructor runs reset(), a
    // first instance() call made before that object exists bases the default folders on the
    // working directory.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                        : QDir::currentPath();
}

QString defaultFromEnv(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // A variable that is set but empty counts as unset.
    return value.isEmpty() ? fallback : value;
}

// Reads an integer key; false when present but not a number in range.
bool readPort(const QSettings &ini, const QString &key, int *port, QString *error)
{
    // An absent key is a success and leaves *port as it was.
    if (!ini.contains(key))
        return true;
    const QString text = ini.value(key).toString().trimmed();
    bool ok = false;
    const int value = text.toInt(&ok);
    // The text " 8400 " passes after trimming; "8400x" fails to parse, while "0" and "70000" parse
    // but fall outside the range.
    if (!ok || !validPort(value)) {
        *error =
            QStringLiteral("Valor inválido para %1: \"%2\" (porta de 1 a 65535).").arg(key, text);
        return false;
    }
    *port = value;
    return true;
}

void readText(const QSettings &ini, const QString &key, QString *value)
{
    // A key present with an empty value still replaces the old text, so "reports/dir=" gives an
    // empty folder and not the default one.
    if (ini.contains(key))
        *value = ini.value(key).toString();
}

} // namespace

HostSettings &HostSettings::instance()
{
    static HostSettings settings;
    return settings;
}

HostSettings::HostSettings()
{
    reset();
}

void HostSettings::reset()
{
    m_serverHost = QStringLiteral("127.0.0.1");
    m_serverPort = 8400;
    m_databaseDriver = QStringLiteral("QSQLITE");
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Without a writable data location the path falls under the working directory. Only the path
    // text is built here; no folder is created.
    m_databasePath = QDir(dataDir.isEmpty() ? QDir::currentPath() : dataDir)
                         .filePath(QStringLiteral("local.sqlite"));
    m_databaseHost = QStringLiteral("localhost");
    m_databasePort = 5432;
    m_databaseName.clear();
    m_databaseUser.clear();
    m_branchCode.clear();
    m_branchName.clear();
    m_branchMode = BranchMode::Central;
    m_operatorCode.clear();
    m_loginDevicesFile = QDir(dataDir.isEmpty() ? QDir::currentPath() : dataDir)
                             .filePath(QStringLiteral("login-devices.ini"));
    m_uiLocale = QStringLiteral("pt_BR");
    // The folders take the environment variable first, then the application's folder. A key in the
    // INI file beats both, because load() runs after this.
    m_modulesDir = defaultFromEnv("MODULES_DIR", applicationDir() + QStringLiteral("/modules"));
    m_reportsDir = defaultFromEnv("REPORTS_DIR", applicationDir() + QStringLiteral("/reports"));
    m_helpDir = defaultFromEnv("HELP_DIR", applicationDir() + QStringLiteral("/help"));
}

bool HostSettings::load(const QString &path, QString *error)
{
    QString message;
    auto failed = [&] {
        if (error)
            *error = message;
        return false;
    };

    if (!QFileInfo::exists(path)) {
        // The name is remembered even though the file does not exist, so that a later save() can
        // create it. Values set or loaded earlier stay as they are.
        m_fileName = path;
        return true;
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        message = QStringLiteral("Arquivo de configuração ilegível: %1").arg(path);
        return failed();
    }

    // Read into a copy so that a bad value leaves the current settings whole.
    HostSettings next = *this;
    // The copy starts from the current values, so absent keys keep them and a second load() layers
    // over the first. Call reset() before load() to start from the defaults.
    readText(ini, QStringLiteral("server/host"), &next.m_serverHost);
    if (!readPort(ini, QStringLiteral("server/port"), &next.m_serverPort, &message))
        return failed();
    readText(ini, QStringLiteral("database/driver"), &next.m_databaseDriver);
    // The comparison is exact and, unlike the ports and the branch mode, the text is not trimmed:
    // "qsqlite" is refused.
    if (!validDriver(next.m_databaseDriver)) {
        message = QStringLiteral("Valor inválido para database/driver: \"%1\" (QSQLITE ou QPSQL).")
                      .arg(next.m_databaseDriver);
        return failed();
    }
    readText(ini, QStringLiteral("database/path"), &next.m_databasePath);
    readText(ini, QStringLiteral("database/host"), &next.m_databaseHost);
    if (!readPort(ini, QStringLiteral("database/port"), &next.m_databasePort, &message))
        return failed();
    readText(ini, QStringLiteral("database/name"), &next.m_databaseName);
    readText(ini, QStringLiteral("database/user"), &next.m_databaseUser);
    readText(ini, QStringLiteral("branch/code"), &next.m_branchCode);
    readText(ini, QStringLiteral("branch/name"), &next.m_branchName);
    if (ini.contains(QStringLiteral("branch/mode"))) {
        const QString mode = ini.value(QStringLiteral("branch/mode")).toString().trimmed();
        if (!parseBranchMode(mode, &next.m_branchMode)) {
            message = QStringLiteral("Valor inválido para branch/mode: \"%1\" (central ou branch).")
                          .arg(mode);
            return failed();
        }
    }
    readText(ini, QStringLiteral("login/operator"), &next.m_operatorCode);
    readText(ini, QStringLiteral("login/devices_file"), &next.m_loginDevicesFile);
    readText(ini, QStringLiteral("ui/locale"), &next.m_uiLocale);
    readText(ini, QStringLiteral("modules/dir"), &next.m_modulesDir);
    readText(ini, QStringLiteral("reports/dir"), &next.m_reportsDir);
    readText(ini, QStringLiteral("help/dir"), &next.m_helpDir);

    // The name changes only on success; after a failed load() save() still writes to the earlier
    // file.
    next.m_fileName = path;
    *this = next;
    return true;
}

bool HostSettings::save(QString *error) const
{
    if (m_fileName.isEmpty()) {
        if (error)
            *error = QStringLiteral("Nenhum arquivo de configuração definido.");
        return false;
    }
    QSettings ini(m_fileName, QSettings::IniFormat);
    // Keys in the file that are not listed here survive. The folders are written as they stand, so
    // one that came from an environment variable becomes a fixed key, and later loads prefer it to
    // the variable.
    ini.setValue(QStringLiteral("server/host"), m_serverHost);
    ini.setValue(QStringLiteral("server/port"), m_serverPort);
    ini.setValue(QStringLiteral("database/driver"), m_databaseDriver);
    ini.setValue(QStringLiteral("database/path"), m_databasePath);
    ini.setValue(QStringLiteral("database/host"), m_databaseHost);
    ini.setValue(QStringLiteral("database/port"), m_databasePort);
    ini.setValue(QStringLiteral("database/name"), m_databaseName);
    ini.setValue(QStringLiteral("database/user"), m_databaseUser);
    ini.setValue(QStringLiteral("branch/code"), m_branchCode);
    ini.setValue(QStringLiteral("branch/name"), m_branchName);
    ini.setValue(QStringLiteral("branch/mode"), branchModeName(m_branchMode));
    ini.setValue(QStringLiteral("login/operator"), m_operatorCode);
    ini.setValue(QStringLiteral("login/devices_file"), m_loginDevicesFile);
    ini.setValue(QStringLiteral("ui/locale"), m_uiLocale);
    ini.setValue(QStringLiteral("modules/dir"), m_modulesDir);
    ini.setValue(QStringLiteral("reports/dir"), m_reportsDir);
    ini.setValue(QStringLiteral("help/dir"), m_helpDir);
    // Forces the write now, so that status() below reports its outcome; otherwise the write would
    // wait until the object is destroyed.
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar %1.").arg(m_fileName);
        return false;
    }
    return true;
}

bool HostSettings::setServerPort(int port)
{
    if (!validPort(port))
        return false;
    m_serverPort = port;
    return true;
}

bool HostSettings::setDatabaseDriver(const QString &driver)
{
    if (!validDriver(driver))
        return false;
    m_databaseDriver = driver;
    return true;
}

bool HostSettings::setDatabasePort(int port)
{
    if (!validPort(port))
        return false;
    m_databasePort = port;
    return true;
}

QString HostSettings::branchModeName(BranchMode mode)
{
    // These names must stay the ones parseBranchMode() accepts, or load() would refuse a file
    // written by save().
    return mode == BranchMode::Branch ? QStringLiteral("branch") : QStringLiteral("central");
}

// Case matters, and *mode is written only on a match, so the caller's value survives a refusal.
bool HostSettings::parseBranchMode(const QString &text, BranchMode *mode)
{
    if (text == QLatin1String("central")) {
        *mode = BranchMode::Central;
        return true;
    }
    if (text == QLatin1String("branch")) {
        *mode = BranchMode::Branch;
        return true;
    }
    return false;
}
