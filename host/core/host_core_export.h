#pragma once

#include <QtCore/qglobal.h>

// Symbols of host_core are hidden unless marked; the marked ones are its public API.
#if defined(HOST_CORE_BUILD_LIBRARY)
#define HOST_CORE_EXPORT Q_DECL_EXPORT
#else
#define HOST_CORE_EXPORT Q_DECL_IMPORT
#endif
