/*
 * Checks the packet itself: what it stores, what it refuses, and how copies behave when one of
 * them changes. Values go in through appendRow and setValue, are brought to one form per field
 * type, and come back through value(). Rejected writes must raise PacketError and leave the packet
 * as it was, so those tests look at the contents again after each exception. Several tests use
 * empty, copied or moved-from packets, because data shared between packets must not let a change
 * in one show in another.
 */
#include "core/DataPacket.h"
#include "core/DataPacketCodec.h"
#include "CoreTestData.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

TEST(DataPacket, StoresCellsInTheirNormalForm)
{
    DataPacket packet;
    packet.addField(QStringLiteral("T"), FieldType::Text, 3);
    packet.addField(QStringLiteral("D"), FieldType::DateTime);
    packet.addField(QStringLiteral("F"), FieldType::Float);
    packet.addField(QStringLiteral("I"), FieldType::Integer);
    // The values come in as types other than the stored ones: a QDate, an int for the Float field
    // and a 64-bit integer for the Integer field. They have to end as 45292.0, a double and an
    // int.
    packet.appendRow({QStringLiteral("abc"), QDate(2024, 1, 1), 2, qlonglong(7)});
    // Dates are stored as days with the time as a fraction. From 45292 for 2024-01-01, the 366 and
    // 365 days of two years give 46023, 73 more reach 15 March at 46096, and noon adds 0.5.
    packet.appendRow(
        {QVariant(), QDateTime(QDate(2026, 3, 15), QTime(12, 0), QTimeZone::utc()), 1.5, 0});

    EXPECT_EQ(packet.rowCount(), 2);
    EXPECT_EQ(packet.value(0, 0).typeId(), QMetaType::QString);
    EXPECT_EQ(packet.value(0, 1), QVariant(45292.0));
    EXPECT_EQ(packet.value(0, 2).typeId(), QMetaType::Double);
    EXPECT_EQ(packet.value(0, 3), QVariant(7));
    // QVariant compares numbers across types, so the line above would also pass for a 64-bit 7.
    // The type has to be checked by itself.
    EXPECT_EQ(packet.value(0, 3).typeId(), QMetaType::Int);
    EXPECT_FALSE(packet.value(1, 0).isValid());
    EXPECT_EQ(packet.value(1, 1), QVariant(46096.5));
}

// Empty packets share their data until one is written to.
TEST(DataPacket, FillingOneEmptyPacketLeavesTheOthersEmpty)
{
    DataPacket filled;
    const DataPacket untouched;
    filled.addField(QStringLiteral("I"), FieldType::Integer);
    filled.appendRow({1});
    // Made after the write, while the other was made before it. If the write had gone into the
    // shared empty data, one or both of them would show the new field.
    const DataPacket later;
    EXPECT_EQ(filled.fieldCount(), 1);
    EXPECT_EQ(filled.rowCount(), 1);
    for (const DataPacket *empty : {&untouched, &later}) {
        EXPECT_EQ(empty->fieldCount(), 0);
        EXPECT_EQ(empty->rowCount(), 0);
    }
}

TEST(DataPacket, AnEmptyPacketOutlivesTheThreadThatMadeIt)
{
    std::vector<DataPacket> made(2);
    // The thread makes one empty packet and a copy of it, and ends before either is used. Data
    // tied to that thread's lifetime would be gone by then.
    std::thread maker([&made] {
        made[0] = DataPacket();
        made[1] = made[0];
    });
    // Joining first also orders the thread's writes before the reads below, so the vector needs no
    // lock.
    maker.join();
    // The two packets may still share data here, so filling the first must not reach the second.
    made[0].addField(QStringLiteral("I"), FieldType::Integer);
    made[0].appendRow({1});
    EXPECT_EQ(made[0].rowCount(), 1);
    EXPECT_EQ(made[1].fieldCount(), 0);
    EXPECT_EQ(made[1].rowCount(), 0);
}

