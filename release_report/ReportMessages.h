#pragma once

#include <QStringList>

// The report screen's message catalogue: "KEY|text" lines, in catalogue order.
QStringList reportScreenMessages();
