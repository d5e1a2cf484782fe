#include "appserver/LoginThrottle.h"

#include <algorithm>

namespace {

// Beyond this many remembered names or addresses the stale ones are dropped first.
constexpr std::size_t pruneAbove = 10000;

} // namespace

LoginThrottle::LoginThrottle(ThrottleSettings settings)
    : m_settings(settings)
{ }

int LoginThrottle::secondsUntil(const Table &table, const QString &key, Clock::time_point now)
{
    const auto found = table.find(key);
    if (found == table.end() || found->second.blockedUntil <= now)
        return 0;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(found->second.blockedUntil - now);
    return int((left.count() + 999) / 1000);
}

int LoginThrottle::waitSeconds(const QString &name, const QString &address) const
{
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(m_mutex);
    return std::max(secondsUntil(m_names, name, now), secondsUntil(m_addresses, address, now));
}

void LoginThrottle::fail(Table &table, const QString &key, int freeFailures, Clock::time_point now)
{
    if (table.size() > pruneAbove)
        prune(table, now);
    Entry &entry = table[key];
    if (now - entry.last > std::chrono::seconds(m_settings.forgetSeconds))
        entry.failures = 0;
    entry.last = now;
    ++entry.failures;
    const int beyond = entry.failures - freeFailures;
    if (beyond <= 0)
        return;
    const long long delay =
        std::min<long long>(m_settings.maxDelaySeconds,
                            (long long)m_settings.firstDelaySeconds << std::min(beyond - 1, 30));
    entry.blockedUntil = now + std::chrono::seconds(delay);
}

void LoginThrottle::prune(Table &table, Clock::time_point now)
{
    const auto forget = std::chrono::seconds(m_settings.forgetSeconds);
    for (auto entry = table.begin(); entry != table.end();) {
        if (now - entry->second.last > forget && entry->second.blockedUntil <= now)
            entry = table.erase(entry);
        else
            ++entry;
    }
}

void LoginThrottle::recordFailure(const QString &name, const QString &address)
{
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(m_mutex);
    fail(m_names, name, m_settings.freeFailuresPerName, now);
    fail(m_addresses, address, m_settings.freeFailuresPerAddress, now);
}

void LoginThrottle::recordSuccess(const QString &name)
{
    std::lock_guard lock(m_mutex);
    m_names.erase(name);
}
