#pragma once

#include "host_export.h"

// Registers the real lookup and multi-select dialogs with the Qt dialog driver, once.
HOST_EXPORT void registerComponentDialogs();
