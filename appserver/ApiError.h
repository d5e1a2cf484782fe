#pragma once

#include <QString>

#include <stdexcept>

// A request the server does not take: answered with {"ok": false, "error": {code, message}} and
// the HTTP status; nothing has been changed.
class ApiError : public std::runtime_error
{
public:
    ApiError(int httpStatus, const QString &code, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_httpStatus(httpStatus)
        , m_code(code)
        , m_message(message)
    { }

    int httpStatus() const { return m_httpStatus; }
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }

private:
    int m_httpStatus;
    QString m_code;
    QString m_message;
};
