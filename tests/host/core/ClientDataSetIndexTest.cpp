/*
 * Checks the order in which an index presents rows and what happens to the cursor when that order
 * changes. An index is either named, through addIndex() and setIndexName(), or given directly as a
 * field list. It can be chosen before or after the data is loaded, and sorting changes only the
 * view, so dropping the index brings packet order back. Posting a changed key moves the row, and
 * the cursor goes with it.
 */
#include "core/ClientDataSet.h"
#include "CoreTestData.h"

#include <gtest/gtest.h>

namespace {

// The visible rows as "branch/service/cost".
QStringList order(TClientDataSet &ds)
{
    QStringList rows;
    // The walk moves the cursor and leaves it at the end, so a test that cares about the current
    // row has to check it before calling this.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        rows.append(QStringLiteral("%1/%2/%3")
                        .arg(ds.FieldByName(QStringLiteral("CDFILIAL"))->AsString(),
                             ds.FieldByName(QStringLiteral("CDSERVFILI"))->AsString(),
                             ds.FieldByName(QStringLiteral("CUSTO"))->AsString()));
    }
    return rows;
}

class ClientDataSetIndexTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The index is chosen before the data arrives, so setData() has to sort the rows as it
        // loads them.
        ds.addIndex(QStringLiteral("Index"), QStringLiteral("CDFILIAL;CDSERVFILI"));
        ds.setIndexName(QStringLiteral("Index"));
        ds.setData(branchServicePacket());
    }

    TClientDataSet ds;
};

TEST_F(ClientDataSetIndexTest, RowsFollowTheIndexStableForEqualKeys)
{
    EXPECT_EQ(ds.IndexName(), QStringLiteral("Index"));
    EXPECT_EQ(ds.IndexFieldNames(), QStringLiteral("CDFILIAL;CDSERVFILI"));
    // Packet rows 4 and 5 share the key 0001/00010 and keep their packet order, so cost 3 comes
    // before cost 4.
    EXPECT_EQ(order(ds),
              (QStringList {"0001/00010/3", "0001/00010/4", "0001/00020/20", "0002/00005/7,25",
                            "0002/00010/10,5"}));
}

TEST_F(ClientDataSetIndexTest, FilterAndIndexTogether)
{
    ds.setFilter(QStringLiteral("IDCARDLIBAGRE = 'N'"));
    ds.setFiltered(true);
    EXPECT_EQ(order(ds), (QStringList {"0001/00010/4", "0001/00020/20", "0002/00005/7,25"}));
}

TEST_F(ClientDataSetIndexTest, OtherOrdersAndBackToPacketOrder)
{
    // Choosing fields directly replaces the named index, so IndexName() becomes empty. Costs sort
    // as numbers: as text, "10,5" would come before "3".
    ds.setIndexFieldNames(QStringLiteral("CUSTO"));
    EXPECT_TRUE(ds.IndexName().isEmpty());
    EXPECT_EQ(order(ds),
              (QStringList {"0001/00010/3", "0001/00010/4", "0002/00005/7,25", "0002/00010/10,5",
                            "0001/00020/20"}));
    // An empty name switches the index off.
    ds.setIndexName(QString());
    EXPECT_EQ(order(ds),
              (QStringList {"0002/00010/10,5", "0001/00020/20", "0002/00005/7,25", "0001/00010/3",
                            "0001/00010/4"}));
}

TEST_F(ClientDataSetIndexTest, UnknownIndexOrFieldRaisesAndKeepsTheOrder)
{
    EXPECT_THROW(ds.setIndexName(QStringLiteral("Nada")), DataSetError);
    // One unknown name refuses the whole list, although CDFILIAL exists.
    EXPECT_THROW(ds.setIndexFieldNames(QStringLiteral("CDFILIAL;NADA")), DataSetError);
    EXPECT_EQ(ds.IndexName(), QStringLiteral("Index"));
    EXPECT_EQ(order(ds).first(), QStringLiteral("0001/00010/3"));
    // Index names ignore case, so "index" clashes with the existing "Index".
    EXPECT_THROW(ds.addIndex(QStringLiteral("index"), QStringLiteral("CUSTO")), DataSetError);
}

TEST_F(ClientDataSetIndexTest, EditedKeyMovesTheRowAndKeepsItCurrent)
{
    ds.First(); // 0001/00010/3
    ds.Edit();
    ds.FieldByName(QStringLiteral("CDFILIAL"))->setAsString(QStringLiteral("0003"));
    ds.Post();
    // The new key 0003/00010 sorts after the others, so the row goes from record 1 to 5 and stays
    // current; the cost of 3 confirms it is the same row.
    EXPECT_EQ(ds.RecNo(), 5);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CUSTO"))->AsFloat(), 3.0);
    EXPECT_EQ(order(ds).last(), QStringLiteral("0003/00010/3"));
}

