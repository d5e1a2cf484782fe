/*
 * Checks the table model that a TClientDataSet offers to views. The fixture declares fields,
 * selects an index, loads the shared packet and keeps the model pointer; the tests then change the
 * data set and look at the model's rows, texts and signals. Model columns count visible fields and
 * model rows follow the index order, so neither number matches a position in the packet.
 */
#include "core/ClientDataSet.h"
#include "CoreTestData.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class DataSetModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setFormatLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        ds.addField(QStringLiteral("CDFILIAL"), FieldType::Text, 4)
            ->setDisplayLabel(QStringLiteral("Filial"));
        // Hidden, so the four declared fields give three model columns: CDFILIAL is 0, DTMES is 1
        // and CUSTO is 2.
        ds.addField(QStringLiteral("CDSERVFILI"), FieldType::Text, 5)->setVisible(false);
        ds.addField(QStringLiteral("DTMES"), FieldType::DateTime);
        ds.addField(QStringLiteral("CUSTO"), FieldType::Float)
            ->setDisplayLabel(QStringLiteral("Custo"));
        // The first row of the packet belongs to "0002"; with this index the model starts with
        // "0001" instead.
        ds.addIndex(QStringLiteral("Index"), QStringLiteral("CDFILIAL;CDSERVFILI"));
        ds.setIndexName(QStringLiteral("Index"));
        ds.setData(branchServicePacket());
        model = ds.model();
    }

    QString cell(int row, int column) { return model->data(model->index(row, column)).toString(); }

    // Declared before the data set, so it is constructed first and destroyed last.
    FormatSettingsGuard m_guard;
    TClientDataSet ds;
    QAbstractTableModel *model = nullptr;
};

TEST_F(DataSetModelTest, RowsAndColumnsAreTheVisibleOnes)
{
    EXPECT_EQ(model->rowCount(), 5);
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Filial"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("DTMES"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Custo"));
    // Index order, dates in the short date format, floats with the decimal comma.
    EXPECT_EQ(cell(0, 0), QStringLiteral("0001"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("01/03/2026"));
    EXPECT_EQ(cell(3, 2), QStringLiteral("7,25"));
    // The edit role gives the number itself, not the "7,25" shown to the user.
    EXPECT_EQ(model->data(model->index(3, 2), Qt::EditRole), QVariant(7.25));
}

TEST_F(DataSetModelTest, ShortDateFormatOfTheSettingsIsUsed)
{
    formatSettings().ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    EXPECT_EQ(cell(0, 1), QStringLiteral("2026-03-01"));
}

TEST_F(DataSetModelTest, FilterResetsTheModel)
{
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    // The filter names a column that SetUp() does not declare as a field, so it has to be found in
    // the loaded packet.
    ds.setFilter(QStringLiteral("IDCARDLIBAGRE = 'S'"));
    ds.setFiltered(true);
    // Setting the text and switching the filter on may each reset the model, hence "at least one".
    EXPECT_GE(resets.count(), 1);
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(cell(1, 0), QStringLiteral("0002"));
}

TEST_F(DataSetModelTest, PostEmitsDataChangedForTheRow)
{
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    // The row is chosen before Edit(), which works on the current record. CUSTO is not part of the
    // index, so the posted row keeps place 3 and a dataChanged for it is enough.
    ds.setCurrentRow(3);
    ds.Edit();
    ds.FieldByName(QStringLiteral("CUSTO"))->setAsFloat(8.5);
    ds.Post();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 3);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(cell(3, 2), QStringLiteral("8,5"));
}

TEST_F(DataSetModelTest, CurrentRowPutsTheDataSetOnTheChosenRow)
{
    ds.setCurrentRow(4);
    // Model rows count from 0 and record numbers from 1, so row 4 is record 5.
    EXPECT_EQ(ds.visibleRowToRecNo(4), 5);
    EXPECT_EQ(ds.RecNo(), 5);
    // A hidden field has no model column but can still be read by name.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CDSERVFILI"))->AsString(), QStringLiteral("00010"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CDFILIAL"))->AsString(), QStringLiteral("0002"));
}

TEST_F(DataSetModelTest, ClosedDataSetHasNoRows)
{
    ds.Close();
    EXPECT_EQ(model->rowCount(), 0);
}

} // namespace