TEST(DataPacket, AMovedFromPacketIsAnEmptyOneThatTakesFieldsAgain)
{
    DataPacket source = branchServicePacket();
    const DataPacket taken = std::move(source);
    EXPECT_EQ(taken, branchServicePacket());
    // NOLINTNEXTLINE(bugprone-use-after-move): what a moved-from packet reads is the point here
    EXPECT_EQ(source.fieldCount(), 0);
    EXPECT_EQ(source.rowCount(), 0);
    // Reading a cell of a packet with no fields gives an invalid QVariant instead of raising.
    EXPECT_EQ(source.value(0, 0), QVariant());
    // The new field must start at column 0, with nothing left of the fields that were moved away.
    source.addField(QStringLiteral("I"), FieldType::Integer);
    source.appendRow({1});
    EXPECT_EQ(source.value(0, 0), QVariant(1));
}

TEST(DataPacket, AnEmptyPacketEqualsAnotherHoweverItWasMade)
{
    const DataPacket made;
    DataPacket cleared;
    // Clearing and reserving may touch the packet's storage, but capacity is not content and must
    // not count in a comparison.
    cleared.clearRows();
    cleared.reserveRows(8);
    const DataPacket decoded = decodePacket(std::string_view(R"({"fields":[],"rows":[]})"));
    // The cast gives both pointers the same const type, without which the braced list has no
    // single element type to deduce.
    for (const DataPacket *other : {static_cast<const DataPacket *>(&cleared), &decoded}) {
        // Compared in both directions, so that a shortcut for empty data on one side can't give a
        // different answer on the other.
        EXPECT_EQ(made, *other);
        EXPECT_EQ(*other, made);
    }
    EXPECT_NE(made, branchServicePacket());
    EXPECT_NE(branchServicePacket(), decoded);
}

TEST(DataPacket, RefusesValuesThatDoNotFit)
{
    DataPacket packet;
    packet.addField(QStringLiteral("T"), FieldType::Text, 3);
    packet.addField(QStringLiteral("D"), FieldType::DateTime);
    packet.addField(QStringLiteral("F"), FieldType::Float);
    packet.addField(QStringLiteral("I"), FieldType::Integer);
    // Starts with a row of nulls, so after each refusal a valid cell would mean that the value was
    // stored anyway.
    packet.appendEmptyRow();
    // Each case breaks one rule: 4 characters in a size of 3, a number for text, a date as text, a
    // day count out of range, NaN and infinity, and so on. The integer limit is passed by exactly
    // one, at 2147483648, computed in 64 bits so that the sum itself doesn't overflow. Neither
    // text nor a boolean is turned into a number.
    const struct
    {
        int column;
        QVariant value;
    } cases[] = {
        {0, QStringLiteral("abcd")},
        {0, 5},
        {1, QStringLiteral("2024-01-01")},
        {1, 1e12},
        {2, std::numeric_limits<double>::quiet_NaN()},
        {2, std::numeric_limits<double>::infinity()},
        {2, QStringLiteral("1.5")},
        {3, 1.5},
        {3, qlonglong(std::numeric_limits<qint32>::max()) + 1},
        {3, true},
    };
    for (const auto &c : cases) {
        EXPECT_THROW(packet.setValue(0, c.column, c.value), PacketError)
            << c.column << " " << c.value.toString().toStdString();
        EXPECT_FALSE(packet.value(0, c.column).isValid()) << "the refused value was stored";
    }
    // Two values for four fields: a short row is refused whole rather than padded with nulls, so
    // the row count stays at 1.
    EXPECT_THROW(packet.appendRow({QVariant(), QVariant()}), PacketError);
    EXPECT_EQ(packet.rowCount(), 1);
}

TEST(DataPacket, TextSizeCountsCharactersNotUnits)
{
    DataPacket packet;
    packet.addField(QStringLiteral("T"), FieldType::Text, 2);
    // One emoji (two UTF-16 units) and an accented letter: two characters.
    packet.appendRow({QString::fromUtf8("\xF0\x9F\x98\x80\xC3\xA7")});
    EXPECT_EQ(packet.rowCount(), 1);
    // Both strings are 3 UTF-16 units and 6 bytes of UTF-8. Only counting characters, 2 against 3,
    // accepts the first and refuses this one.
    EXPECT_THROW(packet.appendRow({QString::fromUtf8("\xC3\xA7\xC3\xA7\xC3\xA7")}), PacketError);
}

