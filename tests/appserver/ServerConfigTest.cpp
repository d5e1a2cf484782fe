/*
 * Runs command lines, ini files and environments through parseServerConfig() and checks the
 * resulting settings, warnings or refusal; one test calls postgresOptions() directly with settings
 * built by hand. Each parsing test goes through parse(), which supplies the program name and,
 * unless told otherwise, an empty environment. Ini files are written by writeIni() into a
 * temporary directory that the test owns, so that directory has to stay alive until the last parse
 * that reads from it. No server is started and no database connection is opened here.
 */
#include "appserver/DatabaseConnections.h"
#include "appserver/ServerConfig.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The list is taken by value because the program name is put in front of it, as in a real argument
// list. The default environment is empty, so a variable set on the machine does not reach the
// parser through this argument.
ConfigParseResult parse(QStringList arguments, const QProcessEnvironment &environment = {})
{
    arguments.prepend(QStringLiteral("appserver"));
    return parseServerConfig(arguments, environment);
}

// Returns the path of the file written. The QFile closes when it goes out of scope, so the content
// is on disk before the caller parses it. A second call with the same name in the same directory
// replaces the first file, so a test that needs several files at once must name them apart.
QString writeIni(const QTemporaryDir &dir, const QByteArray &content,
                 const char *name = "server.ini")
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path;
}

} // namespace

// The pool follows the machine unless a number is given, on the command line or in the file.
TEST(ServerConfigTest, thePoolFollowsTheMachineUnlessTold)
{
    const ConfigParseResult plain = parse({QStringLiteral("--db"), QStringLiteral("/tmp/x.db")});
    ASSERT_EQ(plain.outcome, ConfigParseResult::Outcome::Run) << plain.text.toStdString();
    // Only the flag is checked for the plain case, since the number of threads then depends on the
    // machine that runs the test.
    EXPECT_TRUE(plain.config.threadsFollowMachine);
    const ConfigParseResult told = parse({QStringLiteral("--db"), QStringLiteral("/tmp/x.db"),
                                          QStringLiteral("--threads"), QStringLiteral("12")});
    ASSERT_EQ(told.outcome, ConfigParseResult::Outcome::Run) << told.text.toStdString();
    EXPECT_FALSE(told.config.threadsFollowMachine);
    EXPECT_EQ(told.config.threads, 12);
}

