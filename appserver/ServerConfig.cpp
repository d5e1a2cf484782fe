/*
 * Turns the command line, an optional INI file and one environment variable into a checked
 * ServerConfig. parseServerConfig() declares the options from a table, answers help and version
 * first, then looks settings up: the option wins over the INI key, and a setting found in neither
 * keeps its default. Database hosts, ports and the password file go through helpers that return an
 * error text, empty when they accept. The first problem ends the parse with an Error outcome and a
 * message. Keys are remembered as they are looked up, so the warning about unknown ones has to
 * come last.
 */
#include "appserver/ServerConfig.h"

#include "appserver/PasswordRules.h"
#include "appserver/TrustedProxies.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

#include <sys/stat.h>

#ifndef PRODUCT_VERSION
// A build of these sources outside the project's own (the fuzz targets') names no version.
#define PRODUCT_VERSION "0"
#endif

namespace {

// Accepts a whole decimal number between minimum and maximum, both included, with blanks around
// it: " 8400 " gives 8400, while "", "80x" and "3000000000" (too big for an int) fail. value is
// written on success only, so callers can pass a config member directly and a refused text leaves
// its default alone.
bool toBoundedInt(const QString &text, int minimum, int maximum, int &value)
{
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok);
    if (!ok || parsed < minimum || parsed > maximum)
        return false;
    value = parsed;
    return true;
}

// One row of the help and of the parser's declarations. An option looked up further down must have
// a row here, because QCommandLineParser::isSet() is false for a name that was never declared.
struct ValueOption
{
    const char *name;
    const char *valueName;
    const char *description;
};

// The options that take a value, in the order the help lists them.
const ValueOption valueOptions[] = {
    {"listen", "ADDR", "Address to listen on (default 127.0.0.1)."},
    {"port", "N", "Port (default 8400; 0 picks a free port)."},
    {"threads", "N",
     "Database threads (default: the machine's cores; on PostgreSQL at most its max_connections "
     "less the reserved ones and a margin)."},
    {"db-driver", "DRIVER", "QSQLITE (default) or QPSQL."},
    {"db", "PATH", "SQLite database file."},
    {"db-host", "HOST", "PostgreSQL host, or hosts \"pg1,pg2\": the one that accepts writes."},
    {"db-port", "N", "PostgreSQL port (default 5432), or one for every host: \"5432,5433\"."},
    {"db-name", "NAME", "PostgreSQL database name."},
    {"db-user", "USER",
     "PostgreSQL user; the password comes from database/password_file, PGPASSFILE, ~/.pgpass or "
     "PGPASSWORD."},
    {"config", "FILE", "INI file with settings."},
    {"session-ttl", "SECONDS", "Session lifetime (default 28800)."},
    {"log-level", "LEVEL", "debug, info (default), warning or error."},
    {"instance-name", "NAME",
     "This instance's name among several on one host, in each log line (letters, digits, "
     "'-', '_', '.', ':'; at most 64)."},
    {"io-threads", "N", "Network threads (default 2)."},
    {"header-timeout", "SECONDS", "Time a request's head may take to arrive (default 10)."},
    {"max-connections", "N", "Open connections in all (default 10000)."},
    {"max-connections-per-address", "N",
     "Open connections of one client address (default 256); more get 503."},
    {"queue-limit", "N", "Requests waiting for a database thread (default 256); more get 503."},
    {"tls-cert", "FILE", "PEM certificate chain: serve HTTPS (with --tls-key)."},
    {"tls-key", "FILE", "PEM private key of the certificate."},
    {"drain-seconds", "SECONDS",
     "On SIGTERM, serve on this long with /ready answering 503 before stopping (default 0)."},
    {"trusted-proxies", "LIST",
     "Balancers (addresses or subnets, comma-separated) whose X-Forwarded-For names the client."},
};

// Ties an integer setting to its range and to the ServerConfig member it fills, so one loop can
// handle them all. option is nullptr when only the INI file can hold the setting; key is always
// there.
struct IntOption
{
    const char *option;
    const char *key;
    int minimum;
    int maximum;
    int ServerConfig::*member;
};

// Host names, addresses or socket folders: nothing that could end a value of libpq's connection
// string or start another.
bool isHostName(const QString &host)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9._:\\[\\]-]+$"));
    static const QRegularExpression folder(QStringLiteral("^/[A-Za-z0-9._/-]*$"));
    return name.match(host).hasMatch() || folder.match(host).hasMatch();
}