// Just past each end of the rows and of the fields: reading gives a null, writing raises and
// changes nothing. The rows were cleared and one added again, so that the storage just past the
// last row still holds cells of the rows before.
TEST(DataPacket, CellsOutsideThePacket)
{
    DataPacket packet = branchServicePacket();
    // Read before clearRows(), since the cells can't be reached through the packet afterwards.
    const QList<QVariant> firstRow = {packet.value(0, 0), packet.value(0, 1), packet.value(0, 2),
                                      packet.value(0, 3), packet.value(0, 4), packet.value(0, 5)};
    packet.clearRows();
    packet.appendRow(firstRow);
    const DataPacket before = packet;
    // With one row and six fields the positions are (1, 0), (-1, 0), (0, 6), (0, -1) and (1, 5),
    // each a single step outside.
    const struct
    {
        const char *where;
        int row;
        int column;
    } cases[] = {
        {"row count", packet.rowCount(), 0},
        {"row -1", -1, 0},
        {"field count", 0, packet.fieldCount()},
        {"field -1", 0, -1},
        {"row count, last field", packet.rowCount(), packet.fieldCount() - 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_FALSE(packet.value(c.row, c.column).isValid());
        // A one-character text fits column 0, so for the first two cases only the position can be
        // the reason for the refusal.
        EXPECT_THROW(packet.setValue(c.row, c.column, QStringLiteral("0")), PacketError);
        EXPECT_EQ(packet, before);
        EXPECT_EQ(packet.rowCount(), 1);
    }
    // The last cell inside is still reached.
    EXPECT_EQ(packet.value(0, packet.fieldCount() - 1), QVariant(0));
}

TEST(DataPacket, FieldDescriptionsAreChecked)
{
    DataPacket packet;
    packet.addField(QStringLiteral("CDFILIAL"), FieldType::Text, 4);
    // Names are matched without regard to case, so this is a duplicate of the field above.
    EXPECT_THROW(packet.addField(QStringLiteral("cdfilial"), FieldType::Text, 4), PacketError);
    EXPECT_THROW(packet.addField(QString(), FieldType::Integer), PacketError);
    // A text field needs a size above zero, while the Float field below may not be given one.
    EXPECT_THROW(packet.addField(QStringLiteral("X"), FieldType::Text, 0), PacketError);
    EXPECT_THROW(packet.addField(QStringLiteral("Y"), FieldType::Float, 8), PacketError);
    // None of the four refused calls may leave a field behind.
    EXPECT_EQ(packet.fieldCount(), 1);
    EXPECT_EQ(packet.fieldIndex(QStringLiteral("CdFilial")), 0);
    EXPECT_EQ(packet.fieldIndex(QStringLiteral("NMFILIAL")), -1);
}

TEST(DataPacket, AddingAFieldToRowsGivesNulls)
{
    DataPacket packet = branchServicePacket();
    const int rows = packet.rowCount();
    packet.addField(QStringLiteral("NOVO"), FieldType::Integer);
    EXPECT_EQ(packet.rowCount(), rows);
    for (int row = 0; row < rows; ++row) {
        // The packet had six fields, so the new one is column 6. It must read as null in each old
        // row, with column 0 unmoved.
        EXPECT_FALSE(packet.value(row, 6).isValid());
        EXPECT_EQ(packet.value(row, 0), branchServicePacket().value(row, 0));
    }
}

TEST(DataPacket, CopiesAreIndependent)
{
    const DataPacket original = branchServicePacket();
    DataPacket copy = original;
    // The copy may share its data with the original until this write, which has to separate the
    // two first.
    copy.setValue(0, 0, QStringLiteral("9999"));
    EXPECT_EQ(original.value(0, 0), QVariant(QStringLiteral("0002")));
    EXPECT_NE(copy, original);
}

} // namespace
