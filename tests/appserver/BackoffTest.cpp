// Password guessing on /login and /authorize meets a growing wait per name and per client
// address, the same for names that exist and names that do not, and the right password works
// again once the wait is over.

#include "RawHttpClient.h"
#include "ServerTestFixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// The ini written here sets very small limits so that a few requests are enough to reach a wait.
// The counts in the tests follow from them: with two free failures a third wrong password is still
// checked and starts the wait, so the fourth request is the first one refused. Changing a limit
// means recounting the loops below.
class BackoffTest : public ServerTest
{
protected:
    // The file has to exist before the server starts with the path that options() hands over.
    // m_dir is a member, so it is already there when this body runs.
    BackoffTest()
    {
        // Being local, the file is flushed and closed when the constructor returns.
        QFile ini(m_dir.filePath(QStringLiteral("server.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[security]\nbackoff_free_failures=2\nbackoff_free_failures_per_address=6\n"
                      "backoff_free_failures_per_name=4\nbackoff_first_delay=2\n"
                      "backoff_max_delay=4\nbackoff_log_interval=3\n");
    }

    AppServerProcess::Options options() const override
    {
        AppServerProcess::Options options;
        options.extraServeArguments = {QStringLiteral("--config"),
                                       m_dir.filePath(QStringLiteral("server.ini"))};
        return options;
    }

    HttpAnswer loginWith(const std::string &operatorCode, const std::string &password)
    {
        return client().postJson("/login", {{"operator", operatorCode}, {"password", password}});
    }

    // The message is matched only up to the number of seconds, which varies from answer to answer;
    // aRefusalSaysWhenToComeBackAndThatIsLongEnough checks the number itself.
    static void expectBackoff(const HttpAnswer &answer)
    {
        EXPECT_EQ(answer.status, 429) << describe(answer).toStdString();
        EXPECT_EQ(answer.body["error"].value("code", ""), "backoff");
        EXPECT_NE(answer.body["error"].value("message", "").find("tente de novo em"),
                  std::string::npos)
            << describe(answer).toStdString();
    }

    // The right password, retried until the wait it was told is over (at most 15 s).
    template<class Attempt>
    int succeedsAfterTheWait(Attempt attempt)
    {
        // There is at least one attempt, then one every 500 ms. If the wait outlasts the deadline
        // the last 429 is returned, so the caller's comparison with 200 fails instead of the loop
        // running on.
        const auto until = std::chrono::steady_clock::now() + 15s;
        HttpAnswer answer = attempt();
        while (answer.status == 429 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(500ms);
            answer = attempt();
        }
        return answer.status;
    }

    // One request on a connection of its own from the source address given.
    RawHttpClient::Answer postFrom(const std::string &source, const std::string &path,
                                   const json &body)
    {
        RawHttpClient raw;
        if (!raw.connect(server().port(), source)) {
            ADD_FAILURE() << "no connection from " << source;
            return {};
        }
        raw.send(RawHttpClient::post(path, body.dump()));
        return raw.read(30s);
    }
    RawHttpClient::Answer loginFrom(const std::string &source, const std::string &operatorCode,
                                    const std::string &password, const std::string &device = {})
    {
        json body {{"operator", operatorCode}, {"password", password}};
        // Without a token the field is left out altogether, as from a desktop that has not logged
        // in before.
        if (!device.empty())
            body["device"] = device;
        return postFrom(source, "/login", body);
    }
    static json bodyOf(const RawHttpClient::Answer &answer)
    {
        // With exceptions switched off, text that is not JSON gives a discarded value here instead
        // of throwing.
        return json::parse(answer.body, nullptr, false);
    }
    // The session of a login from the source address given.
    std::string sessionFrom(const std::string &source, const std::string &operatorCode)
    {
        const RawHttpClient::Answer answer =
            loginFrom(source, operatorCode, server().demoPassword().toStdString());
        // The body goes into the failure message because the session read next would otherwise be
        // empty without a reason shown.
        EXPECT_EQ(answer.status, 200) << answer.body;
        return bodyOf(answer).value("session", "");
    }
    RawHttpClient::Answer authorizeFrom(const std::string &source, const std::string &session,
                                        const std::string &supervisor, const std::string &password)
    {
        // Kind, code and text stay fixed, so two calls differ only in who asks, for which
        // supervisor, with what password and from where.
        return postFrom(source, "/authorize",
                        {{"session", session},
                         {"kind", 9},
                         {"code", "LIBERACAO_CARDAPIO"},
                         {"supervisor", supervisor},
                         {"password", password},
                         {"text", ""}});
    }
    int linesWith(const QString &text)
    {
        // Counts lines, not occurrences: a line that holds the text twice counts once.
        return int(server().serverLog().split(QLatin1Char('\n')).filter(text).size());
    }

private:
    QTemporaryDir m_dir;
};

// Both names get the same answers at the same points, so a caller cannot learn from the back-off
// which of them exists.
TEST_F(BackoffTest, wrongPasswordsOfOneOperatorMakeItWaitThenTheRightOneWorks)
{
    const std::string password = server().demoPassword().toStdString();
    for (const std::string name : {"PLAN", "NOBODY"}) {
        SCOPED_TRACE(name);
        // Two free failures plus the one that starts the wait: all three are checked and answered
        // 401.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(loginWith(name, "wrong-guess").status, 401);
        // Even the right password waits: the wait is the operator's, not the guess's.
        expectBackoff(loginWith(name, password));
    }
    // Another operator from the same address is not held up.
    EXPECT_EQ(loginWith("ADMIN", password).status, 200);
    // ADMIN's login above needed no wait because three failures for each of two names make six,
    // just what one address may have. A further name in that list would put the address itself
    // into a wait.
    EXPECT_EQ(succeedsAfterTheWait([&] { return loginWith("PLAN", password); }), 200);
}

// Here the address is what runs out, not a name: each supervisor gets a single wrong password.
TEST_F(BackoffTest, guessesFromOneAddressMakeItWaitWhateverTheNames)
{
    // The session is made first, because a login from this address is refused once the guesses are
    // in.
    const QString token = loginAs(QStringLiteral("ADMIN"));
    const QString password = server().demoPassword();
    // Different supervisors, so that no one name reaches its own limit.
    for (const char *name : {"SUP", "X1", "X2", "X3", "X4", "X5", "X6"})
        EXPECT_EQ(
            client().authorize(token, QString::fromLatin1(name), QStringLiteral("bad")).status,
            403);
    // Seven guesses are checked, six free and one that starts the wait, so the eighth is refused
    // although X7 was never tried before.
    expectBackoff(client().authorize(token, QStringLiteral("X7"), QStringLiteral("bad")));
    // The address's count is shared between the routes: failures on /authorize hold up /login too,
    // even with the right password.
    expectBackoff(loginWith("PLAN", password.toStdString()));

    // Another address logs in meanwhile.
    RawHttpClient other;
    // A second loopback address stands for another client; PLAN was refused a moment ago from the
    // first one.
    ASSERT_TRUE(other.connect(server().port(), "127.0.0.2"));
    ASSERT_TRUE(other.send(RawHttpClient::post(
        "/login", json {{"operator", "PLAN"}, {"password", password.toStdString()}}.dump())));
    EXPECT_EQ(other.read(30s).status, 200);

    // SUP has one failure of its own, so only the address's wait has to run out.
    EXPECT_EQ(succeedsAfterTheWait(
                  [&] { return client().authorize(token, QStringLiteral("SUP"), password); }),
              200);
}

// The wait from guessing belongs to the pair of name and source, and for authorizations also to
// the operator who asks. Otherwise anyone could lock a supervisor out by guessing.
TEST_F(BackoffTest, guessesFromOneAddressLeaveTheSupervisorInElsewhere)
{
    const std::string password = server().demoPassword().toStdString();
    // An attacker keeps SUP's wait going from one address...
    for (int i = 0; i < 6; ++i)
        EXPECT_NE(loginFrom("127.0.0.1", "SUP", "guess").status, 200);
    // The first three of the six guesses are checked and the rest refused, hence the loose
    // comparison above. The right password is refused here because the wait is running.
    EXPECT_EQ(loginFrom("127.0.0.1", "SUP", password).status, 429);
    // ...and SUP logs in from another.
    EXPECT_EQ(loginFrom("127.0.0.2", "SUP", password).status, 200);

    // An operator guessing at a supervisor holds back no other operator's authorizations, even
    // from the same address, and every refusal names who asked.
    const std::string insider = sessionFrom("127.0.0.3", "ADMIN");
    // Both sessions come from the same address, so the operator asking is the only difference
    // between the authorizations below.
    const std::string planner = sessionFrom("127.0.0.3", "PLAN");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(authorizeFrom("127.0.0.3", insider, "SUP", "guess").status, 403);
    // Three checked guesses have started the wait for this asker, so even the right password gets
    // 429.
    EXPECT_EQ(authorizeFrom("127.0.0.3", insider, "SUP", password).status, 429);
    // Same address, same supervisor, same password as the line before, but another operator asks.
    EXPECT_EQ(authorizeFrom("127.0.0.3", planner, "SUP", password).status, 200);
    // Exactly one line is expected because exactly one authorization was refused, the insider's
    // fourth.
    EXPECT_EQ(linesWith(QStringLiteral("warning: authorization by \"SUP\" asked by ADMIN from "
                                       "127.0.0.3 refused: back-off")),
              1)
        << server().serverLog().toStdString();
}

// Guesses spread over many addresses are caught by the count per name, which has four free
// failures here. A device token from an earlier login, or an address with no guess behind it,
// still gets through that wait.
TEST_F(BackoffTest, guessesSpreadOverAddressesWaitWhileAKnownDeviceLogsIn)
{
    const std::string password = server().demoPassword().toStdString();
    const RawHttpClient::Answer earlier = loginFrom("127.0.0.20", "PLAN", password);
    ASSERT_EQ(earlier.status, 200) << earlier.body;
    // The login answer carries the token in clear; the table holds only what the next check
    // computes.
    const std::string device = bodyOf(earlier).value("device", "");
    ASSERT_EQ(device.size(), 43u) << earlier.body; // 256 bits, base64url
    // Only the token's hash is stored.
    const QString stored =
        database()
            .scalar(QStringLiteral("SELECT DSTOKENHASH FROM DISPOSITIVO WHERE CDOPERADOR = 'PLAN'"))
            .toString();
    // The hash is taken over the token's text as sent, not over the decoded bytes, and stored as
    // lower-case hex.
    EXPECT_EQ(stored,
              QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromStdString(device),
                                                           QCryptographicHash::Sha256)
                                      .toHex()));

