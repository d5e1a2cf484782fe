// Repeated refusals reach the log once per kind and interval, with their count.

#include "appserver/Log.h"
#include "appserver/RefusalLog.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// What the log writes to stderr while the test runs.
class CapturedStderr
{
public:
    // Swaps the descriptor and not the stream, so that stdio and direct writes to stderr both land
    // in the temporary file. The flush keeps text buffered earlier out of it.
    CapturedStderr()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        m_file = std::tmpfile();
        ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~CapturedStderr()
    {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        std::fclose(m_file);
    }
    QStringList lines()
    {
        std::fflush(stderr);
        // Reading restarts at the beginning, so the result holds what was captured since
        // construction; the test skips lines it has seen, as with mid(2).
        std::rewind(m_file);
        QByteArray all;
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
            all.append(buffer, qsizetype(n));
        // The duplicated stderr descriptor shares this file offset, so it is left at the end,
        // where later log lines are appended.
        std::fseek(m_file, 0, SEEK_END);
        return QString::fromUtf8(all).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    int m_saved = -1;
    std::FILE *m_file = nullptr;
};

TEST(RefusalLogTest, countsRepeatedRefusalsPerKindAndInterval)
{
    CapturedStderr captured;
    auto now = std::chrono::steady_clock::now();
    {
        RefusalLog log(60, [&] { return now; });
        for (int i = 0; i < 50; ++i) {
            log.refused(QStringLiteral("PLAN\n10.0.0.1"), QStringLiteral("PLAN from 10.0.0.1"));
            log.refused(QStringLiteral("SUP\n10.0.0.2"), QStringLiteral("SUP from 10.0.0.2"));
            now += 100ms;
        }
        const QStringList first = captured.lines();
        ASSERT_EQ(first.size(), 2) << first.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(first[0].endsWith(QStringLiteral("warning: PLAN from 10.0.0.1")));
        EXPECT_TRUE(first[1].endsWith(QStringLiteral("warning: SUP from 10.0.0.2")));

        now += 60s;
        log.sweep();
        const QStringList counted = captured.lines().mid(2);
        ASSERT_EQ(counted.size(), 2) << counted.join(QLatin1Char('\n')).toStdString();
        // Of 50 refusals the first was written at once, which leaves 49. The loop moved the clock
        // by 50 times 100 ms, 5 s, and the jump added 60 s.
        EXPECT_TRUE(counted[0].contains(QStringLiteral("PLAN from 10.0.0.1 (refused 49 more "
                                                       "times in 65 s)")))
            << counted[0].toStdString();

        // A quiet interval, then a refusal is written at once again.
        now += 61s;
        log.sweep();
        log.refused(QStringLiteral("PLAN\n10.0.0.1"), QStringLiteral("PLAN from 10.0.0.1"));
        log.refused(QStringLiteral("PLAN\n10.0.0.1"), QStringLiteral("PLAN from 10.0.0.1"));
        // Two first lines, two counted lines and the new refusal make five; its repetition is held
        // back until the log is destroyed at the end of this block.
        EXPECT_EQ(captured.lines().size(), 5);
    }
    // What was still counted is written at the end.
    const QStringList last = captured.lines();
    ASSERT_EQ(last.size(), 6);
    EXPECT_TRUE(last[5].contains(QStringLiteral("(refused 1 more times in 0 s)")))
        << last[5].toStdString();
}

} // namespace
