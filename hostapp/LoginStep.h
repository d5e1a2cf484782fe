#pragma once

#include <QString>

class HostSettings;

// The login of the shell. For now the operator comes from the settings; the login dialog that
// checks the password against the application server takes this place later, with the same
// result: the login context is set, or the reason it could not be is returned.
bool LoginStep(const HostSettings &settings, QString *error);
