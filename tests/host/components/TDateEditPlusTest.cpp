/*
 * Exercises a masked date edit that works by month or by day: what it shows, how it steps, which
 * dates it reports and how it treats invalid text. SetUp switches the shared edit to month mode,
 * and tests that need days switch it back. Input arrives by SetDate, by text set on the inner line
 * edit, or by simulated keys and button clicks, and the results are read back as text, dates,
 * colours or dialogs. The focus test builds its own window, because leaving an edit needs a second
 * widget to go to.
 */
#include "GuiTestFixture.h"
#include "components/TDateEditPlus.h"
#include "errors/HostError.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

class TDateEditPlusTest : public GuiTestFixture
{
protected:
    void SetUp() override
    {
        GuiTestFixture::SetUp();
        m_edit->setShowDia(false);
    }

    QPointer<TDateEditPlus> m_edit = new TDateEditPlus; // deleted by the fixture
};

TEST_F(TDateEditPlusTest, MonthModeShowsMonthAndYearOfTheLocale)
{
    EXPECT_EQ(m_edit->lineEdit()->inputMask(), QStringLiteral("00/0000"));
    // The day is dropped in month mode: 20 March 2024 reads back as 1 March, and switching to day
    // mode then shows 01/03/2024.
    m_edit->SetDate(QDate(2024, 3, 20));
    EXPECT_EQ(m_edit->Text(), QStringLiteral("03/2024"));
    EXPECT_EQ(m_edit->text(), QStringLiteral("03/2024"));
    EXPECT_EQ(m_edit->Date(), QDate(2024, 3, 1));
    m_edit->setShowDia(true);
    EXPECT_EQ(m_edit->lineEdit()->inputMask(), QStringLiteral("00/00/0000"));
    EXPECT_EQ(m_edit->Text(), QStringLiteral("01/03/2024"));
}

TEST_F(TDateEditPlusTest, StepsWholeMonthsAcrossYearEnds)
{
    struct Case
    {
        QDate start;
        int steps; // positive: up
        const char *text;
    };
    // The cases cross year ends both ways. From 31 January one step up must give February, not
    // spill into March, and 14 steps down from 02/2024 pass 02/2023 and end at 12/2022.
    const Case cases[] = {
        {QDate(2023, 12, 15), 1, "01/2024"}, {QDate(2024, 1, 1), -1, "12/2023"},
        {QDate(2024, 1, 31), 1, "02/2024"},  {QDate(2023, 11, 1), 3, "02/2024"},
        {QDate(2024, 2, 1), -14, "12/2022"},
    };
    for (const Case &c : cases) {
        // Up/Down keys and the buttons step alike.
        for (const bool keys : {true, false}) {
            // Sets the start again on each pass, so the button run does not continue from where
            // the keys stopped.
            m_edit->SetDate(c.start);
            for (int i = 0; i < std::abs(c.steps); ++i) {
                if (keys)
                    QTest::keyClick(m_edit->lineEdit(), c.steps > 0 ? Qt::Key_Up : Qt::Key_Down);
                else
                    (c.steps > 0 ? m_edit->upButton() : m_edit->downButton())->click();
            }
            EXPECT_EQ(m_edit->Text(), QString::fromLatin1(c.text)) << c.text << keys;
        }
    }
}

TEST_F(TDateEditPlusTest, DayModeStepsDays)
{
    m_edit->setShowDia(true);
    m_edit->SetDate(QDate(2023, 12, 31));
    QTest::keyClick(m_edit->lineEdit(), Qt::Key_Up);
    EXPECT_EQ(m_edit->Date(), QDate(2024, 1, 1));
    QTest::keyClick(m_edit->lineEdit(), Qt::Key_Down);
    QTest::keyClick(m_edit->lineEdit(), Qt::Key_Down);
    EXPECT_EQ(m_edit->Date(), QDate(2023, 12, 30));
}

