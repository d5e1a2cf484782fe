#include "ReleaseScreenFixture.h"

#include "release_screen/Cli_cdp31400.h"

#include "components/TDateEditPlus.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

using ExitFocus = ReleaseScreenTest;

// A box whose exit check refuses its text keeps the focus, with the text still in it, and takes
// what is typed next; a box whose check passes lets the focus go on.
TEST_F(ExitFocus, AFailedExitCheckKeepsTheFocusInTheBox)
{
    struct Case
    {
        const char *box;
        const char *typed;
        const char *message; // nullptr: the check passes
        const char *shownAfter;
        const char *focusAfter;
    };
    const Case cases[] = {
        // A branch, not a central.
        {"medCdCentral", "0001", "Central não cadastrada.", "0001", "medCdCentral"},
        {"medCdCentral", "0100", nullptr, "0100", "rbtTodosFili"},
        {"depMesCard", "132026", "Data inválida.", "13/2026", "depMesCard"},
        {"depMesCard", "032026", nullptr, "03/2026", "rbtTodosServ"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        dialogs().clear();
        TfrmLiberaCardProd *screen = openScreen();
        ASSERT_NE(screen, nullptr);
        QLineEdit *edit = QLatin1String(c.box) == QLatin1String("depMesCard")
            ? screen->depMesCard->lineEdit()
            : screen->medCdCentral;
        edit->setFocus(Qt::TabFocusReason);
        edit->setCursorPosition(0);
        ASSERT_TRUE(edit->hasFocus());
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        if (c.message)
            dialogs().answerOk();
        QTest::keyClick(edit, Qt::Key_Tab);
        processEvents();

        if (c.message) {
            ASSERT_EQ(dialogs().shown().size(), 1);
            EXPECT_EQ(dialogs().shown().first().text, QString::fromUtf8(c.message));
        } else {
            EXPECT_TRUE(dialogs().shown().isEmpty());
        }
        EXPECT_EQ(focusName(*screen), QString::fromLatin1(c.focusAfter));
        EXPECT_EQ(edit->displayText(), QString::fromLatin1(c.shownAfter));
        if (c.message) {
            // Still editable where the user left off: a correction replaces the text.
            EXPECT_TRUE(edit->hasFocus());
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            EXPECT_EQ(QApplication::focusWidget(), edit);
        }
        screen->Close();
        processEvents();
    }
}

} // namespace