    // One guess from each of six addresses: none near its own limit.
    const std::string attackers[] = {"127.0.1.1", "127.0.1.2", "127.0.1.3",
                                     "127.0.1.4", "127.0.1.5", "127.0.1.6"};
    // A first guess from a new address is still checked, even the sixth, although the name's four
    // free failures are used up by then.
    for (const std::string &address : attackers)
        EXPECT_EQ(loginFrom(address, "PLAN", "guess").status, 401) << address;
    // Each address has one failure, below its own two free ones, so this refusal can only come
    // from the name's total of six.
    for (const std::string &address : attackers)
        EXPECT_EQ(loginFrom(address, "PLAN", "guess").status, 429) << address;

    // The operator's own device gets in, even from an address that guessed, and gets a new
    // token for next time; an address that never guessed gets in too.
    const RawHttpClient::Answer known = loginFrom("127.0.1.1", "PLAN", password, device);
    // The login must succeed before its new token is read, since the rest of the test depends on
    // that token.
    ASSERT_EQ(known.status, 200) << known.body;
    const std::string renewed = bodyOf(known).value("device", "");
    EXPECT_FALSE(renewed.empty());
    // Tokens are for one use: a login with one replaces it.
    EXPECT_NE(renewed, device);
    EXPECT_EQ(loginFrom("127.0.0.30", "PLAN", password).status, 200);
    // The old token is spent.
    EXPECT_EQ(loginFrom("127.0.1.2", "PLAN", password, device).status, 429);
    // This address was refused on the line before with the spent token, so the renewed token alone
    // makes the difference.
    EXPECT_EQ(loginFrom("127.0.1.2", "PLAN", password, renewed).status, 200);
}

