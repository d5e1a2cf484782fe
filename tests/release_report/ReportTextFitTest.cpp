#include "ReportFixture.h"
#include "TextFitCheck.h"

#include "release_report/Cli_cdp31401.h"
#include "release_report/TfrmRelCardNLib.h"

namespace {

using ReportTextFit = ReportTest;

// In both modes, with and without the filter group, every label, button and caption of the
// report fits the size its layout gives it.
TEST_F(ReportTextFit, EveryTextFitsItsControl)
{
    for (const bool logMode : {false, true}) {
        for (const bool visibleGrbCard : {false, true}) {
            SCOPED_TRACE(std::string(logMode ? "log mode" : "print mode")
                         + (visibleGrbCard ? ", filter group" : ""));
            boVisibleGrbCard = visibleGrbCard;
            QStringList clipped;
            bool seen = false;
            openReport(logMode, reportRows(), [&](TfrmRelCardNLib &report) {
                seen = true;
                clipped = textsWiderThanTheirControls(&report);
            });
            EXPECT_TRUE(seen);
            EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QLatin1Char('\n')).toStdString();
            dialogs().clear();
        }
    }
}

} // namespace
