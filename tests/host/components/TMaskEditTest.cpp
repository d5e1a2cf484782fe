/*
 * Clicks into masked line edits and checks where the caret lands. SetUp puts the four boxes in one
 * active window and lists their line edits by name; the tests then click near the right edge of a
 * box, type, and compare the caret and the text. An empty box must send the caret to the start,
 * while a box with text must leave it where the click fell.
 */
#include "GuiTestFixture.h"
#include "components/TDateEditPlus.h"
#include "components/TMaskEdit.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Every masked box of the host: a masked edit with the central's mask and with digits only, and
// the line edit of the date edit, by month and by day.
class MaskedBoxClick : public GuiTestFixture
{
protected:
    struct Box
    {
        const char *name;
        QLineEdit *edit;
    };

    void SetUp() override
    {
        GuiTestFixture::SetUp();
        auto *layout = new QVBoxLayout(m_window);
        auto *code = new TMaskEdit;
        // In Qt's mask syntax ">" turns what follows into upper case, "n" permits a letter or
        // digit without requiring it, and the part after the semicolon makes a space the blank
        // character.
        code->setInputMask(QStringLiteral(">nnnn; "));
        auto *digits = new TMaskEdit;
        digits->setInputMask(QStringLiteral("0000; "));
        auto *month = new TDateEditPlus;
        month->setShowDia(false);
        auto *day = new TDateEditPlus;
        for (QWidget *box : std::initializer_list<QWidget *> {code, digits, month, day}) {
            box->setFixedWidth(120);
            layout->addWidget(box);
        }
        // For the date edits the inner line edit is listed, since it is the widget that carries
        // the mask. The second test relies on the code box being first.
        m_boxes = {{"code", code},
                   {"digits", digits},
                   {"month", month->lineEdit()},
                   {"day", day->lineEdit()}};
        // A fatal failure in SetUp makes googletest skip the test body, so no click is tried in an
        // inactive window.
        ASSERT_TRUE(showAndActivate(m_window));
    }

    QPointer<QWidget> m_window = new QWidget; // deleted by the fixture
    QList<Box> m_boxes;
};

TEST_F(MaskedBoxClick, AClickIntoAnEmptyBoxPutsTheCaretFirstAndTypingWorks)
{
    struct Typing
    {
        const char *box;
        const char *typed;
        const char *shown;
    };
    // The typed text leaves out the slashes: 15032026 must show as 15/03/2026. The code box also
    // turns ab12 into AB12.
    const Typing typings[] = {
        {"code", "ab12", "AB12"},
        {"digits", "0100", "0100"},
        {"month", "032026", "03/2026"},
        {"day", "15032026", "15/03/2026"},
    };
    for (const Typing &t : typings) {
        SCOPED_TRACE(t.box);
        QLineEdit *edit = nullptr;
        for (const Box &box : m_boxes) {
            if (QLatin1String(box.name) == QLatin1String(t.box))
                edit = box.edit;
        }
        // Catches a name in the table that matches no box before the pointer is used.
        ASSERT_NE(edit, nullptr);
        edit->clear();
        // Right of the blanks, where the caret would find no place left to type.
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier,
                          QPoint(edit->width() - 4, edit->height() / 2));
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->cursorPosition(), 0);
        QTest::keyClicks(edit, QString::fromLatin1(t.typed));
        EXPECT_EQ(edit->displayText(), QString::fromLatin1(t.shown));
    }
}

TEST_F(MaskedBoxClick, AClickIntoABoxWithTextPutsTheCaretWhereItFalls)
{
    QLineEdit *code = m_boxes.at(0).edit;
    code->setText(QStringLiteral("AB"));
    // Starts the caret at 0, so that finding it at 2 or beyond proves the click moved it behind
    // "AB".
    code->setCursorPosition(0);
    QTest::mouseClick(code, Qt::LeftButton, Qt::NoModifier,
                      QPoint(code->width() - 4, code->height() / 2));
    EXPECT_GE(code->cursorPosition(), 2) << "a box with text keeps the caret where it is put";
}

} // namespace
