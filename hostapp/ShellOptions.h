#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks of the shell. An option that was not given stays empty, so the
// INI file's value (or its default) holds for it.
struct ShellOptions
{
    QString configFile;
    std::optional<QString> serverHost;
    std::optional<int> serverPort;
    std::optional<QString> dbDriver;
    std::optional<QString> dbPath;
    // The local tables are the application server's database: the same options as the server's.
    std::optional<QString> dbHost;
    std::optional<int> dbPort;
    std::optional<QString> dbName;
    std::optional<QString> dbUser;
    std::optional<QString> branchCode;
    std::optional<QString> branchName;
    std::optional<QString> branchMode;
    std::optional<QString> operatorCode;
    std::optional<QString> locale;
    std::optional<QString> modulesDir;
    std::optional<QString> reportsDir;
    QString passwordFile;
    QString openModule;
    QString screenshotFile;
};

struct ShellOptionsResult
{
    enum Status { Ok, Help, Version, Error };
    Status status = Ok;
    ShellOptions options;
    QString message; // the help or version text for Help and Version, the reason for Error
};

// Parses the shell's arguments (arguments[0] is the program). Never exits the process: the
// caller prints the help or the error and decides.
ShellOptionsResult parseShellOptions(const QStringList &arguments);

// The shell's version, as --version prints it.
QString shellVersion();
