#include "appserver/ServerConfig.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

ConfigParseResult parse(QStringList arguments, const QProcessEnvironment &environment = {})
{
    arguments.prepend(QStringLiteral("appserver"));
    return parseServerConfig(arguments, environment);
}

QString writeIni(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("server.ini"));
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
    const ConfigParseResult fromFile = parse({QStringLiteral("--config"), ini});
    ASSERT_EQ(fromFile.outcome, ConfigParseResult::Outcome::Run) << fromFile.text.toStdString();
    EXPECT_EQ(fromFile.config.port, 9100);
    EXPECT_EQ(fromFile.config.threads, 3);
    EXPECT_FALSE(fromFile.config.threadsFollowMachine);
    EXPECT_EQ(fromFile.config.sessionTtlSeconds, 600);
    EXPECT_EQ(fromFile.config.database.path, QStringLiteral("/tmp/from-ini.db"));
    EXPECT_EQ(fromFile.config.logLevel, LogLevel::Warning);
    EXPECT_EQ(fromFile.config.listenAddress, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(fromFile.config.serve);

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
    const QString withPassword = writeIni(dir, "[database]\ndriver=QPSQL\nname=cdp\npassword=x\n");
    struct Case
    {
        const char *name;
        QStringList arguments;
    };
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
    };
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
    ConfigParseResult result = parse(arguments, environment);
    ASSERT_EQ(result.outcome, ConfigParseResult::Outcome::Run) << result.text.toStdString();
    EXPECT_EQ(result.config.demoPassword, QStringLiteral("from-the-file"));
    EXPECT_FALSE(result.config.serve);

    environment.insert(QStringLiteral("APPSERVER_DEMO_PASSWORD"), QStringLiteral("from-the-env"));
    result = parse(arguments + QStringList {QStringLiteral("--serve")}, environment);
    ASSERT_EQ(result.outcome, ConfigParseResult::Outcome::Run);
    EXPECT_EQ(result.config.demoPassword, QStringLiteral("from-the-env"));
    EXPECT_TRUE(result.config.serve);
}
