/*
 * Writes levelled log lines to stderr. write() drops messages below g_level, an atomic it reads
 * without a lock, and builds one line from the time, the instance prefix, the level and the
 * bounded text. g_writeMutex guards both the prefix and the output, so lines from several threads
 * do not mix.
 */
#include "appserver/Log.h"

#include "core/EchoedText.h"

#include <QDateTime>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

std::atomic<int> g_level {static_cast<int>(LogLevel::Info)};
std::mutex g_writeMutex;
QByteArray g_instancePrefix; // "[name] ", written under g_writeMutex

const char *levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "?";
}

} // namespace

namespace Log {

void setLevel(LogLevel level)
{
    g_level = static_cast<int>(level);
}

LogLevel level()
{
    return static_cast<LogLevel>(g_level.load());
}

// Case and surrounding spaces are ignored, so " Warning " matches; on false, level keeps its old
// value.
bool parseLevel(const QString &text, LogLevel &level)
{
    const QString t = text.trimmed().toLower();
    for (LogLevel candidate :
         {LogLevel::Debug, LogLevel::Info, LogLevel::Warning, LogLevel::Error}) {
        if (t == QLatin1String(levelName(candidate))) {
            level = candidate;
            return true;
        }
    }
    return false;
}

void setInstanceName(const QString &name)
{
    std::lock_guard lock(g_writeMutex);
    g_instancePrefix = name.isEmpty() ? QByteArray() : '[' + name.toUtf8() + "] ";
}

void write(LogLevel messageLevel, const QString &message)
{
    if (static_cast<int>(messageLevel) < g_level.load())
        return;
    // One message, one line, of a bounded length, whatever outside input it quotes.
    const QByteArray time =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    const QByteArray text = echoedText(message, maxMessageChars).toUtf8();
    // Taken only after the time and text are ready, which keeps the lock short. Lines can
    // therefore appear slightly out of time order between threads.
    std::lock_guard lock(g_writeMutex);
    const QByteArray line =
        time + ' ' + g_instancePrefix + levelName(messageLevel) + ": " + text + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace Log
