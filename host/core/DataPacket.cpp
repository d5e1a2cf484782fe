/*
 * Keeps a table of named, typed fields as one column of storage per field, and moves values in and
 * out of it as QVariant. Appended rows and single-cell writes pass through normalizedFor, which
 * checks a value against its field and turns it into the form the column holds. Text columns hold
 * indexes into a pool of strings, and the other types hold doubles. A null is an invalid QVariant
 * outside, a negative index in a text column and a NaN in a number column. Reads go through data()
 * and writes that may need storage through writable(), which creates it on first use.
 */
#include "core/DataPacket.h"
#include "core/DataPacketData_p.h"
#include "core/OleDate.h"
#include "core/SqueezeIfWorth_p.h"

#include <QDateTime>
#include <QVarLengthArray>

#include <cmath>
#include <limits>

// toStdString gives UTF-8, so what() returns the accented messages in that encoding.
PacketError::PacketError(const QString &message)
    : std::runtime_error(message.toStdString())
{ }

QString fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Text:
        return QStringLiteral("text");
    case FieldType::DateTime:
        return QStringLiteral("datetime");
    case FieldType::Float:
        return QStringLiteral("float");
    case FieldType::Integer:
        return QStringLiteral("integer");
    }
    return QStringLiteral("?");
}

// Each low surrogate takes one off the UTF-16 size: a letter followed by an emoji has size 3 and
// one low surrogate, so the length is 2.
int textLength(const QString &text)
{
    // Characters, not UTF-16 units: a surrogate pair is one character.
    qsizetype count = text.size();
    for (const QChar c : text) {
        if (c.isLowSurrogate())
            --count;
    }
    return int(count);
}

namespace {

// What a packet without data of its own reads: every variant holds a packet and few are one, so
// an empty packet allocates nothing and counts on nothing until it is written to.
const DataPacketData &emptyPacketData()
{
    static const DataPacketData empty;
    return empty;
}

} // namespace

DataPacket::DataPacket() = default;

DataPacket::DataPacket(const DataPacket &other) = default;
DataPacket::DataPacket(DataPacket &&other) noexcept = default;
DataPacket &DataPacket::operator=(const DataPacket &other) = default;
DataPacket &DataPacket::operator=(DataPacket &&other) noexcept = default;
DataPacket::~DataPacket() = default;

void DataPacket::addField(const QString &name, FieldType type, int size)
{
    addField(PacketField {name, type, size});
}

// All checks come before writable(), so a refused field leaves the packet as it was. Names clash
// regardless of case, because fieldIndex compares them that way.
void DataPacket::addField(const PacketField &field)
{
    if (field.name.isEmpty())
        throw PacketError(QStringLiteral("Campo sem nome no pacote."));
    if (fieldIndex(field.name) >= 0)
        throw PacketError(QStringLiteral("Campo '%1' repetido no pacote.").arg(field.name));
    if (field.type == FieldType::Text && field.size < 1)
        throw PacketError(
            QStringLiteral("Campo '%1': texto precisa de tamanho maior que zero.").arg(field.name));
    if (field.type != FieldType::Text && field.size != 0)
        throw PacketError(QStringLiteral("Campo '%1': só texto tem tamanho (%2 dado).")
                              .arg(field.name)
                              .arg(field.size));
    DataPacketData &data = writable();
    PacketColumn column;
    column.type = field.type;
    // A field may be added when rows already exist; they read null in the new column.
    column.resize(data.rows);
    // fields and columns run in parallel, the same position meaning the same field, so both must
    // grow together.
    data.columns.push_back(std::move(column));
    data.fields.append(field);
}

const QList<PacketField> &DataPacket::fields() const
{
    return data().fields;
}

const PacketField &DataPacket::field(int column) const
{
    return data().fields.at(column);
}

