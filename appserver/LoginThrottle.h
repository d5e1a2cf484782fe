#pragma once

#include <QString>

#include <chrono>
#include <map>
#include <mutex>

struct ThrottleSettings
{
    int freeFailuresPerName = 5; // failures of one operator before the waits start
    int freeFailuresPerAddress = 20; // of one client address, whatever operators it tries
    int firstDelaySeconds = 1; // doubles with each further failure
    int maxDelaySeconds = 30; // so the real operator is never locked out for long
    int forgetSeconds = 900; // failures older than this no longer count
};

// Back-off against password guessing on /login and /authorize, per name (an operator or a
// supervisor, whether it exists or not, so the answer tells nothing about it) and per client
// address. Kept in this process: each instance behind a balancer counts its own.
class LoginThrottle
{
public:
    using Clock = std::chrono::steady_clock;

    explicit LoginThrottle(ThrottleSettings settings);

    // Seconds before the name may be tried again from the address; 0: now.
    int waitSeconds(const QString &name, const QString &address) const;
    void recordFailure(const QString &name, const QString &address);
    // The right password: the name's failures are forgotten (the address's fade with time).
    void recordSuccess(const QString &name);

private:
    struct Entry
    {
        int failures = 0;
        Clock::time_point last;
        Clock::time_point blockedUntil;
    };
    using Table = std::map<QString, Entry>;

    void fail(Table &table, const QString &key, int freeFailures, Clock::time_point now);
    void prune(Table &table, Clock::time_point now);
    static int secondsUntil(const Table &table, const QString &key, Clock::time_point now);

    const ThrottleSettings m_settings;
    mutable std::mutex m_mutex;
    Table m_names;
    Table m_addresses;
};