// Checks the comma-separated hosts and ports together and rewrites database in a normal form; an
// empty return means both were accepted. It runs for SQLite too, so a malformed host or port is
// refused whatever the driver.
QString checkDatabaseHosts(DatabaseSettings &database, const QString &portText)
{
    QStringList hosts;
    // Splitting an empty string would give one empty item, which isHostName() refuses; the guard
    // keeps "no host" legal. An empty item between commas, as in "pg1,,pg2", is still an error.
    const QStringList given =
        database.host.isEmpty() ? QStringList() : database.host.split(QLatin1Char(','));
    for (const QString &host : given) {
        const QString trimmed = host.trimmed();
        if (!isHostName(trimmed))
            return QStringLiteral("Invalid database host: \"%1\"").arg(host);
        hosts << trimmed;
    }
    // Joined again without the blanks, so "pg1, pg2" is stored as "pg1,pg2" and hosts() can split
    // at the comma without trimming.
    database.host = hosts.join(QLatin1Char(','));
    // Null means that no port was given at all: the default port and ports stay as they are, while
    // the hosts have been checked already.
    if (portText.isNull())
        return QString();
    QList<int> ports;
    for (const QString &port : portText.split(QLatin1Char(','))) {
        int value = 0;
        if (!toBoundedInt(port, 1, 65535, value))
            return QStringLiteral("Invalid value for db-port: \"%1\"").arg(portText);
        ports << value;
    }
    // One port serves any number of hosts; otherwise the counts must match, since ports pair with
    // hosts by position. "pg1,pg2" takes "5432" or "5432,5433" but not three ports. Without a host
    // the count is taken as 1, so exactly one port is allowed.
    if (ports.size() != 1 && ports.size() != qMax(hosts.size(), qsizetype(1)))
        return QStringLiteral("db-port names %1 ports for %2 hosts: give one port, or one for "
                              "every host")
            .arg(ports.size())
            .arg(hosts.size());
    // port repeats the first entry, so code that needs a single port has one; ports keeps the
    // pairing and holds one entry when a single port covers all hosts.
    database.ports = ports;
    database.port = ports.first();
    return QString();
}

// libpq ignores a password file that others may read, and then asks for a password that never
// comes; this says why instead.
QString checkPasswordFile(const QString &path)
{
    // ';' separates entries in QSqlDatabase's connect options, where such a path would not stay
    // whole.
    if (path.contains(QLatin1Char(';')))
        return QStringLiteral("database/password_file may not contain ';': %1").arg(path);
    struct stat status
    {
    };
    // stat() follows symbolic links, so a link to a regular file passes and the mode judged below
    // is the target's. Directories and devices are reported as not found, just like a missing
    // file.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return QStringLiteral("database/password_file not found: %1").arg(path);
    // Any permission bit for group or others is enough to refuse, not just reading: 0600 and 0400
    // pass, 0640 and 0610 do not.
    if (status.st_mode & (S_IRWXG | S_IRWXO))
        return QStringLiteral("database/password_file %1 may be read by others: make it "
                              "readable by its owner only (chmod 600)")
            .arg(path);
    // The mode alone does not say whose file it is: one with 0600 that belongs to another user
    // passes the test above and fails here.
    if (!QFileInfo(path).isReadable())
        return QStringLiteral("database/password_file %1 cannot be read by this user: run as "
                              "its owner")
            .arg(path);
    return QString();
}

} // namespace

