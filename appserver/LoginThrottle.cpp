#include "appserver/LoginThrottle.h"

#include <algorithm>
#include <utility>

namespace {

// Beyond this many remembered keys the stale ones are dropped first.
constexpr std::size_t pruneAbove = 10000;
// Past the free failures the delay doubles up to its maximum long before this many more.
constexpr int keptBeyondFree = 40;

} // namespace

LoginThrottle::Admission::Admission(Admission &&other) noexcept
    : m_throttle(std::exchange(other.m_throttle, nullptr))
    , m_attempt(std::move(other.m_attempt))
    , m_wait(other.m_wait)
{ }

LoginThrottle::Admission &LoginThrottle::Admission::operator=(Admission &&other) noexcept
{
    if (this != &other) {
        finish(Abandoned);
        m_throttle = std::exchange(other.m_throttle, nullptr);
        m_attempt = std::move(other.m_attempt);
        m_wait = other.m_wait;
    }
    return *this;
}

LoginThrottle::Admission::~Admission()
{
    finish(Abandoned);
}

void LoginThrottle::Admission::succeeded()
{
    finish(Succeeded);
}

void LoginThrottle::Admission::failed()
{
    finish(Failed);
}

void LoginThrottle::Admission::finish(int outcome)
{
    if (m_throttle)
        std::exchange(m_throttle, nullptr)->finish(m_attempt, Outcome(outcome));
}

LoginThrottle::LoginThrottle(ThrottleSettings settings, std::function<Clock::time_point()> clock)
    : m_settings(settings)
    , m_clock(std::move(clock))
{ }

QString LoginThrottle::pairKey(const Attempt &attempt)
{
    return attempt.name + QLatin1Char('\n') + attempt.source;
}

void LoginThrottle::forget(Entry &entry, Clock::time_point now) const
{
    const auto window = std::chrono::seconds(m_settings.forgetSeconds);
    while (!entry.failures.empty() && now - entry.failures.front() >= window)
        entry.failures.pop_front();
}

long long LoginThrottle::waitMs(Entry &entry, int freeFailures, Clock::time_point now) const
{
    forget(entry, now);
    const int beyond = int(entry.failures.size()) - freeFailures;
    if (beyond <= 0)
        return 0;
    const long long delay =
        std::min<long long>(m_settings.maxDelaySeconds,
                            (long long)m_settings.firstDelaySeconds << std::min(beyond - 1, 30));
    const auto until = entry.failures.back() + std::chrono::seconds(delay);
    if (until <= now)
        return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
}

// Another check beside those running now only while all of them failing would still leave no
// wait; otherwise one at a time.
bool LoginThrottle::mayCheckBeside(const Entry &entry, int freeFailures)
{
    return entry.checking == 0 || int(entry.failures.size()) + entry.checking < freeFailures;
}

LoginThrottle::Admission LoginThrottle::admit(const Attempt &attempt)
{
    const Clock::time_point now = m_clock();
    std::lock_guard lock(m_mutex);
    // Refused attempts leave entries behind too.
    for (Table *table : {&m_pairs, &m_addresses, &m_names}) {
        if (table->size() > pruneAbove)
            prune(*table, now);
    }
    Entry &pair = m_pairs[pairKey(attempt)];
    long long wait = waitMs(pair, m_settings.freeFailuresPerName, now);
    bool busy = !mayCheckBeside(pair, m_settings.freeFailuresPerName);
    Entry *address = nullptr;
    if (!attempt.knownDevice) {
        address = &m_addresses[attempt.address];
        wait = std::max(wait, waitMs(*address, m_settings.freeFailuresPerAddress, now));
        busy = busy || !mayCheckBeside(*address, m_settings.freeFailuresPerAddress);
        // The name-wide wait holds back the sources that guessed at the name, not the others.
        if (!pair.failures.empty()) {
            Entry &name = m_names[attempt.name];
            wait = std::max(wait, waitMs(name, m_settings.freeFailuresNameWide, now));
        }
    }
    Admission admission;
    if (wait > 0 || busy) {
        // A check running now may end in a wait: its outcome is known within a second.
        admission.m_wait = std::max(1, int((wait + 999) / 1000));
        return admission;
    }
    ++pair.checking;
    if (address)
        ++address->checking;
    admission.m_throttle = this;
    admission.m_attempt = attempt;
    return admission;
}

void LoginThrottle::finish(const Attempt &attempt, Outcome outcome)
{
    const Clock::time_point now = m_clock();
    std::lock_guard lock(m_mutex);
    const auto record = [&](Table &table, const QString &key, int freeFailures, bool checked) {
        if (table.size() > pruneAbove)
            prune(table, now);
        Entry &entry = table[key];
        if (checked)
            entry.checking = std::max(0, entry.checking - 1);
        if (outcome != Failed)
            return;
        forget(entry, now);
        entry.failures.push_back(now);
        while (int(entry.failures.size()) > freeFailures + keptBeyondFree)
            entry.failures.pop_front();
    };
    record(m_pairs, pairKey(attempt), m_settings.freeFailuresPerName, true);
    // A known device's guesses count against the address for the others, not against the name.
    record(m_addresses, attempt.address, m_settings.freeFailuresPerAddress, !attempt.knownDevice);
    if (!attempt.knownDevice && outcome == Failed)
        record(m_names, attempt.name, m_settings.freeFailuresNameWide, false);
    if (outcome == Succeeded) {
        // The right password: this source's failures for the name are forgotten; the address's
        // and the name-wide ones fade with time, or an attacker could clear them.
        const auto found = m_pairs.find(pairKey(attempt));
        if (found != m_pairs.end() && found->second.checking == 0)
            m_pairs.erase(found);
        else if (found != m_pairs.end())
            found->second.failures.clear();
    }
}

void LoginThrottle::prune(Table &table, Clock::time_point now)
{
    for (auto entry = table.begin(); entry != table.end();) {
        forget(entry->second, now);
        if (entry->second.failures.empty() && entry->second.checking == 0)
            entry = table.erase(entry);
        else
            ++entry;
    }
}
