#pragma once

#include <QString>

class HostSettings;

// How the shell gets the operator's password: asked in the login dialog, or read from a file
// (for unattended runs such as the demo, so that it never appears on a command line).
struct LoginCredentials
{
    QString passwordFile;
};

// The login of the shell: the operator and password are checked by the application server, and
// on success the login context is set from the settings with the session the server gave. A
// refused password is shown in the login dialog, which stays open with the operator for another
// password, up to a few attempts; cancelling or running out of attempts returns false with the
// reason, and the login context is left without an operator.
bool LoginStep(const HostSettings &settings, const LoginCredentials &credentials, QString *error);

// How many refused passwords the login dialog takes before the shell gives up.
constexpr int loginAttempts = 3;
