#pragma once

#include "module/PackageInfo.h"
#include "module/module_export.h"

// The host's entry into the module: opens the release screen. Whatever the opening raises passes
// on to the host unchanged.
MODULE_C_EXPORT void IniProc();

// Package load and unload. Initialize runs the units' initializations in dependency order (each
// once per load, by its count); Finalize closes what the module still has open, so that no screen
// of it outlives the library, then runs the finalizations in reverse order.
MODULE_C_EXPORT void Initialize();
MODULE_C_EXPORT void Finalize();

// The units of the package with their initialization and finalization routines.
MODULE_C_EXPORT const PackageInfoTable *GetPackageInfoTable();

// What the package is, for the host's menus (UTF-8).
MODULE_C_EXPORT const char *GetPackageDescription();

// The module's further screens for the host's menus, one "function|caption" line each (UTF-8).
MODULE_C_EXPORT const char *GetPackageEntries();

// The package unit has no initialization code; its routines only keep the unit's count.
MODULE_C_EXPORT void Pkg_cdp31400_Initialization();
MODULE_C_EXPORT void Pkg_cdp31400_Finalization();