QStringList DatabaseSettings::hosts() const
{
    return host.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Names the database for people to read, without the password. Hosts "pg1,pg2" with ports 5432 and
// 5433 give "PostgreSQL user@pg1:5432,pg2:5433/name"; with a single port, that port is shown after
// both hosts.
QString DatabaseSettings::describe() const
{
    if (isSqlite())
        return QStringLiteral("SQLite %1").arg(path);
    QStringList endpoints;
    const QStringList list = hosts();
    for (int i = 0; i < list.size(); ++i)
        endpoints << QStringLiteral("%1:%2").arg(list[i]).arg(
            ports.size() > 1 ? ports.value(i, port) : port);
    // Without a host there is still a port worth showing, so the text reads "user@:5432/name".
    if (endpoints.isEmpty())
        endpoints << QStringLiteral(":%1").arg(port);
    return QStringLiteral("PostgreSQL %1@%2/%3").arg(user, endpoints.join(QLatin1Char(',')), name);
}

// Reads, checks and combines the settings. arguments starts with the program name, as
// QCommandLineParser expects. It neither prints nor exits: the caller acts on outcome and text,
// and shows the warnings. After an Error the config may be partly filled, since the parse stops at
// the first problem.
ConfigParseResult parseServerConfig(const QStringList &arguments,
                                    const QProcessEnvironment &environment)
{
    ConfigParseResult result;
    ServerConfig &config = result.config;

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Application server of the menu release module (HTTP/1.1 with JSON)."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption initDemo(
        QStringLiteral("init-demo"),
        QStringLiteral("Create the schema and fill the demo dataset (password from "
                       "APPSERVER_DEMO_PASSWORD or demo/password), then exit unless --serve."));
    const QCommandLineOption serve(QStringLiteral("serve"),
                                   QStringLiteral("Serve requests (the default without "
                                                  "--init-demo)."));
    parser.addOption(help);
    parser.addOption(version);
    // The constructor takes the description before the value name, the reverse of the table's
    // columns. A value name that is not empty is what makes the option expect a value; initDemo
    // and serve have none and are plain flags.
    for (const ValueOption &option : valueOptions)
        parser.addOption(QCommandLineOption(QLatin1String(option.name),
                                            QLatin1String(option.description),
                                            QLatin1String(option.valueName)));
    parser.addOptions({initDemo, serve});

    // Captures result by reference and returns a copy of it, so "return fail(...)" both records
    // the error and leaves the function.
    auto fail = [&result](const QString &message) {
        result.outcome = ConfigParseResult::Outcome::Error;
        result.text = message;
        return result;
    };

    // parse() reports problems to the caller, where process() would print them and end the
    // program. An unknown option or a missing value therefore fails here, even beside --help.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // Help and version come before any setting is examined, so they work without a database and
    // with a config file that does not exist.
    if (parser.isSet(help)) {
        result.outcome = ConfigParseResult::Outcome::ShowHelp;
        result.text = parser.helpText();
        result.text += QStringLiteral(
            "\nConfig file keys (INI): server/listen, server/port, server/threads,\n"
            "server/session_ttl, server/keep_alive_timeout, server/max_body_bytes,\n"
            "database/driver, database/path, database/host, database/port, database/name,\n"
            "database/user, database/password_file, database/connect_timeout, log/level,\n"
            "security/pbkdf2_iterations, demo/password,\n"
            "server/io_threads, server/header_timeout, server/body_timeout,\n"
            "server/max_connections, server/max_connections_per_address,\n"
            "server/queue_limit, server/retry_after, security/backoff_free_failures,\n"
            "security/backoff_free_failures_per_address, security/backoff_first_delay,\n"
            "security/backoff_max_delay, security/backoff_forget,\n"
            "security/backoff_free_failures_per_name, security/backoff_log_interval,\n"
            "server/tls_certificate, server/tls_key, history/reader_groups,\n"
            "server/trusted_proxies, server/drain_seconds.\n"
            "Command-line options override the file.\n"
            "\nAdministration: appserver operator|group|branch-right|branch ... with the database\n"
            "options (appserver operator --help lists them).\n");
        return result;
    }
    if (parser.isSet(version)) {
        result.outcome = ConfigParseResult::Outcome::ShowVersion;
        result.text = QStringLiteral("appserver %1\n").arg(QStringLiteral(PRODUCT_VERSION));
        return result;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("Unexpected argument: %1")
                        .arg(parser.positionalArguments().constFirst()));

    // Every setting has an INI key and most an option; the option wins.
    QSettings *ini = nullptr;
    // Owns the settings object until the function returns; ini merely points at it and stays null
    // without --config, which is how the code below tells whether there is a file.
    std::unique_ptr<QSettings> iniHolder;
    if (parser.isSet(QStringLiteral("config"))) {
        const QString file = parser.value(QStringLiteral("config"));
        // QSettings treats a missing file as an empty one and reports no error, so a mistyped path
        // would otherwise pass as a file without settings.
        if (!QFileInfo(file).isFile())
            return fail(QStringLiteral("Config file not found: %1").arg(file));
        iniHolder = std::make_unique<QSettings>(file, QSettings::IniFormat);
        if (iniHolder->status() != QSettings::NoError)
            return fail(QStringLiteral("Config file cannot be read: %1").arg(file));
        ini = iniHolder.get();
    }
    // Every key looked for is known; what else the file holds is a misspelling or a leftover.
    QSet<QString> knownKeys;
    // option: nullptr for a setting the file alone holds.
    auto value = [&](const char *option, const QString &key, QString &out) {
        // Recorded before the option is tried, so a key overridden on the command line is not
        // reported as unknown later. When neither source has the setting, out is left untouched
        // and false is returned; that is how defaults survive the calls that ignore the result.
        knownKeys.insert(key);
        if (option && parser.isSet(QLatin1String(option))) {
            out = parser.value(QLatin1String(option));
            return true;
        }
        if (ini && ini->contains(key)) {
            out = ini->value(key).toString();
            return true;
        }
        return false;
    };

    QString text;
    if (value("listen", QStringLiteral("server/listen"), text))
        config.listenAddress = text.trimmed();

    // Ranges include both ends. Port 0 is allowed because it asks for a free port, and a session
    // may last at most 30 days, 2592000 seconds. A new integer setting needs a row here, plus one
    // in valueOptions if it gets an option.
    const IntOption intOptions[] = {
        {"port", "server/port", 0, 65535, &ServerConfig::port},
        {"threads", "server/threads", 1, 256, &ServerConfig::threads},
        {"session-ttl", "server/session_ttl", 60, 30 * 24 * 3600, &ServerConfig::sessionTtlSeconds},
        {nullptr, "server/keep_alive_timeout", 1, 300, &ServerConfig::keepAliveTimeoutSeconds},
        {nullptr, "security/pbkdf2_iterations", minimumPasswordIterations, 10000000,
         &ServerConfig::passwordIterations},
        {"io-threads", "server/io_threads", 1, 64, &ServerConfig::ioThreads},
        {"header-timeout", "server/header_timeout", 1, 600, &ServerConfig::headerTimeoutSeconds},
        {nullptr, "server/body_timeout", 1, 3600, &ServerConfig::bodyTimeoutSeconds},
        {"max-connections", "server/max_connections", 1, 1000000, &ServerConfig::maxConnections},
        {"max-connections-per-address", "server/max_connections_per_address", 1, 1000000,
         &ServerConfig::maxConnectionsPerAddress},
        {"queue-limit", "server/queue_limit", 1, 1000000, &ServerConfig::queueLimit},
        {nullptr, "server/retry_after", 1, 3600, &ServerConfig::retryAfterSeconds},
        {"drain-seconds", "server/drain_seconds", 0, 300, &ServerConfig::drainSeconds},
    };
    // Like IntOption, but for members of ThrottleSettings and without an option column, as these
    // settings come from the INI file alone.
    struct ThrottleOption
    {
        const char *key;
        int minimum;
        int maximum;
        int ThrottleSettings::*member;
    };
    // Mind two similar keys: security/backoff_free_failures fills freeFailuresPerName, while
    // security/backoff_free_failures_per_name fills freeFailuresNameWide.
    const ThrottleOption throttleOptions[] = {
        {"security/backoff_free_failures", 1, 1000, &ThrottleSettings::freeFailuresPerName},
        {"security/backoff_free_failures_per_address", 1, 100000,
         &ThrottleSettings::freeFailuresPerAddress},
        {"security/backoff_first_delay", 1, 3600, &ThrottleSettings::firstDelaySeconds},
        {"security/backoff_max_delay", 1, 3600, &ThrottleSettings::maxDelaySeconds},
        {"security/backoff_forget", 1, 86400, &ThrottleSettings::forgetSeconds},
        {"security/backoff_free_failures_per_name", 1, 100000,
         &ThrottleSettings::freeFailuresNameWide},
        {"security/backoff_log_interval", 1, 86400, &ThrottleSettings::refusalLogSeconds},
    };
    for (const ThrottleOption &option : throttleOptions) {
        // value() has to stay on the left: it fills text and records the key, and when it returns
        // false the && skips the check, so a text left from an earlier lookup is never parsed.
        if (value(nullptr, QLatin1String(option.key), text)
            && !toBoundedInt(text, option.minimum, option.maximum, config.throttle.*option.member))
            return fail(QStringLiteral("Invalid value for %1: \"%2\" (expected %3..%4)")
                            .arg(QLatin1String(option.key), text)
                            .arg(option.minimum)
                            .arg(option.maximum));
    }
    for (const IntOption &option : intOptions) {
        if (!value(option.option, QLatin1String(option.key), text))
            continue;
        // The message names the option if there is one, even when the value came from the file:
        // 70000 for server/port gives "Invalid value for port: "70000" (expected 0..65535)".
        if (!toBoundedInt(text, option.minimum, option.maximum, config.*option.member))
            return fail(QStringLiteral("Invalid value for %1: \"%2\" (expected %3..%4)")
                            .arg(QLatin1String(option.option ? option.option : option.key), text)
                            .arg(option.minimum)
                            .arg(option.maximum));
    }
    // Asks a second time just to learn whether a thread count was given by option or file; the
    // number itself was stored by the loop above, and text is not used again before it is
    // refilled.
    config.threadsFollowMachine = !value("threads", QStringLiteral("server/threads"), text);
    // Kept out of the table because the limit is a 64-bit number. It must be at least 1024 and has
    // no upper bound of its own here.
    if (value(nullptr, QStringLiteral("server/max_body_bytes"), text)) {
        bool ok = false;
        const qint64 bytes = text.toLongLong(&ok);
        if (!ok || bytes < 1024)
            return fail(
                QStringLiteral("Invalid value for server/max_body_bytes: \"%1\"").arg(text));
        config.maxBodyBytes = bytes;
    }

    value("tls-cert", QStringLiteral("server/tls_certificate"), config.tlsCertificate);
    value("tls-key", QStringLiteral("server/tls_key"), config.tlsKey);
    // Both empty means plain HTTP and both set means HTTPS; one without the other is refused. Only
    // the presence of the paths is compared, the files are not opened here.
    if (config.tlsCertificate.isEmpty() != config.tlsKey.isEmpty())
        return fail(QStringLiteral("HTTPS needs both a certificate (--tls-cert) and its key "
                                   "(--tls-key)"));

    // The INI format reads "A, B" as a list already.
    knownKeys.insert(QStringLiteral("history/reader_groups"));
    // Read as a list and not through value(), whose toString() gives an empty string for a list of
    // several items.
    if (ini && ini->contains(QStringLiteral("history/reader_groups"))) {
        for (const QString &item :
             ini->value(QStringLiteral("history/reader_groups")).toStringList()) {
            // A quoted INI value arrives as one item with its commas, an unquoted one already
            // split, so each item is split again. Both "staff, audit" in quotes and staff, audit
            // without them become STAFF and AUDIT; blank entries are dropped.
            for (const QString &group : item.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                if (!group.trimmed().isEmpty())
                    config.historyReaderGroups << group.trimmed().toUpper();
            }
        }
    }
    // An INI value with commas reads as a list.
    knownKeys.insert(QStringLiteral("server/trusted_proxies"));
    // The option replaces the file's list; the two are not merged.
    if (parser.isSet(QStringLiteral("trusted-proxies")))
        config.trustedProxies = parser.value(QStringLiteral("trusted-proxies")).split(u',');
    else if (ini && ini->contains(QStringLiteral("server/trusted_proxies")))
        config.trustedProxies = ini->value(QStringLiteral("server/trusted_proxies")).toStringList();
    {
        // Parsed only to report a bad entry at startup: proxies is thrown away at the end of the
        // block, and config keeps the list as text.
        TrustedProxies proxies;
        QString error;
        if (!proxies.parse(config.trustedProxies, error))
            return fail(QStringLiteral("Invalid value for trusted-proxies: %1").arg(error));
    }

    if (value("log-level", QStringLiteral("log/level"), text)
        && !Log::parseLevel(text, config.logLevel))
        return fail(QStringLiteral("Invalid log level: \"%1\"").arg(text));

    // Only the command line sets this name. No INI key is looked up for it, so one in the file
    // would be reported as unknown.
    if (parser.isSet(QStringLiteral("instance-name"))) {
        // It starts every log line: nothing that could forge or break one.
        static const QRegularExpression instanceName(
            QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_.:-]{1,64}")));
        config.instanceName = parser.value(QStringLiteral("instance-name"));
        if (!instanceName.match(config.instanceName).hasMatch())
            return fail(QStringLiteral("Invalid instance name: letters, digits, '-', '_', '.' "
                                       "and ':' only, at most 64"));
    }

    DatabaseSettings &database = config.database;
    if (value("db-driver", QStringLiteral("database/driver"), text))
        database.driver = text.trimmed().toUpper();
    // Compared after upper-casing, so "qpsql" is accepted. The test stands outside the lookup and
    // so covers the default driver as well.
    if (database.driver != QLatin1String("QSQLITE") && database.driver != QLatin1String("QPSQL"))
        return fail(QStringLiteral("Unsupported database driver: \"%1\" (QSQLITE or QPSQL)")
                        .arg(database.driver));
    value("db", QStringLiteral("database/path"), database.path);
    value("db-host", QStringLiteral("database/host"), database.host);
    value("db-name", QStringLiteral("database/name"), database.name);
    value("db-user", QStringLiteral("database/user"), database.user);
    QString portText;
    value("db-port", QStringLiteral("database/port"), portText);
    if (const QString error = checkDatabaseHosts(database, portText); !error.isEmpty())
        return fail(error);
    if (value(nullptr, QStringLiteral("database/connect_timeout"), text)
        && !toBoundedInt(text, 1, 3600, database.connectTimeoutSeconds))
        return fail(
            QStringLiteral("Invalid value for database/connect_timeout: \"%1\" (expected 1..3600)")
                .arg(text));
    // The lookup comes before the driver test so that the key counts as known with SQLite too,
    // where the file itself is not checked. Blanks are trimmed first, because the path is checked
    // and stored in the same form.
    if (value(nullptr, QStringLiteral("database/password_file"), database.passwordFile)
        && !database.isSqlite()) {
        database.passwordFile = database.passwordFile.trimmed();
        if (const QString error = checkPasswordFile(database.passwordFile); !error.isEmpty())
            return fail(error);
    }
    // The key's mere presence stops the start, even with an empty value, instead of being passed
    // over with a warning like an unknown key.
    knownKeys.insert(QStringLiteral("database/password"));
    if (ini && ini->contains(QStringLiteral("database/password")))
        return fail(QStringLiteral("database/password is not read from the config file; set "
                                   "PGPASSWORD or use ~/.pgpass"));
    if (database.isSqlite() && database.path.isEmpty())
        return fail(QStringLiteral("No database: give --db PATH (or database/path)"));
    if (!database.isSqlite() && database.name.isEmpty())
        return fail(QStringLiteral("No database: give --db-name (or database/name)"));

    config.initDemo = parser.isSet(initDemo);
    // Without flags the server serves; --init-demo alone fills the data and does not serve;
    // --init-demo with --serve does both.
    config.serve = !config.initDemo || parser.isSet(serve);
    QString demoPassword;
    // Looked up even without --init-demo, so that a demo/password left in the file is not reported
    // as unknown.
    value(nullptr, QStringLiteral("demo/password"), demoPassword);
    if (config.initDemo) {
        config.demoPassword = environment.value(QStringLiteral("APPSERVER_DEMO_PASSWORD"));
        // A variable that is set but empty counts as absent, so the file's password is used then.
        if (config.demoPassword.isEmpty())
            config.demoPassword = demoPassword;
        if (config.demoPassword.isEmpty())
            return fail(QStringLiteral("--init-demo needs a demo password in "
                                       "APPSERVER_DEMO_PASSWORD or demo/password"));
        // The demo's three operators share it, so it meets the rules for each.
        for (const char *code : {"ADMIN", "PLAN", "SUP"}) {
            const QString problem =
                PasswordRules::problem(config.demoPassword, QString::fromLatin1(code));
            if (!problem.isEmpty())
                return fail(QStringLiteral("The demo password (APPSERVER_DEMO_PASSWORD or "
                                           "demo/password) is refused: %1")
                                .arg(problem));
        }
    }
    if (ini) {
        const QString file = parser.value(QStringLiteral("config"));
        // By now the lookups above have filled knownKeys; a setting read after this loop would be
        // reported as unknown although it is used. Unknown keys only add warnings and do not fail
        // the parse.
        for (const QString &key : ini->allKeys()) {
            if (knownKeys.contains(key))
                continue;
            // QSettings gives keys of the [General] section without a prefix, hence that name when
            // there is no slash. "server/prot" is split at position 6 and reported as "prot" in
            // section [server].
            const qsizetype slash = key.indexOf(QLatin1Char('/'));
            result.warnings << QStringLiteral("%1: unknown setting \"%2\" in section [%3], ignored")
                                   .arg(file, slash < 0 ? key : key.mid(slash + 1),
                                        slash < 0 ? QStringLiteral("General") : key.left(slash));
        }
    }
    return result;
}