TEST_F(TDateEditPlusTest, FirstAndLastDayOfTheMonthShown)
{
    struct Case
    {
        const char *text;
        QDate first;
        QDate last;
    };
    // February covers a leap year (29 days) and a common one (28). Empty text and month 13 have no
    // first or last day, so both calls must give a null date.
    const Case cases[] = {
        {"02/2024", QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {"02/2023", QDate(2023, 2, 1), QDate(2023, 2, 28)},
        {"12/2023", QDate(2023, 12, 1), QDate(2023, 12, 31)},
        {"04/2024", QDate(2024, 4, 1), QDate(2024, 4, 30)},
        {"", QDate(), QDate()},
        {"13/2024", QDate(), QDate()},
    };
    for (const Case &c : cases) {
        // Writes to the inner line edit because text such as 13/2024 has no QDate that SetDate
        // could take.
        m_edit->lineEdit()->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(m_edit->GetPrimDia(), c.first) << c.text;
        EXPECT_EQ(m_edit->GetUltDia(), c.last) << c.text;
    }
}

TEST_F(TDateEditPlusTest, CheckValidDateRefusesInvalidDatesAndAllowsEmpty)
{
    struct Case
    {
        const char *typed;
        bool valid;
    };
    // Digits are typed without the slash, which the mask supplies. Months 13 and 00 are out of
    // range, while "1" and "01202" leave the mask partly filled. Only wholly empty input passes
    // without being a date.
    const Case cases[] = {{"022024", true},  {"", true},   {"132024", false},
                          {"002024", false}, {"1", false}, {"01202", false}};
    for (const Case &c : cases) {
        dialogs().clear();
        m_edit->clear();
        QTest::keyClicks(m_edit->lineEdit(), QString::fromLatin1(c.typed));
        // The first character is the terminator only for the empty case, so a partly filled mask
        // must not count as empty.
        EXPECT_EQ(m_edit->isEmpty(), *c.typed == '\0') << c.typed;
        if (c.valid) {
            EXPECT_NO_THROW(m_edit->CheckValidDate()) << c.typed;
            EXPECT_TRUE(dialogs().shown().isEmpty());
            continue;
        }
        dialogs().answerOk();
        try {
            m_edit->CheckValidDate();
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted " << c.typed;
        } catch (const EHostError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Data inválida."));
            // The dialog has already appeared when the exception arrives; the mark lets a catcher
            // avoid showing the message twice.
            EXPECT_TRUE(error.alreadyShown());
        }
        EXPECT_EQ(dialogs().texts(), QStringList {QStringLiteral("Data inválida.")}) << c.typed;
    }
}

TEST_F(TDateEditPlusTest, EmptyEditReadsEmpty)
{
    EXPECT_TRUE(m_edit->isEmpty());
    EXPECT_TRUE(m_edit->Text().isEmpty());
    EXPECT_FALSE(m_edit->Date().isValid());
    m_edit->SetDate(QDate(2024, 5, 2));
    EXPECT_FALSE(m_edit->isEmpty());
    m_edit->SetDate(QDate());
    EXPECT_TRUE(m_edit->isEmpty());
}

TEST_F(TDateEditPlusTest, ValidDateShowsInTheValidDateColour)
{
    m_edit->setValidDateColor(Qt::blue);
    m_edit->setColor(QColor(255, 255, 225));
    EXPECT_EQ(m_edit->lineEdit()->palette().color(QPalette::Base), QColor(255, 255, 225));
    m_edit->SetDate(QDate(2024, 5, 2));
    EXPECT_EQ(m_edit->lineEdit()->palette().color(QPalette::Text), QColor(Qt::blue));
    // An invalid month must lose the valid-date colour. The test does not fix which colour
    // replaces it.
    m_edit->lineEdit()->setText(QStringLiteral("13/2024"));
    EXPECT_NE(m_edit->lineEdit()->palette().color(QPalette::Text), QColor(Qt::blue));
}

TEST_F(TDateEditPlusTest, LeavingTheEditEmitsExit)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new TDateEditPlus(&window);
    auto *other = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    // Focus changes are only meaningful in an active window, so the test stops here if activation
    // fails.
    ASSERT_TRUE(showAndActivate(&window));
    QSignalSpy exits(edit, &TDateEditPlus::exited);
    edit->setFocus();
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(exits.count(), 0);
    // A step button that took focus would make each click on it count as leaving the edit.
    EXPECT_EQ(edit->upButton()->focusPolicy(), Qt::NoFocus);
    other->setFocus();
    EXPECT_EQ(exits.count(), 1);

    // Moving to another widget counts as leaving. Losing focus because the window is deactivated
    // or a popup opens does not, since the user comes back to the same edit.
    struct Case
    {
        Qt::FocusReason reason;
        bool exit;
    };
    const Case cases[] = {{Qt::TabFocusReason, true},
                          {Qt::MouseFocusReason, true},
                          {Qt::OtherFocusReason, true},
                          {Qt::ActiveWindowFocusReason, false},
                          {Qt::PopupFocusReason, false}};
    for (const Case &c : cases) {
        exits.clear();
        // Sends the event by hand to choose the reason. sendEvent delivers at once, so the spy can
        // be read on the next line.
        QFocusEvent focusOut(QEvent::FocusOut, c.reason);
        QApplication::sendEvent(edit->lineEdit(), &focusOut);
        EXPECT_EQ(exits.count(), c.exit ? 1 : 0) << c.reason;
    }
}

} // namespace
