#pragma once

#include "host_export.h"

class QWidget;

// A box that only shows a value (disabled, so that it takes no focus) reads like text on the
// window: the normal text colour on the window's background, not the greyed look of a control
// that is switched off.
HOST_EXPORT void showReadOnly(QWidget *box);
