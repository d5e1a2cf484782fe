/*
 * Checks how a dataset binds its fields to the columns of a loaded packet. Declared fields must be
 * found in the packet with a matching type, or the load fails and the earlier state stays. Columns
 * without a declared field are kept and come back out with the edits, and a dataset without
 * declared fields takes them from the packet. The tests load packets with setData, move or edit
 * where needed, and compare fields and the packet that Data returns.
 */
#include "core/ClientDataSet.h"
#include "CoreTestData.h"

#include <gtest/gtest.h>

namespace {

TEST(ClientDataSetBinding, MissingDeclaredFieldsFailNamingEachAndChangeNothing)
{
    TClientDataSet ds;
    ds.setObjectName(QStringLiteral("cdsServLiberados"));
    ds.addField(QStringLiteral("CDFILIAL"), FieldType::Text, 4);
    ds.addField(QStringLiteral("VRCUSTOLIB"), FieldType::Float);
    ds.addField(QStringLiteral("NMFILIAL"), FieldType::Text, 50);
    ds.addCalculatedField(QStringLiteral("NMCALC"), FieldType::Text, 10); // never in a packet
    DataPacket good;
    good.addField(QStringLiteral("CDFILIAL"), FieldType::Text, 4);
    good.addField(QStringLiteral("VRCUSTOLIB"), FieldType::Float);
    good.addField(QStringLiteral("NMFILIAL"), FieldType::Text, 50);
    good.appendRow({QStringLiteral("0009"), 1.0, QStringLiteral("Nove")});
    ds.setData(good);
    // Snapshot of the good load, compared whole after the failed one to show that nothing changed.
    const DataPacket before = ds.Data();

    try {
        ds.setData(branchServicePacket()); // lacks VRCUSTOLIB and NMFILIAL
        FAIL() << "loaded a packet without the declared fields";
    } catch (const DataSetError &error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("cdsServLiberados"), std::string::npos) << message;
        EXPECT_NE(message.find("VRCUSTOLIB"), std::string::npos) << message;
        EXPECT_NE(message.find("NMFILIAL"), std::string::npos) << message;
        // The message may name only what is missing: not the calculated field, which no packet
        // carries, nor CDFILIAL, which this packet does have.
        EXPECT_EQ(message.find("NMCALC"), std::string::npos) << message;
        EXPECT_EQ(message.find("CDFILIAL"), std::string::npos) << message;
    }
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.Data(), before);
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CDFILIAL"))->AsString(), QStringLiteral("0009"));
}

TEST(ClientDataSetBinding, TypeMismatchFails)
{
    TClientDataSet ds;
    // Declared as an integer on purpose, while the packet holds text; the message must name the
    // field and both types.
    ds.addField(QStringLiteral("CDFILIAL"), FieldType::Integer);
    try {
        ds.setData(branchServicePacket());
        FAIL();
    } catch (const DataSetError &error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("CDFILIAL"), std::string::npos) << message;
        EXPECT_NE(message.find("integer"), std::string::npos) << message;
        EXPECT_NE(message.find("text"), std::string::npos) << message;
    }
    EXPECT_FALSE(ds.Active());
}

TEST(ClientDataSetBinding, ExtraFieldsTravelOnWithTheEdits)
{
    TClientDataSet ds;
    ds.addField(QStringLiteral("CDFILIAL"), FieldType::Text, 4);
    ds.addField(QStringLiteral("cdservfili"), FieldType::Text,
                5); // names bind without regard to case
    ds.setData(branchServicePacket());
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.fieldCount(), 2);
    // An undeclared column gets no field object. FindField reports that with a null pointer, where
    // FieldByName would throw.
    EXPECT_EQ(ds.FindField(QStringLiteral("IDCARDLIBAGRE")), nullptr);

    ds.Edit();
    ds.FieldByName(QStringLiteral("CDSERVFILI"))->setAsString(QStringLiteral("99999"));
    ds.Post();

    const DataPacket out = ds.Data();
    const DataPacket in = branchServicePacket();
    // The packet going out must have the same columns in the same order as the one that came in,
    // including those the dataset has no field for.
    ASSERT_EQ(out.fields(), in.fields());
    ASSERT_EQ(out.rowCount(), in.rowCount());
    for (int row = 0; row < in.rowCount(); ++row) {
        for (int col = 0; col < in.fieldCount(); ++col) {
            // Only one cell may differ: the edit was made on the first record, and CDSERVFILI is
            // column 1 of the packet.
            const QVariant expected =
                row == 0 && col == 1 ? QVariant(QStringLiteral("99999")) : in.value(row, col);
            EXPECT_EQ(out.value(row, col), expected) << row << "," << col;
        }
    }
}

TEST(ClientDataSetBinding, NoDeclaredFieldsTakesThePacketsFields)
{
    TClientDataSet ds;
    // Passes the packet wrapped in a Variant, the other form that setData accepts.
    ds.setData(Variant::fromPacket(branchServicePacket()));
    ASSERT_EQ(ds.fieldCount(), 6);
    EXPECT_EQ(ds.field(2)->FieldName(), QStringLiteral("DTMES"));
    EXPECT_EQ(ds.field(2)->DataType(), FieldType::DateTime);
    EXPECT_EQ(ds.field(0)->Size(), 4);
    TField *branch = ds.FieldByName(QStringLiteral("CDFILIAL"));

    // A second load keeps a field of the same name and type, and drops the others.
    DataPacket other;
    other.addField(QStringLiteral("CDFILIAL"), FieldType::Text, 4);
    other.appendRow({QStringLiteral("0005")});
    ds.setData(other);
    // Compares pointers, not values: code that holds a field across a reload must still have a
    // valid one. The same object now reads the new row, 0005.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CDFILIAL")), branch);
    EXPECT_EQ(branch->AsString(), QStringLiteral("0005"));
    EXPECT_EQ(ds.FindField(QStringLiteral("DTMES")), nullptr);
}

TEST(ClientDataSetBinding, DataAcceptsOnlyPacketsOrNull)
{
    TClientDataSet ds;
    EXPECT_THROW(ds.setData(Variant::fromInt(1)), DataSetError);
    EXPECT_FALSE(ds.Active());
    ds.setData(branchServicePacket());
    // An empty Variant unloads the data: the dataset becomes inactive and Data returns a packet
    // without rows.
    ds.setData(Variant());
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.Data().rowCount(), 0);
}

TEST(ClientDataSetBinding, UnknownFieldByNameRaises)
{
    TClientDataSet ds;
    ds.setData(branchServicePacket());
    try {
        (void)ds.FieldByName(QStringLiteral("NMFILIAL"));
        FAIL();
    } catch (const DataSetError &error) {
        EXPECT_NE(std::string(error.what()).find("NMFILIAL"), std::string::npos);
    }
}

TEST(ClientDataSetBinding, DeclaredFieldsAloneOpenEmpty)
{
    TClientDataSet ds;
    ds.addField(QStringLiteral("CDGRUPOPER"), FieldType::Text, 2);
    // The declared fields supply the columns, so Open needs no packet. With no current row, the
    // field reads as null and Eof is true at once.
    ds.Open();
    EXPECT_TRUE(ds.Active());
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("CDGRUPOPER"))->IsNull());
    EXPECT_EQ(ds.Data().fieldCount(), 1);

    // With neither declared fields nor data there are no columns to open with, so Open must throw.
    TClientDataSet bare;
    EXPECT_THROW(bare.Open(), DataSetError);
}

} // namespace