TEST_F(ClientDataSetIndexTest, ChangingTheIndexKeepsTheCurrentRow)
{
    // Under "Index" this row, 0001/00020, is record 3. Sorted by cost it is the largest and
    // becomes record 5, yet it stays current.
    ASSERT_TRUE(ds.Locate(QStringLiteral("CUSTO"), 20.0));
    ds.setIndexFieldNames(QStringLiteral("CUSTO"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CUSTO"))->AsFloat(), 20.0);
    EXPECT_EQ(ds.RecNo(), 5);
}

// Rows that come in the index's order stay as they are; others are sorted, nulls first, equal
// keys in packet order; texts compare by their characters and numbers by value.
TEST(ClientDataSetIndexOrder, InOrderOrNotTheSameOrderComesOut)
{
    struct Row
    {
        QVariant code;
        QVariant cost;
        int id;
    };
    // Both packets hold the same six rows, the first already in order and the second shuffled. Ids
    // are numbered by expected position: the null code leads, then the null cost within "A", and
    // by character value "A" comes before "a" and "a" before "á". Ids 3 and 4 have equal keys, so
    // 3 must come before 4 in the shuffled packet as well.
    const QList<QList<Row>> packets = {
        {{QVariant(), 1.0, 1},
         {QStringLiteral("A"), QVariant(), 2},
         {QStringLiteral("A"), 2.0, 3},
         {QStringLiteral("A"), 2.0, 4},
         {QStringLiteral("a"), -1.0, 5},
         {QStringLiteral("á"), 0.5, 6}},
        {{QStringLiteral("á"), 0.5, 6},
         {QStringLiteral("A"), 2.0, 3},
         {QStringLiteral("a"), -1.0, 5},
         {QStringLiteral("A"), QVariant(), 2},
         {QStringLiteral("A"), 2.0, 4},
         {QVariant(), 1.0, 1}},
    };
    for (const QList<Row> &rows : packets) {
        DataPacket packet;
        packet.addField(QStringLiteral("CODE"), FieldType::Text, 2);
        packet.addField(QStringLiteral("COST"), FieldType::Float);
        packet.addField(QStringLiteral("ID"), FieldType::Integer);
        for (const Row &row : rows)
            packet.appendRow({row.code, row.cost, row.id});
        TClientDataSet ds;
        ds.setIndexFieldNames(QStringLiteral("CODE;COST"));
        ds.setData(packet);
        QList<int> ids;
        for (ds.First(); !ds.Eof(); ds.Next())
            ids.append(ds.FieldByName(QStringLiteral("ID"))->AsInteger());
        // The first id tells which packet failed, 1 for the ordered one and 6 for the shuffled
        // one.
        EXPECT_EQ(ids, (QList<int> {1, 2, 3, 4, 5, 6})) << rows.first().id;
    }
}

// An index on a calculated integer field orders by the computed values, whatever the stored
// cells hold; rows that arrive in the reverse of that order come out sorted.
TEST(ClientDataSetIndexOrder, ACalculatedIntegerFieldOrdersByItsComputedValue)
{
    TClientDataSet ds;
    // The packet below carries only ID; RANK exists only in the data set and is filled by the
    // handler.
    ds.addField(QStringLiteral("ID"), FieldType::Integer);
    ds.addCalculatedField(QStringLiteral("RANK"), FieldType::Integer);
    // Computed so that the packet's order (ids 1..5) is the reverse of the rank's.
    ds.setOnCalcFields([](TClientDataSet &set) {
        set.FieldByName(QStringLiteral("RANK"))
            ->setAsInteger(100 - 10 * set.FieldByName(QStringLiteral("ID"))->AsInteger());
    });
    DataPacket packet;
    packet.addField(QStringLiteral("ID"), FieldType::Integer);
    for (int id = 1; id <= 5; ++id)
        packet.appendRow({id});
    ds.setData(packet);
    // Set after loading this time, so rows already present have to be reordered. Ranks run from 90
    // for id 1 down to 50 for id 5.
    ds.setIndexFieldNames(QStringLiteral("RANK"));

    const auto ids = [&ds] {
        QList<int> found;
        for (ds.First(); !ds.Eof(); ds.Next())
            found.append(ds.FieldByName(QStringLiteral("ID"))->AsInteger());
        return found;
    };
    EXPECT_EQ(ids(), (QList<int> {5, 4, 3, 2, 1}));

    // A posted edit recomputes the rank and moves the row.
    ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), 5));
    ds.Edit();
    // Id 0 gives rank 100, so the row moves from first place to last, behind id 1 with 90.
    ds.FieldByName(QStringLiteral("ID"))->setAsInteger(0);
    ds.Post();
    EXPECT_EQ(ids(), (QList<int> {4, 3, 2, 1, 0}));
}

} // namespace
