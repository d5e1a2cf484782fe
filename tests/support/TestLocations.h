#pragma once

#include <QString>

// Where a test program finds what the build made: the variables CTest sets (MODULES_DIR,
// APPSERVER_BIN, REPORTS_DIR), else the build tree around the program itself, so that
// build/bin/<test> also runs on its own. Valid once the application object exists.
namespace TestLocations {

// $MODULES_DIR, else <program dir>/../modules.
QString modulesDir();
// $APPSERVER_BIN, else <program dir>/appserver.
QString appServerBinary();
// $REPORTS_DIR, else the source tree's reports folder.
QString reportsDir();

// Sets each of those variables that is unset to its default, for the code that reads them.
void applyDefaults();

} // namespace TestLocations
