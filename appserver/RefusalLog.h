#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>

// Refusals that clients repeat (a guesser polling a name through its wait) go to the log as one
// line per kind and interval with their count, so polling cannot flood the log: the first at
// once, then the count of the others when the interval is over.
class RefusalLog
{
public:
    using Clock = std::chrono::steady_clock;

    explicit RefusalLog(int intervalSeconds,
                        std::function<Clock::time_point()> clock = &Clock::now);
    // The counts not written yet.
    ~RefusalLog();
    RefusalLog(const RefusalLog &) = delete;
    RefusalLog &operator=(const RefusalLog &) = delete;

    // key: what was refused and to whom (refusals of one key are counted together); line: the
    // warning that describes it.
    void refused(const QString &key, const QString &line);
    // Writes the counts of the intervals that are over.
    void sweep();

private:
    struct Pending
    {
        QString line;
        Clock::time_point since;
        int count = 0;
    };

    void sweepLocked(Clock::time_point now, bool all);

    const std::chrono::seconds m_interval;
    const std::function<Clock::time_point()> m_clock;
    std::mutex m_mutex;
    std::map<QString, Pending> m_pending;
};
