#pragma once

// Export macro of the PKG_CDP31400 shared library. Its units (the package, the release screen and
// the report) are compiled with PKG_CDP31400_BUILD_LIBRARY; everything not marked stays hidden.
// On ELF the import side needs the same default visibility, so both expand alike there.
#if defined(_WIN32)
#if defined(PKG_CDP31400_BUILD_LIBRARY)
#define MODULE_EXPORT __declspec(dllexport)
#else
#define MODULE_EXPORT __declspec(dllimport)
#endif
#else
#define MODULE_EXPORT __attribute__((visibility("default")))
#endif

// The host resolves the entry points and globals by their plain names.
#define MODULE_C_EXPORT extern "C" MODULE_EXPORT
