#pragma once

#include "host_export.h"

#include <QString>

// The device tokens the application server gave this workstation at each operator's last
// successful login, sent with that operator's next login so that guesses at the operator from
// elsewhere do not hold the login back. Kept in a file of the user's own (mode 0600), one token
// per operator; the server stores only their hashes.
namespace LoginDevices {

// Empty when the file or the operator has none.
HOST_EXPORT QString token(const QString &file, const QString &operatorCode);
// Replaces the operator's token; false (with the reason) when the file cannot be written.
HOST_EXPORT bool store(const QString &file, const QString &operatorCode, const QString &token,
                       QString *error = nullptr);

} // namespace LoginDevices
