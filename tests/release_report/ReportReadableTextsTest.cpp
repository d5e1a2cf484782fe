#include "ContrastCheck.h"
#include "ReportFixture.h"

#include "release_report/Cli_cdp31401.h"
#include "release_report/TfrmRelCardNLib.h"

#include "app/ColourContrast.h"

namespace {

using ReportReadableTexts = ReportTest;

// In both modes, with and without the filter group, every text of the report window stands out
// from its background enough to read, disabled controls included.
TEST_F(ReportReadableTexts, EveryTextReadsAgainstItsBackground)
{
    for (const bool logMode : {false, true}) {
        for (const bool visibleGrbCard : {false, true}) {
            SCOPED_TRACE(std::string(logMode ? "log mode" : "print mode")
                         + (visibleGrbCard ? ", filter group" : ""));
            boVisibleGrbCard = visibleGrbCard;
            QStringList faint;
            bool seen = false;
            openReport(logMode, reportRows(), [&](TfrmRelCardNLib &report) {
                seen = true;
                faint = textsBelowContrast(&report, readableContrast);
            });
            EXPECT_TRUE(seen);
            EXPECT_TRUE(faint.isEmpty()) << faint.join(QLatin1Char('\n')).toStdString();
            dialogs().clear();
        }
    }
}

} // namespace
