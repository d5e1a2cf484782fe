// The administrator's guide's PostgreSQL backup, restore and switch, run as they are written,
// against a server that keeps working between the steps.

#include "ServerBackend.h"
#include "ServerClient.h"
#include "ServerDatabase.h"

#include "AppServerProcess.h"
#include "PostgresInstance.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The shell block that follows "<!-- steps: NAME -->" in the guide.
QString guideSteps(const QString &name)
{
    // The guide is read from the source tree, so a change to its text changes what this test runs.
    // A guide that can't be opened gives an empty string, which runSteps reports as missing steps.
    QFile guide(QString::fromUtf8(SOURCE_DIR) + QStringLiteral("/docs/admin-guide.md"));
    if (!guide.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromUtf8(guide.readAll());
    // The lazy group ends at the first closing fence. As the dot also matches line breaks here, a
    // greedy one would run on to the last fence of the guide.
    const QRegularExpression block(QStringLiteral("<!-- steps: %1 -->\\n```sh\\n(.*?)\\n```\\n")
                                       .arg(QRegularExpression::escape(name)),
                                   QRegularExpression::DotMatchesEverythingOption);
    return block.match(text).captured(1);
}

QDate thisMonth()
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 1);
}

// A block of one released branch's menus of this month, by ADMIN: a change with audit rows.
void block(ServerClient &client, const QString &token, const char *branch)
{
    // The period runs from the first to the last day of the month, for example 1 to 28 February in
    // a common year.
    const QDate month = thisMonth();
    const HttpAnswer answer = client.release(
        token, QStringLiteral("Verif_RestricaoCusto"),
        {text(QStringLiteral("'%1'").arg(QLatin1String(branch))), text(QStringLiteral("T")),
         date(month), date(QDate(month.year(), month.month(), month.daysInMonth())),
         text(QStringLiteral("N")), text(QStringLiteral("ADMIN")), integer(1),
         text(QStringLiteral("0100"))});
    EXPECT_EQ(resultCode(answer), 0) << answer.body.dump();
}

} // namespace

TEST(PostgresBackupStepsTest, theGuidesBackupRestoreAndSwitchBringBackTheStateOfTheBackup)
{
    PostgresInstance &postgres = *serverTestPostgres();
    AppServerProcess::Options options;
    options.postgres = &postgres;
    options.demoReleases = true;
    AppServerProcess server(options);
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();

    // The keys are the shell variable names that the steps use, as ${DB} in the last script below.
    const QMap<QString, QString> names = {
        {QStringLiteral("DB"), server.databaseName()},
        {QStringLiteral("OWNER"), postgres.user()},
        {QStringLiteral("DUMP"), postgres.scratchDirectory() + QStringLiteral("/cdp.dump")},
    };
    // Returns success instead of asserting, because a fatal assertion can't be used in a function
    // that returns a value; the caller's ASSERT_TRUE ends the test.
    const auto runSteps = [&](const char *name) {
        const QString steps = guideSteps(QLatin1String(name));
        EXPECT_FALSE(steps.isEmpty()) << "no steps " << name << " in the guide";
        QString output;
        const int code = postgres.runScript(steps, names, &output);
        EXPECT_EQ(code, 0) << name << ":\n" << output.toStdString();
        return code == 0;
    };

    QString before;
    {
        // This scope ends the client and the database helper before the server stops and the
        // databases are switched.
        ServerClient client(server);
        const QString token = client.login(QStringLiteral("ADMIN"), server.demoPassword());
        ASSERT_FALSE(token.isEmpty());
        block(client, token, "0011");
        ServerDatabase database(server);
        // Without audit rows in the backup, the later comparison would say little about them.
        ASSERT_GT(database.count(QStringLiteral("LOGLIBCARD")), 0);
        before = database.releaseState();

        ASSERT_TRUE(runSteps("pg-backup"));
        // After the backup: in the old database only.
        block(client, token, "0012");
        // Shows that the second block changes the compared state; otherwise the final equality
        // would also hold for the old database.
        EXPECT_NE(database.releaseState(), before);
        ASSERT_TRUE(runSteps("pg-restore"));
    }
    // The switch comes after the server's own exit, and the restart after the switch, so that the
    // server opens the restored database.
    ASSERT_EQ(server.stop(), 0);
    ASSERT_TRUE(runSteps("pg-switch"));
    ASSERT_TRUE(server.restart()) << server.errorString().toStdString();

    ServerDatabase restored(server);
    // Branch 0011 was blocked before the backup and 0012 after it, so only the first may be
    // present.
    EXPECT_EQ(restored.releaseState(), before);
    ServerClient client(server);
    const QString token = client.login(QStringLiteral("ADMIN"), server.demoPassword());
    ASSERT_FALSE(token.isEmpty());
    block(client, token, "0012"); // the restored database takes changes again
    EXPECT_NE(restored.releaseState(), before);

    // The switch must leave the former database readable under the "_old" name. The drop runs only
    // if the count succeeds.
    QString output;
    EXPECT_EQ(postgres.runScript(QStringLiteral("psql -At -d \"${DB}_old\" -c 'SELECT COUNT(*) "
                                                "FROM LOGLIBCARD' && dropdb \"${DB}_old\""),
                                 names, &output),
              0)
        << output.toStdString();
}
