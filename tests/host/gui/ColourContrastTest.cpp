/*
 * Checks the contrast calculation, the adjustment of a text colour to its background and the
 * palette that HostStyle derives from them. contrastRatio is tested against known values first,
 * since the later tests use it as their measure. readableContrast is the common lower limit, for
 * single colours as well as for the disabled texts of the style and of the running application.
 */
#include "GuiTestFixture.h"

#include "app/ColourContrast.h"
#include "app/HostStyle.h"

#include <QApplication>

namespace {

TEST(ColourContrast, MeasuresAsTheGuidelinesDo)
{
    struct Case
    {
        QColor first;
        QColor second;
        double ratio;
    };
    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance: white on black gives
    // 1.05 / 0.05 = 21, and equal colours give 1. The first two rows swap their colours to show
    // that the order does not matter.
    const Case cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::black, 21.0},
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
        {QColor(0xbe, 0xbe, 0xbe), QColor(0xef, 0xef, 0xef), 1.62},
        {QColor(0x12, 0x34, 0x56), QColor(0x12, 0x34, 0x56), 1.0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(contrastRatio(c.first, c.second), c.ratio, 0.01)
            << c.first.name().toStdString() << " on " << c.second.name().toStdString();
}

TEST(ColourContrast, ReadableOnChangesATextOnlyAsFarAsNeeded)
{
    const QColor window(0xef, 0xef, 0xef);
    const QColor grey(0xbe, 0xbe, 0xbe);
    // This pair measures only 1.62 in the table above, so the grey has to change. The upper limit
    // of 0.3 over the target catches a result that is darker than needed.
    const QColor darker = readableOn(grey, window, readableContrast);
    EXPECT_GE(contrastRatio(darker, window), readableContrast);
    EXPECT_LT(contrastRatio(darker, window), readableContrast + 0.3) << "not black at once";
    EXPECT_LT(darker.lightness(), grey.lightness());
    // Already readable: unchanged; on a dark background the text is lightened.
    EXPECT_EQ(readableOn(Qt::black, window, readableContrast), QColor(Qt::black));
    const QColor dark(0x20, 0x20, 0x20);
    // On a dark background the direction turns round. For a grey, lightness equals its channel
    // value, so the result must lie above 0x50.
    const QColor lighter = readableOn(QColor(0x50, 0x50, 0x50), dark, readableContrast);
    EXPECT_GE(contrastRatio(lighter, dark), readableContrast);
    EXPECT_GT(lighter.lightness(), 0x50);
}

using HostPalette = GuiTestFixture;

// The host's style keeps disabled texts greyer than enabled ones but readable.
TEST_F(HostPalette, DisabledTextsStayReadable)
{
    HostStyle style;
    QPalette palette = style.standardPalette();
    // polish changes the palette in place, so the colours below are the adjusted ones.
    style.polish(palette);
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> roles[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::Text, QPalette::Base},
        {QPalette::ButtonText, QPalette::Button},
    };
    for (const auto &[text, background] : roles) {
        // Adds the role's number to a failure message, as the checks are the same for each pair.
        SCOPED_TRACE(int(text));
        const QColor disabled = palette.color(QPalette::Disabled, text);
        EXPECT_GE(contrastRatio(disabled, palette.color(QPalette::Disabled, background)),
                  readableContrast);
        // Readable is not enough: a disabled text must still differ from the active one, or the
        // user could not tell them apart.
        EXPECT_NE(disabled, palette.color(QPalette::Active, text)) << "disabled still shows";
    }
    // The application's palette is the polished one.
    EXPECT_GE(contrastRatio(QApplication::palette().color(QPalette::Disabled, QPalette::WindowText),
                            QApplication::palette().color(QPalette::Disabled, QPalette::Window)),
              readableContrast);
}

} // namespace
