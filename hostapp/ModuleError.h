#pragma once

#include <QString>

#include <stdexcept>

// A module file that cannot be used: the message names the file and says why.
class ModuleError : public std::runtime_error
{
public:
    explicit ModuleError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    { }
    QString message() const { return m_message; }

private:
    QString m_message;
};
