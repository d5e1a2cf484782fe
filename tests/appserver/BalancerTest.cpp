// Two server instances on one PostgreSQL database behind nginx, with the sample configuration:
// sessions work whichever instance answers, and while one instance is stopped and started again
// the calls go on through the other.

#include "BalancedInstances.h"
#include "PostgresInstance.h"
#include "RawHttpClient.h"
#include "ServerBackend.h"
#include "ServerClient.h"
#include "ServerDatabase.h"
#include "ServerTestFixture.h"

#include <QDate>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <httplib.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace {

class BalancerTest : public ServerTest
{
protected:
    AppServerProcess::Options options() const override
    {
        AppServerProcess::Options options;
        options.extraServeArguments = {QStringLiteral("--max-connections-per-address"),
                                       QStringLiteral("1000")};
        return options;
    }
};

// Checks the balancer with a read-only call in three phases: both instances up, one stopped, and
// the same one started again on its old port.
TEST_F(BalancerTest, callsGoOnWhileOneInstanceStopsAndStartsAgain)
{
    // SecondInstance takes its database settings from the PostgreSQL server, so there has to be
    // one.
    ASSERT_NE(server().postgres(), nullptr);
    QTemporaryDir dir;
    SecondInstance second(server(), dir.filePath(QStringLiteral("second.log")));
    ASSERT_TRUE(second.start());
    // nginx's port is chosen here because the test needs it both for the configuration and for its
    // own client.
    const int port = freePort();
    Nginx nginx(port, server().port(), second.port());
    ASSERT_TRUE(nginx.ready()) << nginx.output().toStdString();

    httplib::Client balanced("127.0.0.1", port);
    balanced.set_keep_alive(true);
    balanced.set_read_timeout(60, 0);
    // When no answer arrives the status keeps its initial value, which the checks below expect to
    // be 0. A body that is not JSON does not throw.
    const auto post = [&](const std::string &path, const nlohmann::json &body) {
        HttpAnswer answer;
        if (auto result = balanced.Post(path, body.dump(), "application/json")) {
            answer.status = result->status;
            answer.body = nlohmann::json::parse(result->body, nullptr, false);
        }
        return answer;
    };
    const HttpAnswer login = post(
        "/login", {{"operator", "ADMIN"}, {"password", server().demoPassword().toStdString()}});
    ASSERT_EQ(login.status, 200);
    const std::string token = login.body["session"];
    // The same call is repeated throughout, and its method name is what callsLogged() and the
    // server log are searched for.
    const nlohmann::json months = {{"session", token},
                                   {"object", "CDP31400.rdmLibCardProd"},
                                   {"method", "getMesCard"},
                                   {"args", {"0100", "T", "T"}}};
    // Returns the number of failed calls and checks each answer on the way, so the phases only
    // have to judge how many failures they allow.
    const auto callMany = [&](int calls) {
        int failed = 0;
        for (int i = 0; i < calls; ++i) {
            const HttpAnswer answer = post("/call", months);
            // A failure is an answer the caller can tell from success, never a false success.
            if (answer.status != 200) {
                ++failed;
                EXPECT_TRUE(answer.status == 0 || answer.status >= 500) << answer.status;
            } else {
                // A 200 alone is not enough: the first entry of the result array is the call's own
                // code, 0 for success.
                EXPECT_EQ(answer.body["result"]["array"][0]["int"], 0);
            }
        }
        return failed;
    };

    // The session made on one instance serves on both.
    EXPECT_EQ(callMany(40), 0);
    // Both logs must show the call, otherwise nginx used one instance only and the session was not
    // tried on the other.
    EXPECT_GT(second.callsLogged(), 0);
    EXPECT_GT(server().serverLog().count(QStringLiteral("getMesCard by ADMIN")), 0);

    // An exit code of 0 means that the instance ended by itself on SIGTERM; stop() gives -1 if it
    // had to kill it.
    EXPECT_EQ(second.stop(), 0);
    EXPECT_LE(callMany(40), 1); // at most the one caught in the stop
    ASSERT_TRUE(second.start());
    // The log is appended to over restarts and already holds the first phase's calls, so only
    // growth beyond this count proves that the restarted instance works.
    const int before = second.callsLogged();
    int failed = 0;
    // nginx tries the instance again after its fail_timeout; the deadline is only a backstop.
    const QDeadlineTimer backstop(60000);
    // Calls go on in batches of ten until the restarted instance logs one. Every failure on the
    // way counts, since the other instance is up all the time.
    while (second.callsLogged() == before && !backstop.hasExpired())
        failed += callMany(10);
    EXPECT_EQ(failed, 0);
    EXPECT_GT(second.callsLogged(), before) << "the restarted instance got no call";
}

