#include "AppServerProcess.h"

#include <httplib.h>

#include <QRegularExpression>

#include <gtest/gtest.h>

// Several instances on one host write to logs side by side: every line of one names it, from
// the first line of the start to the last of the stop, a refused login's included.
TEST(InstanceNameTest, everyLogLineNamesTheInstance)
{
    AppServerProcess::Options options;
    options.extraServeArguments = {QStringLiteral("--instance-name"), QStringLiteral("site-b.2")};
    AppServerProcess server(options);
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    httplib::Client client(server.host().toStdString(), server.port());
    const httplib::Result refused = client.Post(
        "/login", R"({"operator": "PLAN", "password": "wrong-password"})", "application/json");
    ASSERT_TRUE(refused) << "no answer to the login";
    EXPECT_EQ(refused->status, 401);
    ASSERT_EQ(server.stop(), 0);

    const QStringList lines = server.serverLog().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3) << server.serverLog().toStdString();
    static const QRegularExpression named(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[site-b\\.2\\] "
                       "(debug|info|warning|error): "));
    for (const QString &line : lines)
        EXPECT_TRUE(named.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(server.serverLog().contains(QStringLiteral("PLAN")))
        << "the refused login is not in the log";
}