// Gives the first field with that name, ignoring case, or -1 when there is none.
int DataPacket::fieldIndex(const QString &name) const
{
    const QList<PacketField> &fields = data().fields;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int DataPacket::fieldCount() const
{
    return int(data().fields.size());
}

int DataPacket::rowCount() const
{
    return data().rows;
}

// Has no effect on a packet without data, so it is useful only after the fields have been added.
// It sets aside capacity and leaves the row count alone.
void DataPacket::reserveRows(int rows)
{
    if (!d)
        return;
    for (PacketColumn &column : d->columns)
        column.reserve(rows);
}

// Values come in field order, one per field, with an invalid QVariant for a null. The row number
// in the message counts from 1.
void DataPacket::appendRow(const QList<QVariant> &values)
{
    const int width = fieldCount();
    if (values.size() != width)
        throw PacketError(QStringLiteral("Linha %1 com %2 valores; o pacote tem %3 campos.")
                              .arg(rowCount() + 1)
                              .arg(values.size())
                              .arg(width));
    // Every value is checked before any is stored, so that a refused row leaves no trace; on
    // the stack, since servers fill packets row by row.
    QVarLengthArray<QVariant, 32> stored;
    stored.reserve(width);
    for (int col = 0; col < width; ++col)
        stored.append(normalized(col, values.at(col)));
    DataPacketData &data = writable();
    for (int col = 0; col < width; ++col) {
        PacketColumn &column = data.columns[std::size_t(col)];
        const QVariant &cell = stored.at(col);
        if (!cell.isValid())
            column.appendNull();
        else if (column.isText())
            column.appendText(cell.toString());
        else
            column.appendNumber(cell.toDouble());
    }
    ++data.rows;
}

// Returns the index of the new row: with 3 rows it returns 3 and the count becomes 4.
int DataPacket::appendEmptyRow()
{
    DataPacketData &data = writable();
    for (PacketColumn &column : data.columns)
        column.appendNull();
    return data.rows++;
}

// A position outside the packet reads as an invalid QVariant, just like a null cell, whereas
// setValue raises for it. A DateTime cell comes back as its OLE number, not as a QDateTime.
QVariant DataPacket::value(int row, int column) const
{
    const DataPacketData &data = this->data();
    if (row < 0 || row >= data.rows || column < 0 || column >= data.fields.size())
        return QVariant();
    return data.columns[std::size_t(column)].value(row);
}

void DataPacket::setValue(int row, int column, const QVariant &value)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= fieldCount())
        throw PacketError(QStringLiteral("Célula fora do pacote: linha %1, coluna %2.")
                              .arg(row + 1)
                              .arg(column + 1));
    // Normalizing first means that a refused value raises before the column is touched.
    const QVariant stored = normalized(column, value);
    writable().columns[std::size_t(column)].set(row, stored);
}

// Fields stay and rows go. Each column is replaced by a new one, which drops its string pool too;
// the type is carried over because it decides which storage the column uses.
void DataPacket::clearRows()
{
    if (!d)
        return;
    DataPacketData &data = *d;
    for (PacketColumn &column : data.columns) {
        PacketColumn empty;
        empty.type = column.type;
        column = std::move(empty);
    }
    data.rows = 0;
}

QVariant DataPacket::normalized(int column, const QVariant &value) const
{
    return normalizedFor(data().fields.at(column), value);
}

// Returns what a column stores: an invalid QVariant for null, a QString for Text, a double for
// DateTime and Float, an int for Integer. Any other value raises PacketError; text is never
// converted to a number, nor a number to text.
QVariant DataPacket::normalizedFor(const PacketField &field, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    const auto refuse = [&field, &value]() -> PacketError {
        return PacketError(QStringLiteral("Campo '%1' (%2) não aceita o valor '%3' (%4).")
                               .arg(field.name, fieldTypeName(field.type), value.toString(),
                                    QString::fromLatin1(value.typeName())));
    };
    const int typeId = value.typeId();
    switch (field.type) {
    case FieldType::Text: {
        if (typeId != QMetaType::QString)
            throw refuse();
        const QString text = value.toString();
        // The UTF-16 size is never below the character count, so the count is needed only when the
        // size exceeds the limit. With a limit of 2, a letter and an emoji have size 3 but 2
        // characters, and pass.
        if (text.size() > field.size && textLength(text) > field.size)
            throw PacketError(
                QStringLiteral("Campo '%1': texto de %2 caracteres passa do tamanho %3.")
                    .arg(field.name)
                    .arg(textLength(text))
                    .arg(field.size));
        return value;
    }
    case FieldType::DateTime:
        if (typeId == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            if (!dt.isValid())
                throw refuse();
            return toOleDate(dt);
        }
        if (typeId == QMetaType::QDate) {
            const QDate date = value.toDate();
            if (!date.isValid())
                throw refuse();
            return toOleDate(date);
        }
        // A number given to a DateTime field is taken as an OLE date already and shares the
        // numeric checks of Float.
        [[fallthrough]];
    case FieldType::Float: {
        if (typeId == QMetaType::Double || typeId == QMetaType::Float || typeId == QMetaType::Int
            || typeId == QMetaType::LongLong || typeId == QMetaType::UInt
            || typeId == QMetaType::ULongLong) {
            const double number = value.toDouble();
            // A NaN must not get in, since the column would read it back as null.
            if (!std::isfinite(number))
                throw refuse();
            if (field.type == FieldType::DateTime && !fromOleDate(number).isValid())
                throw refuse();
            return number;
        }
        throw refuse();
    }
    case FieldType::Integer:
        if (typeId == QMetaType::Int)
            return value;
        if (typeId == QMetaType::LongLong || typeId == QMetaType::UInt
            || typeId == QMetaType::ULongLong || typeId == QMetaType::Short
            || typeId == QMetaType::UShort) {
            bool ok = false;
            const qlonglong number = value.toLongLong(&ok);
            // Above the signed 64-bit range the conversion wraps: 18446744073709551615 would
            // become -1 and pass the range check below, so unsigned values are compared before
            // that.
            if (ok && typeId == QMetaType::ULongLong
                && value.toULongLong() > quint64(std::numeric_limits<qint32>::max()))
                ok = false;
            if (!ok || number < std::numeric_limits<qint32>::min()
                || number > std::numeric_limits<qint32>::max())
                throw refuse();
            return int(number);
        }
        throw refuse();
    }
    throw refuse();
}