TEST(ServerConfigTest, readsOptionsOverTheConfigFile)
{
    QTemporaryDir dir;
    const QString ini = writeIni(dir,
                                 "[server]\nport=9100\nthreads=3\nsession_ttl=600\n"
                                 "[database]\npath=/tmp/from-ini.db\n[log]\nlevel=warning\n");
    // The file alone is enough to run: it names the database, so no --db is needed. A thread count
    // in the file also turns threadsFollowMachine off, just as --threads does.
    const ConfigParseResult fromFile = parse({QStringLiteral("--config"), ini});
    ASSERT_EQ(fromFile.outcome, ConfigParseResult::Outcome::Run) << fromFile.text.toStdString();
    EXPECT_EQ(fromFile.config.port, 9100);
    EXPECT_EQ(fromFile.config.threads, 3);
    EXPECT_FALSE(fromFile.config.threadsFollowMachine);
    EXPECT_EQ(fromFile.config.sessionTtlSeconds, 600);
    EXPECT_EQ(fromFile.config.database.path, QStringLiteral("/tmp/from-ini.db"));
    EXPECT_EQ(fromFile.config.logLevel, LogLevel::Warning);
    // The file says nothing of the address, so this is the default: loopback only.
    EXPECT_EQ(fromFile.config.listenAddress, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(fromFile.config.serve);

    // The same file again, now with two options over it: port 9100 gives way to 0 and
    // /tmp/from-ini.db to /tmp/x.db. Port 0 must count as a given value here, not as "not set", or
    // 9100 would come back.
    const ConfigParseResult overridden =
        parse({QStringLiteral("--config"), ini, QStringLiteral("--port"), QStringLiteral("0"),
               QStringLiteral("--db"), QStringLiteral("/tmp/x.db")});
    ASSERT_EQ(overridden.outcome, ConfigParseResult::Outcome::Run);
    EXPECT_EQ(overridden.config.port, 0);
    EXPECT_EQ(overridden.config.database.path, QStringLiteral("/tmp/x.db"));
}

TEST(ServerConfigTest, refusesBadSettings)
{
    QTemporaryDir dir;
    // The three files have to exist side by side for the table below, hence a different name for
    // each.
    const QString withPassword = writeIni(dir, "[database]\ndriver=QPSQL\nname=cdp\npassword=x\n");
    const QString commonDemo = writeIni(dir, "[demo]\npassword=12345678\n", "common.ini");
    const QString codeDemo = writeIni(dir, "[demo]\npassword=the-sup-of-it\n", "code.ini");
    struct Case
    {
        const char *name;
        QStringList arguments;
    };
    // The --db a.db in a case keeps a missing database from being the reason for its refusal. Some
    // values lie just past a limit or in a corner: an instance name of 65 characters, or "b"
    // followed by a line break, which a pattern ending in a plain $ would let through because $
    // also matches before a final line break. A new rule for a setting is covered by one more row.
    const Case cases[] = {
        {"no database", {}},
        {"port out of range",
         {QStringLiteral("--db"), QStringLiteral("a.db"), QStringLiteral("--port"),
          QStringLiteral("70000")}},
        {"port not a number",
         {QStringLiteral("--db"), QStringLiteral("a.db"), QStringLiteral("--port"),
          QStringLiteral("http")}},
        {"unknown driver",
         {QStringLiteral("--db"), QStringLiteral("a.db"), QStringLiteral("--db-driver"),
          QStringLiteral("QODBC")}},
        {"postgres without a name", {QStringLiteral("--db-driver"), QStringLiteral("QPSQL")}},
        {"password in the config file", {QStringLiteral("--config"), withPassword}},
        {"missing config file",
         {QStringLiteral("--config"), dir.filePath(QStringLiteral("none.ini"))}},
        {"unknown option",
         {QStringLiteral("--db"), QStringLiteral("a.db"), QStringLiteral("--verbose")}},
        {"bad log level",
         {QStringLiteral("--db"), QStringLiteral("a.db"), QStringLiteral("--log-level"),
          QStringLiteral("loud")}},
        {"short session",
         {QStringLiteral("--db"), QStringLiteral("a.db"), QStringLiteral("--session-ttl"),
          QStringLiteral("5")}},
        {"demo without a password",
         {QStringLiteral("--db"), QStringLiteral("a.db"), QStringLiteral("--init-demo")}},
        {"a common demo password",
         {QStringLiteral("--db"), QStringLiteral("a.db"), QStringLiteral("--init-demo"),
          QStringLiteral("--config"), commonDemo}},
        {"a demo password holding a demo operator's code",
         {QStringLiteral("--db"), QStringLiteral("a.db"), QStringLiteral("--init-demo"),
          QStringLiteral("--config"), codeDemo}},
        {"empty instance name",
         {QStringLiteral("--db"), QStringLiteral("a.db"), QStringLiteral("--instance-name"),
          QString()}},
        {"instance name with a space",
         {QStringLiteral("--db"), QStringLiteral("a.db"), QStringLiteral("--instance-name"),
          QStringLiteral("site b")}},
        {"instance name with a line break",
         {QStringLiteral("--db"), QStringLiteral("a.db"), QStringLiteral("--instance-name"),
          QStringLiteral("b\n2026-01-01 00:00:00.000 error: forged")}},
        {"instance name ending in a line break",
         {QStringLiteral("--db"), QStringLiteral("a.db"), QStringLiteral("--instance-name"),
          QStringLiteral("b\n")}},
        {"instance name of 65 characters",
         {QStringLiteral("--db"), QStringLiteral("a.db"), QStringLiteral("--instance-name"),
          QString(65, QLatin1Char('b'))}},
    };
    // EXPECT with the case name, so that one accepted case does not hide the others. The text must
    // not be empty, because it is all the user gets to see of the reason.
    for (const Case &c : cases) {
        const ConfigParseResult result = parse(c.arguments);
        EXPECT_EQ(result.outcome, ConfigParseResult::Outcome::Error) << c.name;
        EXPECT_FALSE(result.text.isEmpty()) << c.name;
    }
}

TEST(ServerConfigTest, takesTheDemoPasswordFromTheEnvironmentFirst)
{
    QTemporaryDir dir;
    const QString ini = writeIni(dir, "[demo]\npassword=from-the-file\n");
    QProcessEnvironment environment;
    const QStringList arguments = {QStringLiteral("--db"), QStringLiteral("a.db"),
                                   QStringLiteral("--init-demo"), QStringLiteral("--config"), ini};
    // First pass with an empty environment: the password comes from the file. With --init-demo
    // alone the program is to fill the database and not to serve.
    ConfigParseResult result = parse(arguments, environment);
    ASSERT_EQ(result.outcome, ConfigParseResult::Outcome::Run) << result.text.toStdString();
    EXPECT_EQ(result.config.demoPassword, QStringLiteral("from-the-file"));
    EXPECT_FALSE(result.config.serve);

    environment.insert(QStringLiteral("APPSERVER_DEMO_PASSWORD"), QStringLiteral("from-the-env"));
    // Second pass with the same file and the variable set: the variable wins. Adding --serve turns
    // serving back on beside --init-demo.
    result = parse(arguments + QStringList {QStringLiteral("--serve")}, environment);
    ASSERT_EQ(result.outcome, ConfigParseResult::Outcome::Run);
    EXPECT_EQ(result.config.demoPassword, QStringLiteral("from-the-env"));
    EXPECT_TRUE(result.config.serve);
}

TEST(ServerConfigTest, warnsOfEveryKeyItDoesNotKnowNamingFileSectionAndKey)
{
    QTemporaryDir dir;
    // Four keys are unknown: one ahead of any section, one misspelt beside a good one, one good
    // key in a misspelt section, and one misspelt in a section with a known key. The others must
    // stay silent even where they have no effect on this run, such as the demo password without
    // --init-demo.
    const QString ini = writeIni(dir,
                                 "stray=1\n"
                                 "[server]\nport=9100\nprot=9200\n"
                                 "[databse]\npath=/tmp/misspelt.db\n"
                                 "[database]\npath=/tmp/a.db\nhost=127.0.0.1\n"
                                 "[demo]\npassword=not-used-here\n"
                                 "[security]\nbackoff_forget=60\nbackof_first_delay=3\n");
    const ConfigParseResult result = parse({QStringLiteral("--config"), ini});
    ASSERT_EQ(result.outcome, ConfigParseResult::Outcome::Run) << result.text.toStdString();
    // The misspelt "prot" neither replaces the port nor stops the file from being used.
    EXPECT_EQ(result.config.port, 9100);
    QStringList warnings = result.warnings;
    // Sorted, so the test does not depend on the order in which the parser meets the keys. All
    // messages begin with the same path, so the key names decide: backof_first_delay, path, prot,
    // stray.
    warnings.sort();
    EXPECT_EQ(warnings,
              (QStringList {
                  ini
                      + QStringLiteral(": unknown setting \"backof_first_delay\" in section "
                                       "[security], ignored"),
                  ini + QStringLiteral(": unknown setting \"path\" in section [databse], ignored"),
                  ini + QStringLiteral(": unknown setting \"prot\" in section [server], ignored"),
                  ini + QStringLiteral(": unknown setting \"stray\" in section [General], ignored"),
              }));

    // Every key of the shipped sample is known.
    const ConfigParseResult sample = parse(
        {QStringLiteral("--config"),
         QString::fromUtf8(SOURCE_DIR) + QStringLiteral("/packaging/examples/appserver.ini")});
    // The sample must also be accepted as it stands, with no further options and no environment
    // variables. Adding a key to it that the parser does not know breaks the test.
    ASSERT_EQ(sample.outcome, ConfigParseResult::Outcome::Run) << sample.text.toStdString();
    EXPECT_EQ(sample.warnings, QStringList())
        << sample.warnings.join(QLatin1Char('\n')).toStdString();
}

TEST(ServerConfigTest, takesSeveralPostgresHostsWithOnePortOrOneEach)
{
    // With the driver and the database name given, only the hosts and ports can decide the
    // outcome.
    const QStringList base = {QStringLiteral("--db-driver"), QStringLiteral("QPSQL"),
                              QStringLiteral("--db-name"), QStringLiteral("cdp")};
    struct Case
    {
        const char *hosts;
        const char *ports; // nullptr: no port given
        bool accepted;
        QStringList expectedHosts;
        QList<int> expectedPorts;
    };
    // One port serves every host, otherwise there must be as many ports as hosts: "pg1,
    // pg2.example.org" with "5433" keeps the single port {5433}, while three ports for two hosts
    // are refused. Without a port the list becomes {5432}. Blanks after a comma are dropped, but
    // an empty host, as in "pg1,", is an error. A blank inside a name, a semicolon or a quote is
    // refused as well, since in a connection string these could end the host and begin another
    // setting.
    const Case cases[] = {
        {"pg1", nullptr, true, {"pg1"}, {5432}},
        {"pg1, pg2.example.org", "5433", true, {"pg1", "pg2.example.org"}, {5433}},
        {"10.0.0.1,10.0.0.2", "5432,6432", true, {"10.0.0.1", "10.0.0.2"}, {5432, 6432}},
        {"/var/run/postgresql", "5432", true, {"/var/run/postgresql"}, {5432}},
        {"pg1,pg2", "5432,5433,5434", false, {}, {}},
        {"pg1,", nullptr, false, {}, {}},
        {"pg1 port=1", nullptr, false, {}, {}},
        {"pg1;sslmode=disable", nullptr, false, {}, {}},
        {"pg1'", nullptr, false, {}, {}},
        {"pg1,pg2", "5432,x", false, {}, {}},
        {"pg1,pg2", "5432,0", false, {}, {}},
    };
    for (const Case &c : cases) {
        // Names the case in every failure below, as the assertions themselves do not say which row
        // they belong to.
        SCOPED_TRACE(std::string(c.hosts) + " / " + (c.ports ? c.ports : "-"));
        QStringList arguments = base;
        arguments << QStringLiteral("--db-host") << QString::fromUtf8(c.hosts);
        // For nullptr the option is left out altogether, which is not the same as passing an empty
        // one.
        if (c.ports)
            arguments << QStringLiteral("--db-port") << QString::fromUtf8(c.ports);
        const ConfigParseResult result = parse(arguments);
        // A refused case has no settings to compare, so the loop goes on to the next one.
        if (!c.accepted) {
            EXPECT_EQ(result.outcome, ConfigParseResult::Outcome::Error);
            EXPECT_FALSE(result.text.isEmpty());
            continue;
        }
        ASSERT_EQ(result.outcome, ConfigParseResult::Outcome::Run) << result.text.toStdString();
        EXPECT_EQ(result.config.database.hosts(), c.expectedHosts);
        EXPECT_EQ(result.config.database.ports, c.expectedPorts);
        // The single port field mirrors the first entry of the list: for {5432, 6432} it is 5432.
        EXPECT_EQ(result.config.database.port, c.expectedPorts.first());
    }
}

// Takes one password file through three states: private to its owner, readable by the group, and
// gone. The ini file stays the same, so the state of the password file alone changes the outcome.
TEST(ServerConfigTest, readsThePasswordFileOnlyWhenItsOwnerAloneMayReadIt)
{
    QTemporaryDir dir;
    const QString passwords = dir.filePath(QStringLiteral("pgpass"));
    QFile file(passwords);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("127.0.0.1:5432:cdp:cdp:secret\n");
    // Closed here so that the line is written out; the object is kept, because it still changes
    // the permissions and removes the file below.
    file.close();
    const QString ini = writeIni(
        dir, "[database]\ndriver=QPSQL\nname=cdp\npassword_file=" + passwords.toUtf8() + "\n");

    // setPermissions() replaces the whole set of rights, so this is mode 600 whatever the umask
    // gave the new file.
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const ConfigParseResult owned = parse({QStringLiteral("--config"), ini});
    ASSERT_EQ(owned.outcome, ConfigParseResult::Outcome::Run) << owned.text.toStdString();
    EXPECT_EQ(owned.config.database.passwordFile, passwords);
    EXPECT_TRUE(owned.warnings.isEmpty());

    // One more right, reading by the group (mode 640), is enough for a refusal, and the message
    // has to tell the user the remedy.
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                    | QFileDevice::ReadGroup));
    const ConfigParseResult shared = parse({QStringLiteral("--config"), ini});
    EXPECT_EQ(shared.outcome, ConfigParseResult::Outcome::Error);
    EXPECT_TRUE(shared.text.contains(QStringLiteral("chmod 600"))) << shared.text.toStdString();

    // A missing file is found while the settings are parsed, not at the first connection, and the
    // message names the path.
    ASSERT_TRUE(file.remove());
    const ConfigParseResult missing = parse({QStringLiteral("--config"), ini});
    EXPECT_EQ(missing.outcome, ConfigParseResult::Outcome::Error);
    EXPECT_TRUE(missing.text.contains(passwords)) << missing.text.toStdString();
}

