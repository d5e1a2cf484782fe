#pragma once

#include <QString>

// What every way of setting a password (operator add, passwd, the demo's operators) accepts:
// at least eight characters counted as code points, none of a list of common passwords, not the
// operator's code nor one repeated character.
namespace PasswordRules {

inline constexpr int minimumLength = 8;

// Empty when the password may be used; otherwise the reason, in the operator's language. The
// text never quotes the password.
QString problem(const QString &password, const QString &operatorCode);

// The shipped list of common passwords, compared without regard to case.
bool isCommon(const QString &password);

} // namespace PasswordRules
