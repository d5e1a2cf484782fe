/*
 * Thins out repeated warnings by key: the first is logged at once, later ones are only counted,
 * and a sweep writes the count when the interval is over. Every refusal sweeps first, and the
 * destructor flushes what is left. The map is touched only under the mutex.
 */
#include "appserver/RefusalLog.h"

#include "appserver/Log.h"

namespace {

// Past this many kinds at once the counts are written early rather than kept.
constexpr std::size_t maxPending = 10000;

} // namespace

RefusalLog::RefusalLog(int intervalSeconds, std::function<Clock::time_point()> clock)
    : m_interval(intervalSeconds)
    , m_clock(std::move(clock))
{ }

RefusalLog::~RefusalLog()
{
    std::lock_guard lock(m_mutex);
    sweepLocked(m_clock(), true);
}

void RefusalLog::refused(const QString &key, const QString &line)
{
    const Clock::time_point now = m_clock();
    std::lock_guard lock(m_mutex);
    sweepLocked(now, m_pending.size() >= maxPending);
    // The sweep has already dealt with expired entries, so a key found here is inside its
    // interval. The newest line replaces the older one and will carry the count.
    const auto found = m_pending.find(key);
    if (found != m_pending.end()) {
        found->second.line = line;
        ++found->second.count;
        return;
    }
    Log::warning(line);
    m_pending.emplace(key, Pending {line, now, 0});
}

void RefusalLog::sweep()
{
    const Clock::time_point now = m_clock();
    std::lock_guard lock(m_mutex);
    sweepLocked(now, false);
}

void RefusalLog::sweepLocked(Clock::time_point now, bool all)
{
    for (auto pending = m_pending.begin(); pending != m_pending.end();) {
        Pending &entry = pending->second;
        if (!all && now - entry.since < m_interval) {
            ++pending;
            continue;
        }
        // Nothing was held back, so the key is forgotten and its next refusal is logged at once.
        if (entry.count == 0) {
            pending = m_pending.erase(pending);
            continue;
        }
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(now - entry.since).count();
        // With a 60 s interval and refusals at 0, 10 and 20 s, a sweep at 60 s reports 2 more
        // times in 60 s.
        Log::warning(QStringLiteral("%1 (refused %2 more times in %3 s)")
                         .arg(entry.line)
                         .arg(entry.count)
                         .arg(seconds));
        if (all) {
            pending = m_pending.erase(pending);
            continue;
        }
        // A new interval: its first refusal is counted, not written at once.
        entry.since = now;
        entry.count = 0;
        ++pending;
    }
}