// The settings are filled in by hand, so this checks only how the option string is built. Its
// parts are joined by semicolons, and the test compares the whole string, so their order counts
// too.
TEST(ServerConfigTest, givesLibpqEveryHostOnlyForWritesAndTheQuotedPasswordFile)
{
    DatabaseSettings settings;
    settings.driver = QStringLiteral("QPSQL");
    settings.host = QStringLiteral("pg1,pg2");
    // Without a port list or a password file both parts are left out, and the timeout is the
    // default of 10 seconds. The read-write part makes libpq pass over a host that accepts only
    // reads, such as a standby.
    EXPECT_EQ(postgresOptions(settings),
              QStringLiteral("target_session_attrs=read-write;connect_timeout=10"));
    settings.ports = {5432, 5433};
    settings.passwordFile = QStringLiteral("/etc/cdp 31400/it's\\pgpass");
    settings.connectTimeoutSeconds = 3;
    // Both values stand in single quotes, with a backslash put before each quote and each
    // backslash inside. The path part it's\pgpass thus becomes it\'s\\pgpass; the C++ literals
    // double every backslash once more. The blank in the directory name needs no escape within the
    // quotes.
    EXPECT_EQ(postgresOptions(settings),
              QStringLiteral("target_session_attrs=read-write;connect_timeout=3;"
                             "port='5432,5433';passfile='/etc/cdp 31400/it\\'s\\\\pgpass'"));
}