// A call failed as a caller can tell: no answer, or a server error with an error body.
bool failedClearly(const HttpAnswer &answer)
{
    return answer.status == 0 || (answer.status >= 500 && !answer.body.is_null());
}

// Writes go through nginx in 15 rounds, each blocking and then releasing menus for two months,
// while the second instance is first stopped and later killed. The database is read directly
// around the recorded calls, so a call whose answer was lost is also judged by what it really did.
TEST_F(BalancerTest, releasesAndBlocksStayWholeWhileOneInstanceStopsAndStartsAgain)
{
    ASSERT_NE(server().postgres(), nullptr);
    QTemporaryDir dir;
    SecondInstance second(server(), dir.filePath(QStringLiteral("second.log")));
    ASSERT_TRUE(second.start());
    const int port = freePort();
    Nginx nginx(port, server().port(), second.port());
    ASSERT_TRUE(nginx.ready()) << nginx.output().toStdString();
    ServerClient balanced("127.0.0.1", port);
    const QString token = balanced.login(QStringLiteral("ADMIN"), server().demoPassword());
    ASSERT_FALSE(token.isEmpty());

    // Menu states of every month, keyed by branch, service and month.
    const auto states = [&] {
        // A key reads branch/service/date, with the date in ISO form such as 2024-05-01.
        // menuKeys() has to build the same form, or the lookups below find nothing.
        QMap<QString, QString> result;
        for (const QVariantList &row : database().rows(QStringLiteral(
                 "SELECT CDFILIAL, CDSERVFILI, DTMES, IDCARDLIBAGRE FROM LIBCARDMES")))
            result.insert(row[0].toString() + QLatin1Char('/') + row[1].toString()
                              + QLatin1Char('/') + row[2].toDate().toString(Qt::ISODate),
                          row[3].toString());
        return result;
    };
    const auto changes = [](const QMap<QString, QString> &before,
                            const QMap<QString, QString> &after) {
        int changed = 0;
        // Walks the later map, so a new row counts as a change, while a row that has gone would
        // not be counted.
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            changed += before.value(it.key()) != it.value();
        return changed;
    };
    const auto auditRows = [&] {
        return database().count(QStringLiteral("LOGLIBCARD"));
    };
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // Takes the branch and service from a packet the server returned and adds the month, which the
    // caller knows.
    const auto menuKeys = [](const DataPacket &menus, QDate month) {
        QStringList keys;
        for (int row = 0; row < menus.rowCount(); ++row)
            keys << cellText(menus, row, QStringLiteral("CDFILIAL")) + QLatin1Char('/')
                    + cellText(menus, row, QStringLiteral("CDSERVFILI")) + QLatin1Char('/')
                    + month.toString(Qt::ISODate);
        return keys;
    };

    // Totals over all rounds: run() adds to all three, and the loop below adds its own failures to
    // the second.
    int succeeded = 0;
    int failed = 0;
    int changed = 0;
    // Every call, whichever instance answers it: a clear failure or a true success, and as many
    // audit rows as menus changed state.
    const auto run = [&](const std::string &what, auto call) {
        SCOPED_TRACE(what);
        // The states and the audit count are both taken before the call, and both again after it.
        // Nothing else may write to these tables meanwhile, or the differences would not be this
        // call's.
        const QMap<QString, QString> before = states();
        const int audited = auditRows();
        const HttpAnswer answer = call();
        const QMap<QString, QString> after = states();
        const int changedNow = changes(before, after);
        // Checked for failed calls too: a state changed without its audit row, or the reverse,
        // means that a transaction was left half done.
        EXPECT_EQ(auditRows() - audited, changedNow);
        changed += changedNow;
        // Success needs both the HTTP status and the result code; a 200 with another code is
        // counted as failed and then does not pass failedClearly().
        if (answer.status == 200 && resultCode(answer) == 0) {
            ++succeeded;
        } else {
            ++failed;
            EXPECT_TRUE(failedClearly(answer)) << describe(answer).toStdString();
        }
        // The two snapshots are returned with the answer, so callers can look at single menus
        // without reading the table again.
        return std::make_tuple(answer, before, after);
    };
    // The flag decides what the call is used for: with "N" the round expects the menus of the
    // first list to be blocked afterwards, with "S" it takes the lists to release from the answer.
    const auto check = [&](QDate month, const QString &flag) {
        return balanced.release(token, QStringLiteral("Verif_RestricaoCusto"),
                                {text("T"), text("T"), date(month), date(lastDay(month)),
                                 text(flag), text("ADMIN"), integer(1), text("0100")});
    };
    // Releases the menus of one packet and then compares each of them with the table, whatever the
    // answer said.
    const auto release = [&](QDate month, const DataPacket &menus) {
        auto [answer, before, after] = run("release", [&] {
            return balanced.release(token, QStringLiteral("Exec_Liberacao"),
                                    {packet(menus), date(month), text("ADMIN"), text("S")});
        });
        const QStringList keys = menuKeys(menus, month);
        // Counts how many of the packet's menus stand at "S" after the call, whether or not this
        // call put them there.
        int nowReleased = 0;
        for (const QString &key : keys)
            nowReleased += after.value(key) == QLatin1String("S");
        if (answer.status == 200 && resultCode(answer) == 0) {
            // On success every menu asked for is released, and the number in the answer equals the
            // states that changed. A menu that was at "S" before is in the first count but not in
            // the second.
            EXPECT_EQ(nowReleased, keys.size());
            EXPECT_EQ(payload(answer).toInt(), changes(before, after));
            for (const QString &key : keys) {
                // Splits the key back into branch, service and month for the query.
                const QStringList parts = key.split(QLatin1Char('/'));
                EXPECT_EQ(database()
                              .scalar(QStringLiteral("SELECT DTREFECUSTMES FROM LIBCARDMES WHERE "
                                                     "CDFILIAL = ? AND CDSERVFILI = ? AND "
                                                     "DTMES = ?"),
                                      {parts[0], parts[1], parts[2]})
                              .toDate()
                              .toString(Qt::ISODate),
                          today)
                    << key.toStdString();
            }
        } else {
            // Not done at all, or done whole before the answer was lost.
            EXPECT_TRUE(nowReleased == keys.size() || after == before) << nowReleased;
        }
    };

    // Two months, so that each round makes several calls and the signal has more than one to land
    // in.
    const QList<QDate> months = {thisMonth(), thisMonth().addMonths(1)};
    // A stop as the service manager does it, then a crash, each while calls are in flight.
    struct Outage
    {
        // The signal is sent in round "from", and the instance is brought back at the start of
        // round "until".
        int from;
        int signal;
        int until;
    };
    // The stop comes in round 3 with the restart in round 6, the kill in round 9 with the restart
    // in round 12. That leaves rounds 12 to 14 for calls with both instances up again.
    const Outage outages[] = {{3, SIGTERM, 6}, {9, SIGKILL, 12}};
    std::thread stopper;
    int restarts = 0;
    int callsBeforeRestart = 0;
    for (int round = 0; round < 15; ++round) {
        for (const Outage &outage : outages) {
            if (round == outage.from) {
                // The process id is read on this thread and copied into the lambda, so the other
                // thread does not touch the QProcess.
                const qint64 pid = second.processId();
                stopper = std::thread([pid, signal = outage.signal] {
                    // The delay lets the round's calls begin first, so that the signal arrives in
                    // the middle of them.
                    std::this_thread::sleep_for(std::chrono::milliseconds(150));
                    ::kill(pid_t(pid), signal);
                });
            } else if (round == outage.until) {
                // Joining first makes sure the signal has been sent before the instance is started
                // again; a late one would be aimed at a process already replaced.
                stopper.join();
                // Collects the ended process so that it can be started again. The exit code is not
                // checked, because after SIGKILL it says nothing.
                second.stop();
                ASSERT_TRUE(second.start());
                ++restarts;
                // Taken anew at each restart, so the loop after the rounds looks only at calls
                // since the last one.
                callsBeforeRestart = second.callsLogged();
            }
        }
        for (const QDate &month : months) {
            SCOPED_TRACE(month.toString(Qt::ISODate).toStdString() + " round "
                         + std::to_string(round));
            // The block first, so that every round has releases to make.
            auto [blocked, before, after] = run("block", [&] { return check(month, "N"); });
            if (blocked.status == 200 && resultCode(blocked) == 0) {
                // A successful block answers with two lists, and only the menus in the first are
                // expected to stand at "N".
                const QList<Variant> lists = payload(blocked).toArray();
                ASSERT_EQ(lists.size(), 2);
                for (const QString &key : menuKeys(lists[0].toPacket(), month))
                    EXPECT_EQ(after.value(key), QStringLiteral("N")) << key.toStdString();
            }
            // This call is not wrapped in run(), so its effect on states and audit rows is not
            // compared; only its answer is judged.
            const HttpAnswer checked = check(month, "S");
            if (checked.status != 200 || resultCode(checked) != 0) {
                EXPECT_TRUE(failedClearly(checked)) << describe(checked).toStdString();
                ++failed;
                // Without the lists there is nothing to release, so the round goes on with the
                // next month.
                continue;
            }
            const QList<Variant> parts = payload(checked).toArray();
            ASSERT_EQ(parts.size(), 2);
            // The second list can be released straight away, the first only after the supervisor's
            // authorization below.
            if (parts[1].toPacket().rowCount() > 0)
                release(month, parts[1].toPacket());
            // A grant made on one instance serves a release answered by either.
            const HttpAnswer granted =
                balanced.authorize(token, QStringLiteral("SUP"), server().demoPassword());
            // A refused grant would make the release fail for a reason that has nothing to do with
            // the outage, so the release is skipped and one failure counted.
            if (granted.status != 200) {
                EXPECT_TRUE(failedClearly(granted)) << describe(granted).toStdString();
                ++failed;
            } else if (parts[0].toPacket().rowCount() > 0) {
                release(month, parts[0].toPacket());
            }
        }
        // A lookup, to see the restarted instance answer again.
        balanced.release(token, QStringLiteral("getMesCard"), {text("0100"), text("T"), text("T")});
    }
    // Both outages end before the last round, so the thread is normally joined already. A thread
    // destroyed while still joinable would end the program.
    if (stopper.joinable())
        stopper.join();
    EXPECT_EQ(restarts, 2);
    // Without any change the comparison of audit rows with states would hold trivially, as 0
    // equals 0.
    EXPECT_GT(changed, 0);
    EXPECT_GT(succeeded, 0);
    // Leaves room for the few calls caught in the stop and the kill; were the outage rounds
    // failing as a whole, the total would be well above 4.
    EXPECT_LE(failed, 4) << "the other instance should take the calls";
    // nginx tries the restarted instance again within its fail timeout.
    for (int i = 0; i < 50 && second.callsLogged() == callsBeforeRestart; ++i) {
        balanced.release(token, QStringLiteral("getMesCard"), {text("0100"), text("T"), text("T")});
        QThread::msleep(100);
    }
    EXPECT_GT(second.callsLogged(), callsBeforeRestart) << "the restarted instance got no call";
    // Looks at the whole table, not only at the menus of one release: none may be released without
    // its cost reference date.
    EXPECT_EQ(database()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM LIBCARDMES WHERE "
                                         "IDCARDLIBAGRE = 'S' AND DTREFECUSTMES IS NULL"))
                  .toInt(),
              0);
}

} // namespace