const DataPacketData &DataPacket::data() const
{
    return d ? *d : emptyPacketData();
}

// Callers that can refuse their input check it before coming here, so a refusal does not create
// storage.
DataPacketData &DataPacket::writable()
{
    if (!d)
        d = new DataPacketData;
    return *d;
}

// Fields must match in order as well as content. They are compared before the cells because the
// loop uses one column number for both packets.
bool DataPacket::operator==(const DataPacket &other) const
{
    if (d == other.d)
        return true;
    const DataPacketData &data = this->data();
    const DataPacketData &otherData = other.data();
    if (data.fields != otherData.fields || data.rows != otherData.rows)
        return false;
    for (std::size_t col = 0; col < data.columns.size(); ++col) {
        const PacketColumn &mine = data.columns[col];
        const PacketColumn &theirs = otherData.columns[col];
        for (int row = 0; row < data.rows; ++row) {
            if (!mine.equal(row, theirs, row))
                return false;
        }
    }
    return true;
}

// ---- column storage

void PacketColumn::reserve(int rows)
{
    if (isText())
        texts.reserve(std::size_t(rows));
    else
        numbers.reserve(std::size_t(rows));
}

// The type must be set beforehand, since it picks the vector that grows. Added rows are null.
void PacketColumn::resize(int rows)
{
    if (isText())
        texts.resize(std::size_t(rows), -1);
    else
        numbers.resize(std::size_t(rows), nullNumber);
}

void PacketColumn::appendNull()
{
    if (isText())
        texts.push_back(-1);
    else
        numbers.push_back(nullNumber);
}

// Only the last pooled string is compared, so runs of equal text share one entry: A, A, B, A pools
// A, B, A with indexes 0, 0, 1, 2. Different indexes may therefore hold equal text.
void PacketColumn::appendText(const QString &text)
{
    if (pool.isEmpty() || !pool.equals(pool.size() - 1, text))
        pool.appendShared(text);
    texts.push_back(qint32(pool.size() - 1));
}

QVariant PacketColumn::value(int row) const
{
    if (isText()) {
        const qint32 index = texts[std::size_t(row)];
        return index < 0 ? QVariant() : QVariant(pool.at(index));
    }
    const double number = numbers[std::size_t(row)];
    if (std::isnan(number))
        return QVariant();
    // Integers are held as doubles, which represent every 32-bit value exactly, so the cast back
    // loses nothing.
    if (type == FieldType::Integer)
        return int(number);
    return number;
}

void PacketColumn::set(int row, const QVariant &stored)
{
    if (isText()) {
        if (!stored.isValid()) {
            texts[std::size_t(row)] = -1;
            return;
        }
        // An edit appends to the pool: pooled strings may be shared by other rows.
        const QString text = stored.toString();
        const qint32 index = texts[std::size_t(row)];
        // Writing the same text back adds nothing to the pool.
        if (index >= 0 && pool.equals(index, text))
            return;
        texts[std::size_t(row)] = pool.appendShared(text);
        return;
    }
    numbers[std::size_t(row)] = stored.isValid() ? stored.toDouble() : nullNumber;
}

// Orders two rows of this column, nulls first and equal to each other.
int PacketColumn::compare(int a, int b) const
{
    if (isText()) {
        const qint32 x = texts[std::size_t(a)];
        const qint32 y = texts[std::size_t(b)];
        // The same index means the same string, or two nulls, so the pool is not consulted.
        if (x == y)
            return 0;
        if (x < 0 || y < 0)
            return x < 0 ? -1 : 1;
        return pool.compare(x, y);
    }
    const double x = numbers[std::size_t(a)];
    const double y = numbers[std::size_t(b)];
    const bool nullX = std::isnan(x);
    const bool nullY = std::isnan(y);
    if (nullX || nullY)
        return int(!nullX) - int(!nullY);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The columns may belong to different packets, whose indexes are unrelated, so the pooled strings
// are compared instead.
bool PacketColumn::equal(int row, const PacketColumn &other, int otherRow) const
{
    if (isText()) {
        const qint32 x = texts[std::size_t(row)];
        const qint32 y = other.texts[std::size_t(otherRow)];
        if (x < 0 || y < 0)
            return x < 0 && y < 0;
        return pool.equal(x, other.pool, y);
    }
    const double x = numbers[std::size_t(row)];
    const double y = other.numbers[std::size_t(otherRow)];
    // A NaN never equals itself, so two nulls need their own test.
    return x == y || (std::isnan(x) && std::isnan(y));
}

void PacketColumn::squeeze()
{
    squeezeIfWorth(numbers);
    squeezeIfWorth(texts);
    pool.squeeze();
}
