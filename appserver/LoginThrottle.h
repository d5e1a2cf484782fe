#pragma once

#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

struct ThrottleSettings
{
    int freeFailuresPerName = 5; // of one name from one address (or known device) before waits
    int freeFailuresPerAddress = 20; // of one client address, whatever names it tries
    // Of one name from addresses that are not its known devices, all together: past this, every
    // such address that has failed for the name waits, however few its own failures.
    int freeFailuresNameWide = 20;
    int firstDelaySeconds = 1; // doubles with each further failure
    int maxDelaySeconds = 30; // so the real operator is never locked out for long
    int forgetSeconds = 900; // failures older than this no longer count
    int refusalLogSeconds = 60; // the refusals while waiting are logged once per this, counted
};

// Back-off against password guessing on /login and /authorize. A name (an operator or a
// supervisor, whether it exists or not, so the answer tells nothing about it) waits only where it
// failed: per name and source (the client's address, or a device that logged in as that operator
// before), per address, and name-wide for guesses spread over many addresses. So the right
// password from an address that has not failed for the name, or from a known device, is never
// held up by someone else's guesses. At most one password per name and source is checked while
// a wait may follow. Kept in this process: each instance behind a balancer counts its own.
class LoginThrottle
{
public:
    using Clock = std::chrono::steady_clock;

    struct Attempt
    {
        QString name; // what is guessed at, e.g. the operator of a login
        QString source; // who guesses: the address, or the known device and so on
        QString address;
        bool knownDevice = false;
    };

    // A password check that may run now; whatever becomes of it must be told (the destructor
    // tells "abandoned" when nothing was, e.g. the database failed).
    class Admission
    {
    public:
        Admission() = default;
        Admission(Admission &&other) noexcept;
        Admission &operator=(Admission &&other) noexcept;
        Admission(const Admission &) = delete;
        Admission &operator=(const Admission &) = delete;
        ~Admission();

        // 0 when the password may be checked; otherwise the seconds to wait, rounded up.
        int waitSeconds() const { return m_wait; }
        void succeeded();
        void failed();

    private:
        friend class LoginThrottle;
        void finish(int outcome);

        LoginThrottle *m_throttle = nullptr;
        Attempt m_attempt;
        int m_wait = 0;
    };

    explicit LoginThrottle(ThrottleSettings settings,
                           std::function<Clock::time_point()> clock = &Clock::now);

    // Checks and reserves at once, so that parallel guesses cannot slip past a wait.
    Admission admit(const Attempt &attempt);

private:
    struct Entry
    {
        std::deque<Clock::time_point> failures; // inside the window, oldest first
        int checking = 0; // passwords being checked now
    };
    using Table = std::map<QString, Entry>;
    enum Outcome { Succeeded, Failed, Abandoned };

    static QString pairKey(const Attempt &attempt);
    void forget(Entry &entry, Clock::time_point now) const;
    // The wait of an entry, in milliseconds; 0 when none.
    long long waitMs(Entry &entry, int freeFailures, Clock::time_point now) const;
    static bool mayCheckBeside(const Entry &entry, int freeFailures);
    void finish(const Attempt &attempt, Outcome outcome);
    void prune(Table &table, Clock::time_point now);

    const ThrottleSettings m_settings;
    const std::function<Clock::time_point()> m_clock;
    std::mutex m_mutex;
    Table m_pairs;
    Table m_addresses;
    Table m_names;
};
