/*
 * Clicks near the right edge of two empty masked boxes of the open screen, types into them and
 * checks that the text lands from the first position.
 */
#include "ReleaseScreenFixture.h"

#include "release_screen/Cli_cdp31400.h"

#include "components/TDateEditPlus.h"

#include <QLineEdit>
#include <QTest>

namespace {

using MaskedBoxClick = ReleaseScreenTest;

// The user clicks into an empty box anywhere, as far right as the box goes, and types.
TEST_F(MaskedBoxClick, TypingAfterAClickIntoAnEmptyBoxOfTheScreenIsKept)
{
    TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
    ASSERT_NE(screen, nullptr);
    struct Case
    {
        QLineEdit *edit;
        const char *typed;
        const char *shown;
    };
    // The order matters: moving on to the month box is what takes the focus from the central and
    // runs its exit check.
    const Case cases[] = {
        {screen->medCdCentral, "0100", "0100"},
        {screen->depMesCard->lineEdit(), "032026", "03/2026"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit->objectName().toStdString());
        // A date mask leaves its '/' in the text of an empty box, so it is taken out before the
        // emptiness check.
        ASSERT_TRUE(c.edit->text().remove(QLatin1Char('/')).isEmpty());
        QTest::mouseClick(c.edit, Qt::LeftButton, Qt::NoModifier,
                          QPoint(c.edit->width() - 3, c.edit->height() / 2));
        ASSERT_TRUE(c.edit->hasFocus());
        QTest::keyClicks(c.edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.edit->displayText(), QString::fromLatin1(c.shown));
    }
    EXPECT_FALSE(screen->edtNmCentral->text().isEmpty()) << "the central was checked on exit";
    EXPECT_TRUE(dialogs().shown().isEmpty());
    screen->Close();
    processEvents();
}

} // namespace
