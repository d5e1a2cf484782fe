#pragma once

#include "host_export.h"

#include <QString>

class QMessageBox;
class QWidget;

// The width a window needs for a window manager to show its whole title: the title in a bold
// title-bar font, with room for the icon and the window's buttons on the bar.
HOST_EXPORT int widthShowingTitle(const QWidget *window, const QString &title);

// Widens a message box, which sizes itself to its text alone, to show its whole title.
HOST_EXPORT void keepTitleVisible(QMessageBox &box);
