#pragma once

#include "host_export.h"

class QWidget;

// A screen's form file holds its own controls in holders named after the base part they belong
// to, at their places inside that part. Moves the holder's children into the part, keeping their
// places, and deletes the holder.
HOST_EXPORT void moveIntoPart(QWidget *holder, QWidget *part);
