/*
 * Measures contrast from the relative luminance of two colours and shifts a text colour until it
 * contrasts enough. Alpha plays no part in the measure.
 */
#include "app/ColourContrast.h"

#include <algorithm>
#include <cmath>

namespace {

double channel(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF())
        + 0.0722 * channel(rgb.blueF());
}

} // namespace

double contrastRatio(const QColor &first, const QColor &second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    // The lighter colour goes on top, so the order of the arguments does not matter; the 0.05
    // keeps black from dividing by zero.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readableOn(const QColor &text, const QColor &background, double ratio)
{
    if (contrastRatio(text, background) >= ratio)
        return text;
    // Towards black on a light background, towards white on a dark one.
    const bool darken = luminance(background) > 0.18;
    // Near luminance 0.18 both ends do about equally well: black gives 0.23 / 0.05 = 4.6, white
    // 1.05 / 0.23 = 4.57.
    const QColor end = darken ? QColor(Qt::black) : QColor(Qt::white);
    const QColor from = text.toRgb();
    for (int step = 1; step <= 100; ++step) {
        const double t = step / 100.0;
        const QColor mixed = QColor::fromRgbF(
            float(from.redF() + (end.redF() - from.redF()) * t),
            float(from.greenF() + (end.greenF() - from.greenF()) * t),
            float(from.blueF() + (end.blueF() - from.blueF()) * t), float(from.alphaF()));
        if (contrastRatio(mixed, background) >= ratio)
            return mixed;
    }
    // Reached when even the far end misses the ratio; it is the best available.
    return end;
}
