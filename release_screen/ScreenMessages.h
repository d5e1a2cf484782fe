#pragma once

#include <QStringList>

// The release screen's message catalogue: "KEY|text" lines, in catalogue order.
QStringList releaseScreenMessages();
