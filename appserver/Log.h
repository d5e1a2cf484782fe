#pragma once

#include <QString>

// Levelled logging to stderr. Callers never pass passwords, tokens or their hashes.
enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

namespace Log {

// Longer messages are cut; control characters are always written as escapes.
inline constexpr qsizetype maxMessageChars = 2000;

void setLevel(LogLevel level);
LogLevel level();
// "debug", "info", "warning" or "error"; false for anything else.
bool parseLevel(const QString &text, LogLevel &level);

// The name of this instance among several on one host ("" for none): every line carries it.
// Set before any other thread logs.
void setInstanceName(const QString &name);

void write(LogLevel level, const QString &message);
inline void debug(const QString &message)
{
    write(LogLevel::Debug, message);
}
inline void info(const QString &message)
{
    write(LogLevel::Info, message);
}
inline void warning(const QString &message)
{
    write(LogLevel::Warning, message);
}
inline void error(const QString &message)
{
    write(LogLevel::Error, message);
}

} // namespace Log