// Run for both routes, because each has to clear its own failures after a success.
TEST_F(BackoffTest, theRightPasswordClearsTheFailuresOfItsRoute)
{
    const std::string password = server().demoPassword().toStdString();
    const std::string session = sessionFrom("127.0.0.1", "ADMIN");
    // Each route is wrapped in a function from password to status, so one loop can drive both. The
    // lambdas capture by reference and must not outlive password and session.
    const struct
    {
        const char *route;
        std::function<int(const std::string &)> attempt; // status for a password
    } routes[] = {
        {"login",
         [&](const std::string &p) {
             return loginFrom("127.0.0.1", "PLAN", p).status;
         }},
        {"authorize",
         [&](const std::string &p) {
             return authorizeFrom("127.0.0.1", session, "SUP", p).status;
         }},
    };
    for (const auto &route : routes) {
        SCOPED_TRACE(route.route);
        // The refusal code depends on the route, 401 for a login and 403 for an authorization, so
        // the first one is kept for the later comparisons.
        const int refused = route.attempt("guess");
        EXPECT_TRUE(refused == 401 || refused == 403) << refused;
        EXPECT_EQ(route.attempt("guess"), refused); // the free failures are used up
        EXPECT_EQ(route.attempt(password), 200);
        // If the success had not cleared the count this would be the third failure, and the right
        // password after it would get 429.
        EXPECT_EQ(route.attempt("typo"), refused);
        // One failure since the right password: no wait.
        EXPECT_EQ(route.attempt(password), 200);
    }
}

