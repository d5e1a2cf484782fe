#pragma once

// The unit table a module hands to its host: every unit to initialize, in dependency order, with
// its initialization and finalization routines (either may be null).
struct PackageUnitEntry
{
    const char *name;
    void (*initialization)();
    void (*finalization)();
};

struct PackageInfoTable
{
    int unitCount;
    const PackageUnitEntry *units;
};
