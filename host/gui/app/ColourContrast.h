#pragma once

#include "host_export.h"

#include <QColor>

// Contrast between two colours as the accessibility guidelines measure it: 1 (none) to 21
// (black on white); 4.5 is the least for text to read well.
HOST_EXPORT double contrastRatio(const QColor &first, const QColor &second);

// The text colour, darkened or lightened along its own hue as little as needed, that reaches
// the ratio against the background.
HOST_EXPORT QColor readableOn(const QColor &text, const QColor &background, double ratio);

// The least contrast the host's texts keep against their backgrounds.
inline constexpr double readableContrast = 4.5;
