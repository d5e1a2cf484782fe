#pragma once

#include "hostapp/ShellOptions.h"

#include <QString>

class HostSettings;

// The INI file the shell reads when --config is not given.
QString defaultConfigFile();

// The modules folder when neither the file, the command line nor $MODULES_DIR names one: the
// "modules" folder beside the executable's folder.
QString defaultModulesDir();

// Loads the settings file and lays the command-line options over it. False with a message when
// the file holds a bad value or an option is refused; the settings are left as loaded then.
bool loadShellSettings(HostSettings &settings, const ShellOptions &options, QString *error);
