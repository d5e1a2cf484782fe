#pragma once

#include "host_export.h"

#include <QString>

// The host's settings, read from an INI file (keys in HostSettings.md). Values live in memory after
// load(); the setters change them for this run only (command-line overrides) until save() writes
// them back. No password is ever read or written here: PostgreSQL takes it from PGPASSWORD or
// ~/.pgpass.
class HOST_EXPORT HostSettings
{
public:
    enum class BranchMode { Central, Branch };

    static HostSettings &instance();

    // Reads the file. A missing file leaves the defaults (first run). A value that is out of range
    // or unknown makes load() fail with a message naming the key; nothing is changed then.
    bool load(const QString &path, QString *error = nullptr);
    // Writes the current values to fileName(); false when the file cannot be written.
    bool save(QString *error = nullptr) const;
    // Back to the defaults; the file name is kept.
    void reset();

    QString fileName() const { return m_fileName; }
    void setFileName(const QString &path) { m_fileName = path; }

    QString serverHost() const { return m_serverHost; }
    int serverPort() const { return m_serverPort; }
    QString databaseDriver() const { return m_databaseDriver; }
    QString databasePath() const { return m_databasePath; }
    QString databaseHost() const { return m_databaseHost; }
    int databasePort() const { return m_databasePort; }
    QString databaseName() const { return m_databaseName; }
    QString databaseUser() const { return m_databaseUser; }
    QString branchCode() const { return m_branchCode; }
    QString branchName() const { return m_branchName; }
    BranchMode branchMode() const { return m_branchMode; }
    bool isBranchMode() const { return m_branchMode == BranchMode::Branch; }
    QString operatorCode() const { return m_operatorCode; }
    // Where the device tokens of this user's logins are kept (LoginDevices).
    QString loginDevicesFile() const { return m_loginDevicesFile; }
    QString uiLocale() const { return m_uiLocale; }
    QString modulesDir() const { return m_modulesDir; }
    QString reportsDir() const { return m_reportsDir; }
    QString helpDir() const { return m_helpDir; }

    // Setters refuse values that load() would refuse; they return false and change nothing then.
    void setServerHost(const QString &host) { m_serverHost = host; }
    bool setServerPort(int port);
    bool setDatabaseDriver(const QString &driver);
    void setDatabasePath(const QString &path) { m_databasePath = path; }
    void setDatabaseHost(const QString &host) { m_databaseHost = host; }
    bool setDatabasePort(int port);
    void setDatabaseName(const QString &name) { m_databaseName = name; }
    void setDatabaseUser(const QString &user) { m_databaseUser = user; }
    void setBranchCode(const QString &code) { m_branchCode = code; }
    void setBranchName(const QString &name) { m_branchName = name; }
    void setBranchMode(BranchMode mode) { m_branchMode = mode; }
    void setOperatorCode(const QString &code) { m_operatorCode = code; }
    void setLoginDevicesFile(const QString &path) { m_loginDevicesFile = path; }
    void setUiLocale(const QString &locale) { m_uiLocale = locale; }
    void setModulesDir(const QString &dir) { m_modulesDir = dir; }
    void setReportsDir(const QString &dir) { m_reportsDir = dir; }
    void setHelpDir(const QString &dir) { m_helpDir = dir; }

    static QString branchModeName(BranchMode mode);
    // "central" or "branch"; anything else gives false.
    static bool parseBranchMode(const QString &text, BranchMode *mode);

private:
    HostSettings();

    QString m_fileName;
    QString m_serverHost;
    int m_serverPort = 0;
    QString m_databaseDriver;
    QString m_databasePath;
    QString m_databaseHost;
    int m_databasePort = 0;
    QString m_databaseName;
    QString m_databaseUser;
    QString m_branchCode;
    QString m_branchName;
    BranchMode m_branchMode = BranchMode::Central;
    QString m_operatorCode;
    QString m_loginDevicesFile;
    QString m_uiLocale;
    QString m_modulesDir;
    QString m_reportsDir;
    QString m_helpDir;
};
