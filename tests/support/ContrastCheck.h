#pragma once

#include <QStringList>

class QWidget;

// Every label, button, edit, combo box and group box caption under root (root included, hidden
// pages too) whose text colour stands less than minimum against its background, in the colour
// group its state draws it with (both the active and the inactive window's when enabled), as
// "name: text #rrggbb on #rrggbb is R:1". Taken from each control's own palette and roles.
QStringList textsBelowContrast(const QWidget *root, double minimum);
