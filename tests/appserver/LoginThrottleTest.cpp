// The back-off's rules on a clock the test moves: where a name waits and where it does not,
// which failures still count, and how many passwords are checked at once.

#include "appserver/LoginThrottle.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace {

class LoginThrottleTest : public ::testing::Test
{
protected:
    LoginThrottle &throttle(ThrottleSettings settings)
    {
        m_throttle.emplace(settings, [this] { return m_now; });
        return *m_throttle;
    }
    void advance(std::chrono::milliseconds by) { m_now += by; }

    static LoginThrottle::Attempt from(const char *address, const char *name = "login of SUP")
    {
        return {QString::fromLatin1(name), QString::fromLatin1(address),
                QString::fromLatin1(address), false};
    }
    static LoginThrottle::Attempt fromDevice(const char *address, const char *name = "login of SUP")
    {
        return {QString::fromLatin1(name), QStringLiteral("device 1"), QString::fromLatin1(address),
                true};
    }

    // One wrong password; false when it was not even checked.
    bool fail(LoginThrottle &throttle, const LoginThrottle::Attempt &attempt)
    {
        LoginThrottle::Admission admission = throttle.admit(attempt);
        if (admission.waitSeconds() > 0)
            return false;
        admission.failed();
        return true;
    }

    static ThrottleSettings settings(int perName, int perAddress, int nameWide)
    {
        ThrottleSettings s;
        s.freeFailuresPerName = perName;
        s.freeFailuresPerAddress = perAddress;
        s.freeFailuresNameWide = nameWide;
        s.firstDelaySeconds = 2;
        s.maxDelaySeconds = 30;
        s.forgetSeconds = 900;
        return s;
    }

private:
    LoginThrottle::Clock::time_point m_now = LoginThrottle::Clock::now();
    std::optional<LoginThrottle> m_throttle;
};

TEST_F(LoginThrottleTest, guessesFromOneAddressDoNotHoldTheNameBackElsewhere)
{
    LoginThrottle &t = throttle(settings(5, 20, 1000));
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(fail(t, from("10.0.0.66")));
    EXPECT_GT(t.admit(from("10.0.0.66")).waitSeconds(), 0);
    // The real supervisor elsewhere, and the attacker's address at another name.
    EXPECT_EQ(t.admit(from("10.0.0.1")).waitSeconds(), 0);
    EXPECT_EQ(t.admit(from("10.0.0.66", "login of PLAN")).waitSeconds(), 0);
}

TEST_F(LoginThrottleTest, guessesSpreadOverAddressesHoldBackOnlyTheAddressesThatGuessed)
{
    LoginThrottle &t = throttle(settings(5, 20, 4));
    const char *attackers[] = {"10.0.1.1", "10.0.1.2", "10.0.1.3", "10.0.1.4", "10.0.1.5"};
    for (const char *address : attackers)
        ASSERT_TRUE(fail(t, from(address)));
    // Each has failed once only, far from its own limit, and yet waits now.
    for (const char *address : attackers) {
        SCOPED_TRACE(address);
        EXPECT_GT(t.admit(from(address)).waitSeconds(), 0);
    }
    // Not an address that has not guessed, nor a known device, even at a guessing address.
    EXPECT_EQ(t.admit(from("10.0.0.1")).waitSeconds(), 0);
    EXPECT_EQ(t.admit(fromDevice("10.0.1.1")).waitSeconds(), 0);
}

TEST_F(LoginThrottleTest, aKnownDeviceIsNotHeldBackByTheAddressLimit)
{
    LoginThrottle &t = throttle(settings(5, 3, 1000));
    for (const char *name : {"login of A", "login of B", "login of C", "login of D"})
        ASSERT_TRUE(fail(t, from("10.0.0.9", name)));
    EXPECT_GT(t.admit(from("10.0.0.9")).waitSeconds(), 0);
    EXPECT_EQ(t.admit(fromDevice("10.0.0.9")).waitSeconds(), 0);
    // A known device's own guesses still wait.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(fail(t, fromDevice("10.0.0.9")));
    EXPECT_GT(t.admit(fromDevice("10.0.0.9")).waitSeconds(), 0);
}

TEST_F(LoginThrottleTest, theRightPasswordForgetsThatSourcesFailures)
{
    LoginThrottle &t = throttle(settings(2, 20, 1000));
    ASSERT_TRUE(fail(t, from("10.0.0.1")));
    ASSERT_TRUE(fail(t, from("10.0.0.1")));
    t.admit(from("10.0.0.1")).succeeded();
    ASSERT_TRUE(fail(t, from("10.0.0.1")));
    EXPECT_EQ(t.admit(from("10.0.0.1")).waitSeconds(), 0);
}

TEST_F(LoginThrottleTest, onlyFailuresInsideTheWindowCount)
{
    ThrottleSettings s = settings(5, 20, 1000);
    s.forgetSeconds = 2;
    LoginThrottle &t = throttle(s);
    // Eight failures a second apart: never more than two in any two seconds.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.admit(from("10.0.0.1")).waitSeconds(), 0);
        ASSERT_TRUE(fail(t, from("10.0.0.1")));
        advance(1s);
    }
}

TEST_F(LoginThrottleTest, theWaitIsRoundedUpAndEndsWhenItSays)
{
    LoginThrottle &t = throttle(settings(2, 20, 1000));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(fail(t, from("10.0.0.1")));
    advance(300ms);
    const int wait = t.admit(from("10.0.0.1")).waitSeconds();
    EXPECT_EQ(wait, 2); // 1.7 s left
    advance(1699ms);
    EXPECT_EQ(t.admit(from("10.0.0.1")).waitSeconds(), 1);
    advance(1ms);
    EXPECT_EQ(t.admit(from("10.0.0.1")).waitSeconds(), 0);
}

TEST_F(LoginThrottleTest, oneCheckAtATimeWhileAWaitMayFollow)
{
    LoginThrottle &t = throttle(settings(2, 20, 1000));
    // While the free failures last, checks run side by side as long as all of them failing
    // would still leave no wait.
    {
        LoginThrottle::Admission first = t.admit(from("10.0.0.1"));
        LoginThrottle::Admission second = t.admit(from("10.0.0.1"));
        EXPECT_EQ(first.waitSeconds(), 0);
        EXPECT_EQ(second.waitSeconds(), 0);
        EXPECT_GT(t.admit(from("10.0.0.1")).waitSeconds(), 0);
        first.failed();
        second.failed();
    }
    // At the end of a wait, sixteen guesses at once: one is checked.
    ASSERT_TRUE(fail(t, from("10.0.0.1")));
    advance(3s);
    std::vector<LoginThrottle::Admission> guesses;
    for (int i = 0; i < 16; ++i)
        guesses.push_back(t.admit(from("10.0.0.1")));
    int checked = 0;
    for (const LoginThrottle::Admission &guess : guesses)
        checked += guess.waitSeconds() == 0 ? 1 : 0;
    EXPECT_EQ(checked, 1);
    // The database failing on that one loses the reservation, not the next check.
    guesses.clear();
    EXPECT_EQ(t.admit(from("10.0.0.1")).waitSeconds(), 0);
}

} // namespace
