// The database machine fails: releases go on against a primary with a synchronous standby, the
// primary crashes, the standby is promoted, and the server, which names both hosts, goes on with
// a few clearly failed calls and loses no change it answered.

#include "ServerClient.h"

#include "AppServerProcess.h"
#include "PostgresInstance.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

QDate thisMonth()
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 1);
}

// A call failed as a caller can tell: no answer, or a server error with an error body.
bool failedClearly(const HttpAnswer &answer)
{
    return answer.status == 0 || (answer.status >= 500 && !answer.body.is_null());
}

bool succeeded(const HttpAnswer &answer)
{
    return answer.status == 200 && resultCode(answer) == 0;
}

// What one planner's desk did: the menus each answered release said it released, and the calls
// that failed.
struct Desk
{
    QString branch;
    std::atomic<int> answeredReleases {0}; // menus
    std::atomic<int> failedCalls {0};
    std::atomic<int> unclearFailures {0};
    std::atomic<int> cyclesAfterPromotion {0};
    std::vector<std::string> unclear; // read once the desk's thread has ended
};

} // namespace

TEST(FailoverTest, theServerGoesOnWithThePromotedStandbyAndLosesNoAnsweredChange)
{
    PostgresInstance primary;
    ASSERT_TRUE(primary.isRunning()) << primary.errorString().toStdString();
    PostgresInstance standby(PostgresInstance::StandbyOf {primary});
    ASSERT_TRUE(standby.isRunning()) << standby.errorString().toStdString();
    ASSERT_TRUE(primary.requireSynchronousStandby()) << primary.errorString().toStdString();

    AppServerProcess::Options options;
    options.postgres = &primary;
    options.standby = &standby;
    AppServerProcess server(options);
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();

    std::atomic<bool> promoted {false};
    std::atomic<bool> stop {false};
    const QDate month = thisMonth();
    const QDate last(month.year(), month.month(), month.daysInMonth());
    // Each desk blocks its branch's month, checks it and releases what the check cleared, again
    // and again; after a failure it waits a moment, as a planner would before trying again.
    const auto work = [&](Desk &desk) {
        ServerClient client(server);
        const QString token = client.login(QStringLiteral("ADMIN"), server.demoPassword());
        if (token.isEmpty())
            return;
        const QString selection = QStringLiteral("'%1'").arg(desk.branch);
        const auto failed = [&](const char *what, const HttpAnswer &answer) {
            ++desk.failedCalls;
            if (!failedClearly(answer)) {
                ++desk.unclearFailures;
                desk.unclear.push_back(std::string(what) + ": " + describe(answer).toStdString());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        };
        const auto check = [&](const char *flag) {
            return client.release(token, QStringLiteral("Verif_RestricaoCusto"),
                                  {text(selection), text(QStringLiteral("T")), date(month),
                                   date(last), text(QLatin1String(flag)),
                                   text(QStringLiteral("ADMIN")), integer(1),
                                   text(QStringLiteral("0100"))});
        };
        while (!stop) {
            const bool afterPromotion = promoted;
            const HttpAnswer blocked = check("N");
            if (!succeeded(blocked)) {
                failed("block", blocked);
                continue;
            }
            const HttpAnswer checked = check("S");
            if (!succeeded(checked)) {
                failed("check", checked);
                continue;
            }
            const QList<Variant> parts = payload(checked).toArray();
            if (parts.size() != 2 || parts[1].toPacket().rowCount() == 0) {
                desk.unclear.push_back("the check cleared nothing: "
                                       + describe(checked).toStdString());
                ++desk.unclearFailures;
                return;
            }
            const HttpAnswer released =
                client.release(token, QStringLiteral("Exec_Liberacao"),
                               {packet(parts[1].toPacket()), date(month),
                                text(QStringLiteral("ADMIN")), text(QStringLiteral("S"))});
            if (!succeeded(released)) {
                failed("release", released);
                continue;
            }
            desk.answeredReleases += payload(released).toInt();
            if (afterPromotion)
                ++desk.cyclesAfterPromotion;
        }
    };

    Desk desks[3];
    desks[0].branch = QStringLiteral("0001");
    desks[1].branch = QStringLiteral("0011");
    desks[2].branch = QStringLiteral("0002");
    std::vector<std::thread> threads;
    for (Desk &desk : desks)
        threads.emplace_back(work, std::ref(desk));
    const auto waitUntil = [&](auto condition) {
        const QDeadlineTimer deadline(60000);
        while (!condition() && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return condition();
    };
    const auto everyDeskReleased = [&] {
        for (const Desk &desk : desks) {
            if (desk.answeredReleases == 0)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(waitUntil(everyDeskReleased)) << "no releases before the failure";

    primary.crash();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(standby.promote()) << standby.errorString().toStdString();
    promoted = true;
    EXPECT_TRUE(waitUntil([&] {
        for (const Desk &desk : desks) {
            if (desk.cyclesAfterPromotion < 3)
                return false;
        }
        return true;
    })) << "the server did not go on with the new primary";
    stop = true;
    for (std::thread &thread : threads)
        thread.join();

    // Every menu an answered release released has its audit row on the new primary; failed
    // calls may have been done or not, whole.
    QSqlDatabase check =
        QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("failover-check"));
    check.setHostName(standby.host());
    check.setPort(standby.port());
    check.setDatabaseName(server.databaseName());
    check.setUserName(standby.user());
    check.setPassword(standby.password());
    ASSERT_TRUE(check.open()) << check.lastError().text().toStdString();
    for (const Desk &desk : desks) {
        SCOPED_TRACE(desk.branch.toStdString());
        QSqlQuery query(check);
        ASSERT_TRUE(
            query.prepare(QStringLiteral("SELECT COUNT(*) FROM LOGLIBCARD WHERE CDFILIAL = ? "
                                         "AND IDACAO = 'L' AND DTMES = ?")));
        query.addBindValue(desk.branch);
        query.addBindValue(month);
        ASSERT_TRUE(query.exec() && query.next()) << query.lastError().text().toStdString();
        EXPECT_GE(query.value(0).toInt(), desk.answeredReleases);
        EXPECT_GT(desk.answeredReleases, 0);
        EXPECT_EQ(desk.unclearFailures, 0);
        for (const std::string &failure : desk.unclear)
            ADD_FAILURE() << failure;
        // The calls from the crash until the new primary took over, and no more.
        EXPECT_LE(desk.failedCalls, 8);
    }
    check.close();
    check = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("failover-check"));

    ServerClient client(server);
    EXPECT_EQ(client.postJson("/ready", nlohmann::json::object()).status, 200);
    EXPECT_EQ(server.stop(), 0);
}
