#pragma once

#include "pkg_cdp31400_export.h"

// The module's export macro (generated for PKG_CDP31400); the host resolves the entry points
// and globals by their plain names.
#define MODULE_EXPORT PKG_CDP31400_EXPORT
#define MODULE_C_EXPORT extern "C" MODULE_EXPORT
