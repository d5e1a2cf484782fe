/*
 * Checks when a dataset runs its calculated-field handler and where the results live. The fixture
 * declares two data fields and one calculated month name, and its handler counts its calls, so a
 * test can tell a recomputation from a stored value. Loading computes each row once, Post computes
 * the edited row again, and moving between rows computes nothing. Other tests replace the handler
 * to see how a load or a Post fails, or filter on columns that are calculated or undeclared.
 */
#include "core/ClientDataSet.h"
#include "core/FormatDateTime.h"
#include "core/OleDate.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The month list: a text, a hidden date and a month name the client computes.
class ClientDataSetCalcFieldsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ds.addField(QStringLiteral("DTMESCARD"), FieldType::Text, 18)
            ->setDisplayLabel(QStringLiteral("Mês"));
        ds.addField(QStringLiteral("DTORDENA"), FieldType::DateTime)->setVisible(false);
        TField *name = ds.addCalculatedField(QStringLiteral("NMMES"), FieldType::Text, 20);
        name->setDisplayLabel(QStringLiteral(" "));
        ds.setOnCalcFields([this](TClientDataSet &set) {
            ++calls;
            const QDate day = set.FieldByName(QStringLiteral("DTORDENA"))->AsDateTime().date();
            // Only the month matters for the name, so the day is set to the first at midnight: 20
            // March 2026 becomes 1 March and gives "março".
            const QDateTime first(QDate(day.year(), day.month(), 1), QTime(0, 0));
            set.FieldByName(QStringLiteral("NMMES"))
                ->setAsString(FormatDateTime(QStringLiteral("mmmm"), first));
        });
    }

    static DataPacket months()
    {
        DataPacket packet;
        packet.addField(QStringLiteral("DTMESCARD"), FieldType::Text, 18);
        packet.addField(QStringLiteral("DTORDENA"), FieldType::DateTime);
        // Dates are stored in packets as OLE date values, hence the conversion.
        packet.appendRow({QStringLiteral("x"), toOleDate(QDate(2026, 3, 20))});
        packet.appendRow({QStringLiteral("y"), toOleDate(QDate(2026, 12, 1))});
        return packet;
    }

    int calls = 0;
    // Declared after calls, so it is destroyed first, and its handler, which writes to calls, goes
    // with it.
    TClientDataSet ds;
};

TEST_F(ClientDataSetCalcFieldsTest, ComputedForEveryRowOnLoadAndKeptPerRow)
{
    ds.setData(months());
    // One call for each of the two rows, made during the load and before any move.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NMMES"))->AsString(), QStringLiteral("março"));
    ds.Next();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NMMES"))->AsString(), QStringLiteral("dezembro"));
    ds.First();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NMMES"))->AsString(), QStringLiteral("março"));
    EXPECT_EQ(calls, 2) << "moving does not recompute";
}

TEST_F(ClientDataSetCalcFieldsTest, RecomputedAfterPostAndNeverInThePacket)
{
    ds.setData(months());
    ds.Edit();
    ds.FieldByName(QStringLiteral("DTORDENA"))
        ->setAsDateTime(QDateTime(QDate(2026, 7, 4), QTime(0, 0)));
    ds.Post();
    // Two calls from the load and one from Post. Edit and the field assignment must add none.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NMMES"))->AsString(), QStringLiteral("julho"));
    const DataPacket out = ds.Data();
    EXPECT_EQ(out.fieldCount(), 2);
    // An index of -1 means the packet has no such column: only the two data fields travel.
    EXPECT_EQ(out.fieldIndex(QStringLiteral("NMMES")), -1);
}

TEST_F(ClientDataSetCalcFieldsTest, HandlerMayNotWriteDataFields)
{
    ds.setOnCalcFields([](TClientDataSet &set) {
        set.FieldByName(QStringLiteral("DTMESCARD"))->setAsString(QStringLiteral("no"));
    });
    // The handler runs during the load, so its forbidden write to a data field must surface from
    // setData itself.
    EXPECT_THROW(ds.setData(months()), DataSetError);
    EXPECT_FALSE(ds.Active()) << "a failed load leaves the dataset as it was";
}

TEST_F(ClientDataSetCalcFieldsTest, FailingHandlerOnPostKeepsTheRowAndTheEdit)
{
    ds.setData(months());
    // Installed after the load, so the month names already come from the first handler. This one
    // never writes NMMES, which means the "março" read after Cancel is the value kept from the
    // load.
    ds.setOnCalcFields([](TClientDataSet &set) {
        if (set.FieldByName(QStringLiteral("DTMESCARD"))->AsString() == QStringLiteral("bad"))
            throw std::runtime_error("handler failed");
    });
    ds.Edit();
    ds.FieldByName(QStringLiteral("DTMESCARD"))->setAsString(QStringLiteral("bad"));
    EXPECT_THROW(ds.Post(), std::runtime_error);
    // The failed Post must leave the edit open, so the user can correct or cancel it, and the
    // stored row must still hold "x".
    EXPECT_EQ(ds.state(), TClientDataSet::State::Edit);
    EXPECT_EQ(ds.Data().value(0, 0), QVariant(QStringLiteral("x")));
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NMMES"))->AsString(), QStringLiteral("março"));
}

TEST_F(ClientDataSetCalcFieldsTest, CalculatedFieldsCanBeFiltered)
{
    ds.setData(months());
    // The filter compares the names computed at load, so only the December row, "y", is left.
    ds.setFilter(QStringLiteral("NMMES = 'dezembro'"));
    ds.setFiltered(true);
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("DTMESCARD"))->AsString(), QStringLiteral("y"));
}

TEST(ClientDataSetCalcFieldsHidden, UndeclaredColumnsStayReadableBesideCalculatedFields)
{
    // The calculated field's slot must not be taken for a packet column.
    TClientDataSet ds;
    // Column A of the packet has no field, B has one and C is calculated. Filtering on A must read
    // the packet's own column: A = 'y' holds in the second row only, where B is 2.
    ds.addField(QStringLiteral("B"), FieldType::Text, 1);
    ds.addCalculatedField(QStringLiteral("C"), FieldType::Text, 1);
    DataPacket packet;
    packet.addField(QStringLiteral("A"), FieldType::Text, 1);
    packet.addField(QStringLiteral("B"), FieldType::Text, 1);
    packet.appendRow({QStringLiteral("x"), QStringLiteral("1")});
    packet.appendRow({QStringLiteral("y"), QStringLiteral("2")});
    ds.setData(packet);
    ds.setFilter(QStringLiteral("A = 'y'"));
    ds.setFiltered(true);
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("B"))->AsString(), QStringLiteral("2"));
}

} // namespace
