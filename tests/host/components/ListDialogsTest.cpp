/*
 * Drives the lookup and the multi-select dialog with key presses and mouse clicks over the same
 * four rows. The fixture fills a model and a request pointing to it; the tests adjust the request,
 * build a dialog from it and read back the row, the ticks or the result. Lookup tests cover
 * searching, the starting row and how the dialog closes. Multi-select tests cover filtering,
 * ticking, the buttons, earlier selections and the mark column.
 */
#include "GuiTestFixture.h"
#include "components/ListDialogRequest.h"
#include "components/LookupDialog.h"
#include "components/MultiSelectDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

namespace {

// Names first, so that typing finds by name; codes in the second column.
class ListDialogsTest : public GuiTestFixture
{
protected:
    void SetUp() override
    {
        GuiTestFixture::SetUp();
        // Two names share the letter B, and one name is in lower case, which lets the searches
        // below show that case is ignored.
        const char *const rows[][2] = {
            {"Alfa", "0001"}, {"Beta", "0002"}, {"Bravo", "0003"}, {"charlie", "0004"}};
        for (const auto &row : rows) {
            m_model.appendRow({new QStandardItem(QString::fromUtf8(row[0])),
                               new QStandardItem(QString::fromUtf8(row[1]))});
        }
        m_request.model = &m_model;
        m_request.title = QStringLiteral("Central");
        // The keys stand in row order: a tick on row 1 comes back as 0002.
        m_request.extra.insert(QLatin1String(ListDialogExtra::Keys),
                               QStringList {QStringLiteral("0001"), QStringLiteral("0002"),
                                            QStringLiteral("0003"), QStringLiteral("0004")});
        m_request.extra.insert(QLatin1String(ListDialogExtra::ColumnWidths), QVariantList {30, 6});
    }

