#pragma once

#include <QString>

// A further screen a module offers besides its IniProc: the exported function that opens it and
// the menu text.
struct ModuleEntry
{
    QString function;
    QString caption;
};
