#pragma once

#include <QString>

#include <stdexcept>

// A method declining a well-formed call (bad value, missing right, missing authorization). The
// call answers with the result [code, message, null]; the method's transaction is rolled back.
class MethodRefusal : public std::runtime_error
{
public:
    enum Code {
        InvalidValue = 1,
        NotPermitted = 2,
        AuthorizationRequired = 3,
        NotFound = 4,
        CheckRequired = 5,
    };

    MethodRefusal(Code code, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_code(code)
        , m_message(message)
    { }

    int code() const { return m_code; }
    const QString &message() const { return m_message; }

private:
    int m_code;
    QString m_message;
};
