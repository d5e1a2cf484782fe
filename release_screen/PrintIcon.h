#pragma once

#include <QIcon>

// The print button's glyph: the desktop theme's printer when there is one, else a small drawn
// printer, so the 40-pixel button never shows a clipped word.
QIcon printIcon();