namespace {

// Behind the sample nginx, with the settings its comments give: the instances trust it, so the
// back-off, the per-address cap and the log see each desktop's own address.
class BalancedClientsTest : public ServerTest
{
protected:
    // Used for the fixture's server and for the second instance, because both stand behind the
    // same nginx and must read client addresses in the same way.
    static QStringList behindNginx()
    {
        // With a cap of 4, two instances could hold 8 connections if they counted nginx's address,
        // far fewer than the 24 desktops opened below.
        return {QStringLiteral("--trusted-proxies"), QStringLiteral("127.0.0.1"),
                QStringLiteral("--max-connections-per-address"), QStringLiteral("4")};
    }
    AppServerProcess::Options options() const override
    {
        AppServerProcess::Options options;
        options.extraServeArguments = behindNginx();
        return options;
    }

    // Only builds the request text, so that a test can connect many clients first and send
    // afterwards.
    static std::string login(const std::string &name, const QString &password)
    {
        return RawHttpClient::post(
            "/login",
            nlohmann::json {{"operator", name}, {"password", password.toStdString()}}.dump());
    }
};

// One client misbehaves while many others work, all through the same proxy. If the instances took
// nginx's address for the client's, the guesser's wait and the connection cap would hit everybody.
TEST_F(BalancedClientsTest, oneClientsGuessesAndManyDesktopsAtOnceTouchNoOtherClient)
{
    ASSERT_NE(server().postgres(), nullptr);
    QTemporaryDir dir;
    SecondInstance second(server(), dir.filePath(QStringLiteral("second.log")), behindNginx());
    ASSERT_TRUE(second.start());
    const int port = freePort();
    Nginx nginx(port, server().port(), second.port());
    ASSERT_TRUE(nginx.ready()) << nginx.output().toStdString();

    // One desktop guesses many names, well past its address's free failures on each instance.
    RawHttpClient guesser;
    // The source address is set on the connection to nginx; the instances learn of it only through
    // what nginx passes on.
    ASSERT_TRUE(guesser.connect(port, "127.0.0.5"));
    int waited = 0;
    // Each name is tried once, so no name collects failures and any wait must come from the
    // address.
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(guesser.send(login("GUESS" + std::to_string(i), QStringLiteral("wrong"))));
        const int status = guesser.read(std::chrono::seconds(30)).status;
        // A guess is either checked and wrong or told to wait; other answers, such as an error
        // from nginx, end the test.
        ASSERT_TRUE(status == 401 || status == 429) << status;
        waited += status == 429;
    }
    EXPECT_GT(waited, 0) << "the guesser was never slowed";

