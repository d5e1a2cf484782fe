#pragma once

#include <QStringList>

// The history screen's message catalogue, "KEY|text" lines.
QStringList historyScreenMessages();
