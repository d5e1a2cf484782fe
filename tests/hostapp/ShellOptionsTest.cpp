/*
 * Checks how a command line becomes shell options: a status, a message and a set of values.
 * Options the user left out must stay distinguishable from options given, because the settings
 * file fills the gaps. Table-driven cases feed one command line at a time to the parser and look
 * at the result, first for accepted values, then for refused ones and the help text.
 */
#include "hostapp/ShellOptions.h"

#include <gtest/gtest.h>

namespace {

// Puts a program name first, as in the list QCoreApplication::arguments() returns, so the cases
// hold only what follows it.
QStringList withProgram(const QStringList &arguments)
{
    return QStringList {QStringLiteral("hostapp")} + arguments;
}

// Pairs an option with a pointer to the member it should fill, so one loop can check the target
// and also that the other members stayed empty.
struct TextOptionCase
{
    const char *option;
    std::optional<QString> ShellOptions::*field;
};

TEST(ShellOptions, EachTextOptionLandsInItsOwnField)
{
    const TextOptionCase cases[] = {
        {"--server-host", &ShellOptions::serverHost}, {"--db-driver", &ShellOptions::dbDriver},
        {"--db-path", &ShellOptions::dbPath},         {"--branch", &ShellOptions::branchCode},
        {"--branch-name", &ShellOptions::branchName}, {"--operator", &ShellOptions::operatorCode},
        {"--locale", &ShellOptions::locale},          {"--modules-dir", &ShellOptions::modulesDir},
        {"--reports-dir", &ShellOptions::reportsDir}, {"--db-host", &ShellOptions::dbHost},
        {"--db-name", &ShellOptions::dbName},         {"--db-user", &ShellOptions::dbUser},
    };
    for (const TextOptionCase &current : cases) {
        SCOPED_TRACE(current.option);
        // The value carries the option's own name, for example "valor de --db-host", so it cannot
        // be mistaken for a default or for another option's value.
        const QString value = QStringLiteral("valor de %1").arg(QLatin1String(current.option));
        const ShellOptionsResult result =
            parseShellOptions(withProgram({QLatin1String(current.option), value}));
        ASSERT_EQ(result.status, ShellOptionsResult::Ok) << result.message.toStdString();
        // Reading an empty optional is undefined behaviour, so the test must stop here before the
        // next line dereferences it.
        ASSERT_TRUE((result.options.*current.field).has_value());
        EXPECT_EQ(*(result.options.*current.field), value);
        // No other option picked the value up.
        for (const TextOptionCase &other : cases) {
            if (other.field != current.field) {
                EXPECT_FALSE((result.options.*other.field).has_value()) << other.option;
            }
        }
    }
}

// Two ways of saying "not given" are checked: an optional without a value for settings that the
// file may supply, and an empty string for the config file, the module to open and the screenshot.
TEST(ShellOptions, NothingGivenLeavesEverythingToTheFile)
{
    const ShellOptionsResult result = parseShellOptions(withProgram({}));
    ASSERT_EQ(result.status, ShellOptionsResult::Ok);
    EXPECT_TRUE(result.options.configFile.isEmpty());
    EXPECT_FALSE(result.options.serverHost.has_value());
    EXPECT_FALSE(result.options.serverPort.has_value());
    EXPECT_FALSE(result.options.branchMode.has_value());
    EXPECT_TRUE(result.options.openModule.isEmpty());
    EXPECT_TRUE(result.options.screenshotFile.isEmpty());
}

TEST(ShellOptions, RunOptionsAndAcceptedValues)
{
    const ShellOptionsResult result = parseShellOptions(withProgram(
        {QStringLiteral("--config"), QStringLiteral("/tmp/a.ini"), QStringLiteral("--server-port"),
         QStringLiteral("65535"), QStringLiteral("--branch-mode"), QStringLiteral("branch"),
         QStringLiteral("--open"), QStringLiteral("PKG_CDP31400"), QStringLiteral("--screenshot"),
         QStringLiteral("out.png"), QStringLiteral("--db-port"), QStringLiteral("5433")}));
    ASSERT_EQ(result.status, ShellOptionsResult::Ok) << result.message.toStdString();
    EXPECT_EQ(result.options.configFile, QStringLiteral("/tmp/a.ini"));
    // 65535 is the highest port number and must still be accepted. An optional without a value
    // never equals a plain one, so this comparison also fails if the port was not stored.
    EXPECT_EQ(result.options.serverPort, 65535);
    EXPECT_EQ(result.options.branchMode, QStringLiteral("branch"));
    EXPECT_EQ(result.options.openModule, QStringLiteral("PKG_CDP31400"));
    EXPECT_EQ(result.options.screenshotFile, QStringLiteral("out.png"));
    EXPECT_EQ(result.options.dbPort, 5433);
}

TEST(ShellOptions, BadArgumentsAreRefusedWithAReason)
{
    // The ports 0 and 65536 sit just outside the range 1 to 65535, and "oito" and "cinco" are not
    // numbers. The last three cases are an unknown option, an option without its value and a stray
    // positional argument.
    const struct
    {
        QStringList arguments;
        const char *mentions;
    } cases[] = {
        {{QStringLiteral("--server-port"), QStringLiteral("0")}, "--server-port"},
        {{QStringLiteral("--server-port"), QStringLiteral("65536")}, "--server-port"},
        {{QStringLiteral("--server-port"), QStringLiteral("oito")}, "--server-port"},
        {{QStringLiteral("--branch-mode"), QStringLiteral("matriz")}, "--branch-mode"},
        {{QStringLiteral("--db-port"), QStringLiteral("0")}, "--db-port"},
        {{QStringLiteral("--db-port"), QStringLiteral("cinco")}, "--db-port"},
        {{QStringLiteral("--no-such-option")}, "no-such-option"},
        {{QStringLiteral("--open")}, "open"},
        {{QStringLiteral("solto")}, "solto"},
    };
    for (const auto &current : cases) {
        SCOPED_TRACE(current.arguments.join(QLatin1Char(' ')).toStdString());
        const ShellOptionsResult result = parseShellOptions(withProgram(current.arguments));
        EXPECT_EQ(result.status, ShellOptionsResult::Error);
        // The message has to name the offending argument, so an error raised for some other reason
        // does not pass.
        EXPECT_TRUE(result.message.contains(QLatin1String(current.mentions)))
            << result.message.toStdString();
    }
}

TEST(ShellOptions, HelpListsEveryOption)
{
    const ShellOptionsResult result = parseShellOptions(withProgram({QStringLiteral("--help")}));
    // Help has a status of its own, neither Ok nor Error, and its text travels in the same message
    // field as a refusal.
    ASSERT_EQ(result.status, ShellOptionsResult::Help);
    for (const char *option :
         {"--config", "--server-host", "--server-port", "--db-driver", "--db-path", "--branch",
          "--branch-name", "--branch-mode", "--operator", "--locale", "--modules-dir",
          "--reports-dir", "--open", "--screenshot", "--db-host", "--db-port", "--db-name",
          "--db-user"}) {
        // "--branch <" is not found inside "--branch-name <".
        EXPECT_TRUE(result.message.contains(QLatin1String(option) + QStringLiteral(" <")))
            << option;
    }
    EXPECT_TRUE(result.message.contains(QStringLiteral("--help")));
}

} // namespace