TEST(ServerConfigTest, readsTheTrustedProxiesFromTheFileOrTheOption)
{
    QTemporaryDir dir;
    const QString ini =
        writeIni(dir, "[server]\ntrusted_proxies=127.0.0.1, 10.0.0.0/8\n[database]\npath=x.db\n");
    const ConfigParseResult fromFile = parse({QStringLiteral("--config"), ini});
    ASSERT_EQ(fromFile.outcome, ConfigParseResult::Outcome::Run) << fromFile.text.toStdString();
    // Two entries, a single address and a network; the blank after the comma does not spoil the
    // second one.
    EXPECT_EQ(fromFile.config.trustedProxies.size(), 2);

    // The option replaces the list of the file and does not add to it: two entries become one.
    const ConfigParseResult fromOption =
        parse({QStringLiteral("--config"), ini, QStringLiteral("--trusted-proxies"),
               QStringLiteral("192.0.2.10")});
    ASSERT_EQ(fromOption.outcome, ConfigParseResult::Outcome::Run);
    EXPECT_EQ(fromOption.config.trustedProxies, QStringList {QStringLiteral("192.0.2.10")});

    const ConfigParseResult none = parse({QStringLiteral("--db"), QStringLiteral("x.db")});
    EXPECT_TRUE(none.config.trustedProxies.isEmpty());

    // One bad entry refuses the whole list, although the first is valid, and the message quotes
    // the entry at fault.
    const ConfigParseResult bad =
        parse({QStringLiteral("--db"), QStringLiteral("x.db"), QStringLiteral("--trusted-proxies"),
               QStringLiteral("127.0.0.1,balancer")});
    EXPECT_EQ(bad.outcome, ConfigParseResult::Outcome::Error);
    EXPECT_TRUE(bad.text.contains(QStringLiteral("\"balancer\""))) << bad.text.toStdString();
}