    // Meanwhile 24 other desktops log in at once, more than one address may hold connections.
    std::vector<std::unique_ptr<RawHttpClient>> desktops;
    for (int i = 0; i < 24; ++i) {
        desktops.push_back(std::make_unique<RawHttpClient>());
        ASSERT_TRUE(desktops.back()->connect(port, "127.0.1." + std::to_string(i + 1)));
    }
    // All logins are sent before any answer is read, so that the instances have them in hand
    // together.
    for (auto &desktop : desktops)
        ASSERT_TRUE(desktop->send(login("ADMIN", server().demoPassword())));
    int refused = 0;
    for (auto &desktop : desktops) {
        const RawHttpClient::Answer answer = desktop->read(std::chrono::seconds(60));
        refused += answer.status != 200;
        EXPECT_EQ(answer.status, 200) << answer.body;
    }
    EXPECT_EQ(refused, 0);

    // Each instance logged the guesser's own address.
    const QString logs = server().serverLog() + [&] {
        QFile file(dir.filePath(QStringLiteral("second.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    // The two logs are joined because nginx decides which instance gets a guess.
    EXPECT_TRUE(logs.contains(QStringLiteral("from 127.0.0.5"))) << logs.left(3000).toStdString();
    EXPECT_FALSE(
        logs.contains(QStringLiteral("login refused: operator \"GUESS1\" from 127.0.0.1")));
}

} // namespace

namespace {

// The guide's rolling restart: stop one instance (it drains), start it, wait for its /ready,
// then the next; nginx's own errors answer in the protocol's JSON.
class RollingRestartTest : public ServerTest
{
protected:
    // The five seconds of draining have to stay below the 15 s that stop() waits, or the instance
    // would be killed and stop() would give -1.
    static QStringList asInTheGuide()
    {
        return {QStringLiteral("--trusted-proxies"), QStringLiteral("127.0.0.1"),
                QStringLiteral("--drain-seconds"), QStringLiteral("5")};
    }
};

// Asks the instance on its own port, past nginx, which would let the other instance answer
// instead. Gives up after 100 tries with 100 ms between them.
bool waitReady(int port)
{
    httplib::Client direct("127.0.0.1", port);
    for (int i = 0; i < 100; ++i) {
        if (auto answer = direct.Post("/ready", "{}", "application/json");
            answer && answer->status == 200)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Both balanced instances are started here, so that either can be stopped. The fixture's server
// supplies the database and the password but is not in nginx's list.
TEST_F(RollingRestartTest, restartsEachInstanceWithNoFailedCallThroughNginx)
{
    ASSERT_NE(server().postgres(), nullptr);
    QTemporaryDir dir;
    SecondInstance first(server(), dir.filePath(QStringLiteral("first.log")), asInTheGuide());
    SecondInstance second(server(), dir.filePath(QStringLiteral("second.log")), asInTheGuide());
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    const int port = freePort();
    Nginx nginx(port, first.port(), second.port());
    ASSERT_TRUE(nginx.ready()) << nginx.output().toStdString();
    // One session, made through nginx, is shared by all callers and has to outlive the restart of
    // both instances.
    const QString token =
        ServerClient("127.0.0.1", port).login(QStringLiteral("ADMIN"), server().demoPassword());
    ASSERT_FALSE(token.isEmpty());

    // The flag and the counter are atomic because the four callers use them while this thread
    // restarts instances; the list of failures needs the mutex.
    std::atomic<bool> done {false};
    std::atomic<int> calls {0};
    std::vector<std::string> failures;
    std::mutex failuresMutex;
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i) {
        callers.emplace_back([&] {
            // Each caller has its own client, so that the calls overlap instead of waiting for one
            // connection.
            ServerClient balanced("127.0.0.1", port);
            while (!done) {
                const HttpAnswer answer = balanced.release(token, QStringLiteral("getMesCard"),
                                                           {text("0100"), text("T"), text("T")});
                ++calls;
                if (answer.status != 200 || resultCode(answer) != 0) {
                    std::lock_guard lock(failuresMutex);
                    failures.push_back(describe(answer).toStdString());
                }
            }
        });
    }
    // One instance at a time: the next is stopped only after this one has reported ready, so there
    // is always one to take the calls.
    for (SecondInstance *instance : {&first, &second}) {
        // Lets calls flow through both instances before the next stop.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // 0 means that the instance finished within the time allowed, while callers kept sending.
        EXPECT_EQ(instance->stop(), 0);
        ASSERT_TRUE(instance->start());
        ASSERT_TRUE(waitReady(instance->port()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The callers notice the flag after their current call. They are joined before the failures
    // are read, which is why no lock is taken below.
    done = true;
    for (std::thread &caller : callers)
        caller.join();
    // An empty list of failures proves little unless plenty of calls were made during the
    // restarts.
    EXPECT_GT(calls, 100);
    // One failure is enough to fail the test, and nginx's error log is added to show which
    // instance it was trying.
    EXPECT_TRUE(failures.empty()) << failures.size() << " failed, the first: "
                                  << (failures.empty() ? std::string() : failures.front())
                                  << "\nnginx: " << nginx.errorLog().right(3000).toStdString();

    // With no instance left, nginx answers itself, in JSON.
    first.stop();
    // nginx is still running, so what follows is its own answer and not an instance's.
    second.stop();
    httplib::Client balanced("127.0.0.1", port);
    const auto unavailable = balanced.Post("/ping", "{}", "application/json");
    // A missing result would mean that nginx did not answer at all; the lines below read from it.
    ASSERT_TRUE(unavailable);
    EXPECT_EQ(unavailable->status, 502);
    const nlohmann::json body = nlohmann::json::parse(unavailable->body, nullptr, false);
    // The default of true makes a body without "ok" fail as well.
    EXPECT_TRUE(body.is_object() && body.value("ok", true) == false) << unavailable->body;
    // The object test comes first because looking up a key in something else would throw.
    EXPECT_EQ(body.is_object() ? body["error"].value("code", "") : "", "unavailable");
    // Only the beginning is compared, so a charset after the type is allowed.
    EXPECT_TRUE(unavailable->get_header_value("Content-Type").starts_with("application/json"));
}

} // namespace