// The wait is announced twice, in the Retry-After header and in the message, and both have to
// agree with what the server then does.
TEST_F(BackoffTest, aRefusalSaysWhenToComeBackAndThatIsLongEnough)
{
    const std::string password = server().demoPassword().toStdString();
    const std::string session = sessionFrom("127.0.0.1", "ADMIN");
    const struct
    {
        const char *route;
        std::function<RawHttpClient::Answer(const std::string &)> attempt;
    } routes[] = {
        {"login",
         [&](const std::string &p) {
             return loginFrom("127.0.0.1", "PLAN", p);
         }},
        {"authorize",
         [&](const std::string &p) {
             return authorizeFrom("127.0.0.1", session, "SUP", p);
         }},
    };
    for (const auto &route : routes) {
        SCOPED_TRACE(route.route);
        // Only the number of failures matters here, so the two routes' different refusal codes are
        // not told apart.
        for (int i = 0; i < 3; ++i)
            EXPECT_NE(route.attempt("guess").status, 200);
        const RawHttpClient::Answer refused = route.attempt(password);
        ASSERT_EQ(refused.status, 429) << refused.body;
        // Checked before the lookup below, as at() throws when the header is missing. The names
        // are looked up in lower case.
        ASSERT_TRUE(refused.headers.count("retry-after")) << refused.body;
        const int seconds = std::stoi(refused.headers.at("retry-after"));
        // Zero would invite the client to come back at once.
        EXPECT_GE(seconds, 1);
        // A header of 2 must go with the text "tente de novo em 2 s".
        EXPECT_NE(bodyOf(refused)["error"]
                      .value("message", "")
                      .find("tente de novo em " + std::to_string(seconds) + " s"),
                  std::string::npos)
            << refused.body;
        // Exactly as long as announced.
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        // One attempt without retries: if the announced time had been rounded down, this request
        // would come too early and fail.
        EXPECT_EQ(route.attempt(password).status, 200);
    }
}

// When a wait ends, requests that arrive together must not all slip through before the first
// failure is counted.
TEST_F(BackoffTest, guessesAtOnceAsAWaitEndsGetOnePasswordChecked)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(loginFrom("127.0.0.1", "PLAN", "guess").status, 200);
    const RawHttpClient::Answer refused = loginFrom("127.0.0.1", "PLAN", "guess");
    ASSERT_EQ(refused.status, 429);
    std::this_thread::sleep_for(std::chrono::seconds(std::stoi(refused.headers.at("retry-after"))));

    std::vector<std::unique_ptr<RawHttpClient>> guessers;
    // All connections are opened beforehand, so that the requests reach the server as close
    // together as possible.
    for (int i = 0; i < 16; ++i) {
        guessers.push_back(std::make_unique<RawHttpClient>());
        ASSERT_TRUE(guessers.back()->connect(server().port()));
    }
    const std::string guess =
        RawHttpClient::post("/login", json {{"operator", "PLAN"}, {"password", "guess"}}.dump());
    // Everything is sent before any answer is read; reading in between would put the guesses in
    // sequence.
    for (const auto &guesser : guessers)
        ASSERT_TRUE(guesser->send(guess));
    // A status that did not occur reads as 0 from the map, so the two counts below also rule out
    // other answers: 1 + 15 makes all 16.
    std::map<int, int> statuses;
    for (const auto &guesser : guessers)
        ++statuses[guesser->read(30s).status];
    EXPECT_EQ(statuses[401], 1);
    EXPECT_EQ(statuses[429], 15);
}

// Refusals are cheap to cause, so the log takes one line at the start of an interval and a count
// later instead of a line per request.
TEST_F(BackoffTest, refusalsWhileWaitingAreLoggedOncePerIntervalWithTheirCount)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loginWith("NOBODY", "guess").status, 401);
    // All twenty have to fit into the running wait, because one arriving after it would be checked
    // and answered 401.
    for (int i = 0; i < 20; ++i)
        expectBackoff(loginWith("NOBODY", "guess"));
    const QString refused = QStringLiteral("login of \"NOBODY\" from 127.0.0.1 refused: back-off");
    // The first refusal is logged at once; the other nineteen are only counted so far.
    EXPECT_EQ(linesWith(refused), 1) << server().serverLog().toStdString();

    // Once the interval is over, the next request writes the count.
    std::this_thread::sleep_for(3500ms);
    // The ping has nothing to do with NOBODY, which shows that the count does not depend on
    // another attempt by that name. The 3.5 s slept exceed the log interval of 3 s.
    EXPECT_EQ(client().postJson("/ping", json::object()).status, 200);
    EXPECT_EQ(linesWith(refused), 2);
    // Twenty refusals less the one already logged make 19.
    EXPECT_EQ(linesWith(QStringLiteral("(refused 19 more times in ")), 1)
        << server().serverLog().toStdString();
}

} // namespace
