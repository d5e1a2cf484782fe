/*
 * Builds the shell's settings in layers: the INI file first, then each option present on the
 * command line, then the modules folder and the TLS setup. An absent option leaves the loaded
 * value alone. The first refused option ends the load with a message, so the last two steps run
 * only when every option was accepted.
 */
#include "hostapp/ShellSettings.h"

#include "context/HostSettings.h"
#include "net/ServerTls.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

QString defaultConfigFile()
{
    // Qt derives this location from the application name, so the name must be set before this is
    // called.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(dir).filePath(QStringLiteral("hostapp.ini"));
}

QString defaultModulesDir()
{
    // Needs an application object to know the program's folder. A program in /opt/shell/bin gives
    // /opt/shell/modules once cleanPath has folded the "..".
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../modules"));
}

bool loadShellSettings(HostSettings &settings, const ShellOptions &options, QString *error)
{
    const QString file = options.configFile.isEmpty() ? defaultConfigFile() : options.configFile;
    if (!settings.load(file, error))
        return false;

    // Returns false itself so that a check can report and leave in one statement; a null error
    // drops the message.
    const auto refuse = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };

    if (options.serverHost)
        settings.setServerHost(*options.serverHost);
    // The presence test comes first, so an option that was not given is never judged; the setter
    // decides whether a given value is valid.
    if (options.serverPort && !settings.setServerPort(*options.serverPort))
        return refuse(
            QStringLiteral("Porta inválida em --server-port: %1").arg(*options.serverPort));
    if (options.dbDriver && !settings.setDatabaseDriver(*options.dbDriver))
        return refuse(QStringLiteral("Driver de banco não suportado em --db-driver: \"%1\"")
                          .arg(*options.dbDriver));
    if (options.dbPath)
        settings.setDatabasePath(*options.dbPath);
    if (options.dbHost)
        settings.setDatabaseHost(*options.dbHost);
    if (options.dbPort && !settings.setDatabasePort(*options.dbPort))
        return refuse(QStringLiteral("Porta inválida em --db-port: %1").arg(*options.dbPort));
    if (options.dbName)
        settings.setDatabaseName(*options.dbName);
    if (options.dbUser)
        settings.setDatabaseUser(*options.dbUser);
    if (options.branchCode)
        settings.setBranchCode(*options.branchCode);
    if (options.branchName)
        settings.setBranchName(*options.branchName);
    if (options.branchMode) {
        HostSettings::BranchMode mode;
        // Parsed into a local first, so the mode is set only from a value that was recognized.
        if (!HostSettings::parseBranchMode(*options.branchMode, &mode))
            return refuse(QStringLiteral("Modo inválido em --branch-mode: \"%1\" (use central ou "
                                         "branch)")
                              .arg(*options.branchMode));
        settings.setBranchMode(mode);
    }
    if (options.operatorCode)
        settings.setOperatorCode(*options.operatorCode);
    if (options.locale)
        settings.setUiLocale(*options.locale);
    if (options.modulesDir)
        settings.setModulesDir(*options.modulesDir);
    if (options.reportsDir)
        settings.setReportsDir(*options.reportsDir);
    // The host's own fallback sits beside the program; the shell's modules live in the folder
    // next to the program's folder, so that one applies unless something named a folder.
    const bool modulesNamed = options.modulesDir || qEnvironmentVariableIsSet("MODULES_DIR")
        || QSettings(file, QSettings::IniFormat).contains(QStringLiteral("modules/dir"));
    // An empty folder counts as none: even when one of the three sources names it, an empty result
    // is replaced by the default.
    if (!modulesNamed || settings.modulesDir().isEmpty())
        settings.setModulesDir(defaultModulesDir());
    // HTTPS to the application server: the certificate is verified against server/ca_file, or
    // the system's store when that is empty.
    const QSettings ini(file, QSettings::IniFormat);
    // Read straight from the INI file, with no command-line override. Without the keys TLS is off
    // and the CA file is empty. runShell logs in only after this has been set.
    setServerTls({ini.value(QStringLiteral("server/tls"), false).toBool(),
                  ini.value(QStringLiteral("server/ca_file")).toString()});
    return true;
}
