#pragma once

#include "host_export.h"

// Screen cursor values of the host's callers.
constexpr int crDefault = 0;
constexpr int crArrow = -2;
constexpr int crCross = -3;
constexpr int crIBeam = -4;
constexpr int crHourGlass = -11;
constexpr int crSQLWait = -17;
constexpr int crNo = -18;
constexpr int crAppStart = -19;
constexpr int crHandPoint = -21;

// Sets the cursor of the whole application. At most one override cursor of ours is on Qt's stack:
// a new value replaces it, crDefault removes it, so calls need not be paired.
HOST_EXPORT void setScreenCursor(int cursor);
HOST_EXPORT int screenCursor();