    QStandardItemModel m_model;
    // Tests change this freely, since GoogleTest builds a new fixture for each test. Within one
    // test the changes stay from case to case.
    DialogRequest m_request;
};

TEST_F(ListDialogsTest, LookupTypingFindsOnTheFirstColumn)
{
    struct Case
    {
        const char *typed;
        int row;
    };
    // "b" stops at Beta, the first of two matches, and "br" moves on to Bravo. A text without a
    // match leaves the first row current, as does no text.
    const Case cases[] = {{"b", 1}, {"br", 2}, {"BRA", 2}, {"c", 3}, {"x", 0}, {"", 0}};
    for (const Case &c : cases) {
        // A new dialog for each case, so that the search text starts empty.
        LookupDialog dialog(m_request);
        ASSERT_TRUE(showAndActivate(&dialog));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Central"));
        EXPECT_TRUE(dialog.searchEdit()->hasFocus());
        QTest::keyClicks(dialog.searchEdit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(dialog.chosenRow(), c.row) << c.typed;
    }
}

// The lookup starts on the row the request names, else on the first.
TEST_F(ListDialogsTest, LookupStartsOnTheRequestsCurrentRow)
{
    struct Case
    {
        QVariant currentRow;
        int row;
    };
    // The rows run from 0 to 3, so 9 and -1 fall back to the first row just as a missing value
    // does.
    const Case cases[] = {{2, 2}, {3, 3}, {QVariant(), 0}, {9, 0}, {-1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.currentRow.toString().toStdString());
        // The request is shared by the cases. Without the removal, the case with no value would
        // still carry the 3 of the case before it.
        if (c.currentRow.isValid())
            m_request.extra.insert(QLatin1String(ListDialogExtra::CurrentRow), c.currentRow);
        else
            m_request.extra.remove(QLatin1String(ListDialogExtra::CurrentRow));
        LookupDialog dialog(m_request);
        ASSERT_TRUE(showAndActivate(&dialog));
        EXPECT_EQ(dialog.chosenRow(), c.row);
        // Return goes to the search field with nothing typed, and the starting row is accepted as
        // it stands.
        QTest::keyClick(dialog.searchEdit(), Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

TEST_F(ListDialogsTest, LookupEnterPicksAndEscCancels)
{
    struct Case
    {
        QList<Qt::Key> keys;
        QDialog::DialogCode result;
        int row;
    };
    // The keys go to the search field and still move the list: two Downs lead from row 0 to row 2.
    // After Esc the chosen row is still 1, so a caller has to look at the result before using the
    // row.
    const Case cases[] = {
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, QDialog::Accepted, 2},
        {{Qt::Key_Down, Qt::Key_Up, Qt::Key_Enter}, QDialog::Accepted, 0},
        {{Qt::Key_Down, Qt::Key_Escape}, QDialog::Rejected, 1},
    };
    for (const Case &c : cases) {
        LookupDialog dialog(m_request);
        ASSERT_TRUE(showAndActivate(&dialog));
        for (Qt::Key key : c.keys)
            QTest::keyClick(dialog.searchEdit(), key);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_EQ(dialog.chosenRow(), c.row);
    }
}

TEST_F(ListDialogsTest, MultiSelectTypingFiltersAndSpaceChecks)
{
    MultiSelectDialog dialog(m_request);
    ASSERT_TRUE(showAndActivate(&dialog));
    EXPECT_TRUE(dialog.filterEdit()->hasFocus());
    EXPECT_EQ(dialog.shownRows(), (QList<int> {0, 1, 2, 3}));

    QTest::keyClicks(dialog.filterEdit(), QStringLiteral("b"));
    // These are row numbers of the source model, not positions in the filtered view, where the two
    // rows would be 0 and 1.
    EXPECT_EQ(dialog.shownRows(), (QList<int> {1, 2}));
    QTest::keyClicks(dialog.filterEdit(), QStringLiteral("r"));
    EXPECT_EQ(dialog.shownRows(), (QList<int> {2}));
    QTest::keyClick(dialog.filterEdit(), Qt::Key_Backspace);
    QTest::keyClick(dialog.filterEdit(), Qt::Key_Backspace);
    EXPECT_EQ(dialog.shownRows(), (QList<int> {0, 1, 2, 3}));
    // Codes filter as well as names.
    QTest::keyClicks(dialog.filterEdit(), QStringLiteral("0004"));
    EXPECT_EQ(dialog.shownRows(), (QList<int> {3}));
    // Shows the four rows again, so that the Down keys below step through the full list.
    dialog.filterEdit()->clear();

    dialog.table()->setFocus();
    QTest::keyClick(dialog.table(), Qt::Key_Down);
    // One Down leads to row 1, so the current row was 0 after the filter was cleared.
    EXPECT_EQ(dialog.currentRow(), 1);
    QTest::keyClick(dialog.table(), Qt::Key_Space);
    QTest::keyClick(dialog.table(), Qt::Key_Down);
    QTest::keyClick(dialog.table(), Qt::Key_Down);
    QTest::keyClick(dialog.table(), Qt::Key_Space);
    // Two Downs from row 1 reach row 3, hence 0002 and 0004. The selection is a comma-separated
    // list of quoted keys.
    EXPECT_EQ(dialog.selection(), QStringLiteral("'0002','0004'"));
    // A second Space on the same row takes its tick away.
    QTest::keyClick(dialog.table(), Qt::Key_Space);
    EXPECT_EQ(dialog.selection(), QStringLiteral("'0002'"));

    // Typing on the list goes to the filter.
    QTest::keyClicks(dialog.table(), QStringLiteral("al"));
    EXPECT_EQ(dialog.filterEdit()->text(), QStringLiteral("al"));
    EXPECT_TRUE(dialog.filterEdit()->hasFocus());
    EXPECT_EQ(dialog.shownRows(), (QList<int> {0}));

    QTest::keyClick(dialog.filterEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Beta is hidden by the filter "al" but keeps its tick, and Return accepts without ticking
    // Alfa, the row shown.
    EXPECT_EQ(dialog.selection(), QStringLiteral("'0002'"));
}

TEST_F(ListDialogsTest, MultiSelectAllAndNoneActOnTheRowsShown)
{
    MultiSelectDialog dialog(m_request);
    ASSERT_TRUE(showAndActivate(&dialog));
    QTest::keyClicks(dialog.filterEdit(), QStringLiteral("b"));
    QTest::mouseClick(dialog.selectAllButton(), Qt::LeftButton);
    // With "b" in the filter, Alfa and charlie are hidden and stay unticked.
    EXPECT_EQ(dialog.selection(), QStringLiteral("'0002','0003'"));
    dialog.filterEdit()->clear();
    QTest::mouseClick(dialog.selectAllButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.checkedKeys().size(), 4);
    QTest::keyClicks(dialog.filterEdit(), QStringLiteral("alfa"));
    QTest::mouseClick(dialog.selectNoneButton(), Qt::LeftButton);
    // Alfa alone was shown when the ticks were cleared, so the three hidden rows keep theirs.
    EXPECT_EQ(dialog.selection(), QStringLiteral("'0002','0003','0004'"));
    EXPECT_TRUE(dialog.isVisible()) << "the buttons do not close the dialog";
}

TEST_F(ListDialogsTest, MultiSelectPreChecksTheCurrentSelection)
{
    struct Case
    {
        QString selection;
        QStringList checked;
    };
    // The ticked keys come back in row order, not in the order of the selection string. A bare
    // code is read like a quoted one, while "T" and the unknown '9999' tick nothing.
    const Case cases[] = {
        {QStringLiteral("'0003','0001'"), {QStringLiteral("0001"), QStringLiteral("0003")}},
        {QStringLiteral("0002"), {QStringLiteral("0002")}},
        {QStringLiteral("T"), {}},
        {QString(), {}},
        {QStringLiteral("'9999'"), {}},
    };
    for (const Case &c : cases) {
        m_request.selection = c.selection;
        MultiSelectDialog dialog(m_request);
        // The dialog is never shown here: the ticks must be in place once it is constructed.
        EXPECT_EQ(dialog.checkedKeys(), c.checked) << c.selection.toStdString();
    }
}

// The mark column shows "S" on a ticked row and "N" on any other, as the tick changes.
TEST_F(ListDialogsTest, MultiSelectMarkColumnFollowsTheTick)
{
    // Column 1 normally shows the codes; as mark column it shows the marks in their place.
    m_request.extra.insert(QLatin1String(ListDialogExtra::MarkColumn), 1);
    m_request.selection = QStringLiteral("'0003'");
    MultiSelectDialog dialog(m_request);
    ASSERT_TRUE(showAndActivate(&dialog));
    // Reads the model behind the table, not m_model, because the marks are what the dialog
    // displays over the source.
    const auto marks = [&dialog] {
        QStringList result;
        const QAbstractItemModel *shown = dialog.table()->model();
        for (int row = 0; row < shown->rowCount(); ++row)
            result.append(shown->index(row, 1).data().toString());
        return result;
    };
    EXPECT_EQ(marks(),
              (QStringList {QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("S"),
                            QStringLiteral("N")}));
    dialog.table()->setFocus();
    // Space ticks the current row, which is row 0 after opening; the tick on row 2 came from the
    // selection.
    QTest::keyClick(dialog.table(), Qt::Key_Space);
    EXPECT_EQ(marks(),
              (QStringList {QStringLiteral("S"), QStringLiteral("N"), QStringLiteral("S"),
                            QStringLiteral("N")}));
    QTest::mouseClick(dialog.selectNoneButton(), Qt::LeftButton);
    EXPECT_EQ(marks(),
              (QStringList {QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"),
                            QStringLiteral("N")}));
    // The other columns keep the source's values.
    EXPECT_EQ(dialog.table()->model()->index(0, 0).data().toString(), QStringLiteral("Alfa"));

    // Typing filters on what the rows hold, not on their marks: no name holds an "s".
    QTest::keyClick(dialog.table(), Qt::Key_Space);
    // Row 0 has just been ticked again, so both "S" and "N" are on display. A filter that looked
    // at the marks would find rows for "s" here and for "n" below.
    QTest::keyClicks(dialog.filterEdit(), QStringLiteral("s"));
    EXPECT_TRUE(dialog.shownRows().isEmpty());
    dialog.filterEdit()->clear();
    QTest::keyClicks(dialog.filterEdit(), QStringLiteral("n"));
    EXPECT_TRUE(dialog.shownRows().isEmpty());
}

TEST_F(ListDialogsTest, MultiSelectEscCancels)
{
    m_request.selection = QStringLiteral("'0001'");
    MultiSelectDialog dialog(m_request);
    ASSERT_TRUE(showAndActivate(&dialog));
    QTest::keyClick(dialog.filterEdit(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    // Cancelling is told by the result; the ticks are not checked.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

} // namespace
