#pragma once

#include "host_export.h"

#include <QString>

class QWidget;

// The busy animation: a small frameless overlay centred over the screen, with a spinner that turns
// and the text. It keeps turning while the UI thread waits in a local event loop that excludes user
// input (timers and painting still run there). A new call replaces the running one. With no
// screen, the overlay stands over the active window; when a modal window other than the
// screen's own is active, it stands over that window, where the user acts.
HOST_EXPORT void ActiveShowAvi(QWidget *screen, int kind, const QString &text);
// Stops it, from anywhere; nothing happens when none runs, so calling it twice is harmless.
HOST_EXPORT void DeactiveShowAvi();

HOST_EXPORT bool busyIndicatorActive();
HOST_EXPORT QString busyIndicatorText();
// The overlay widget while active (for tests: visibility, position), else nullptr.
HOST_EXPORT QWidget *busyIndicatorWidget();
// How many animation steps the spinner has made since it started.
HOST_EXPORT int busyIndicatorFrames();
