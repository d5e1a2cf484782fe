#include "DataPacket.h"
#include "DataPacketData_p.h"
#include "OleDate.h"

#include <QDateTime>

#include <cmath>
#include <limits>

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

namespace {

const QVariant nullCell;

} // namespace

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

DataPacket::DataPacket()
    : d(new DataPacketData)
{ }

DataPacket::DataPacket(const DataPacket &other) = default;
DataPacket::DataPacket(DataPacket &&other) noexcept = default;
DataPacket &DataPacket::operator=(const DataPacket &other) = default;
DataPacket &DataPacket::operator=(DataPacket &&other) noexcept = default;
DataPacket::~DataPacket() = default;

void DataPacket::addField(const QString &name, FieldType type, int size)
{
    addField(PacketField {name, type, size});
}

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
    DataPacketData &data = *d;
    const int oldCount = int(data.fields.size());
    if (data.rows > 0) {
        QList<QVariant> cells;
        cells.reserve(qsizetype(data.rows) * (oldCount + 1));
        for (int row = 0; row < data.rows; ++row) {
            for (int col = 0; col < oldCount; ++col)
                cells.append(data.cells.at(qsizetype(row) * oldCount + col));
            cells.append(QVariant());
        }
        data.cells = std::move(cells);
    }
    data.fields.append(field);
}

const QList<PacketField> &DataPacket::fields() const
{
    return d->fields;
}

const PacketField &DataPacket::field(int column) const
{
    return d->fields.at(column);
}

int DataPacket::fieldIndex(const QString &name) const
{
    const QList<PacketField> &fields = d->fields;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int DataPacket::fieldCount() const
{
    return int(d->fields.size());
}

int DataPacket::rowCount() const
{
    return d->rows;
}

void DataPacket::reserveRows(int rows)
{
    d->cells.reserve(qsizetype(rows) * d->fields.size());
}

void DataPacket::appendRow(const QList<QVariant> &values)
{
    const int width = fieldCount();
    if (values.size() != width)
        throw PacketError(QStringLiteral("Linha %1 com %2 valores; o pacote tem %3 campos.")
                              .arg(d->rows + 1)
                              .arg(values.size())
                              .arg(width));
    QList<QVariant> stored;
    stored.reserve(width);
    for (int col = 0; col < width; ++col)
        stored.append(normalized(col, values.at(col)));
    DataPacketData &data = *d;
    data.cells.append(stored);
    ++data.rows;
}

int DataPacket::appendEmptyRow()
{
    DataPacketData &data = *d;
    data.cells.resize(data.cells.size() + data.fields.size());
    return data.rows++;
}

const QVariant &DataPacket::value(int row, int column) const
{
    if (row < 0 || row >= d->rows || column < 0 || column >= d->fields.size())
        return nullCell;
    return d->cells.at(qsizetype(row) * d->fields.size() + column);
}

void DataPacket::setValue(int row, int column, const QVariant &value)
{
    if (row < 0 || row >= d->rows || column < 0 || column >= d->fields.size())
        throw PacketError(QStringLiteral("Célula fora do pacote: linha %1, coluna %2.")
                              .arg(row + 1)
                              .arg(column + 1));
    QVariant stored = normalized(column, value);
    DataPacketData &data = *d;
    data.cells[qsizetype(row) * data.fields.size() + column] = std::move(stored);
}

void DataPacket::clearRows()
{
    d->cells.clear();
    d->rows = 0;
}

QVariant DataPacket::normalized(int column, const QVariant &value) const
{
    return normalizedFor(d->fields.at(column), value);
}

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
        [[fallthrough]];
    case FieldType::Float: {
        if (typeId == QMetaType::Double || typeId == QMetaType::Float || typeId == QMetaType::Int
            || typeId == QMetaType::LongLong || typeId == QMetaType::UInt
            || typeId == QMetaType::ULongLong) {
            const double number = value.toDouble();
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

bool DataPacket::operator==(const DataPacket &other) const
{
    if (d == other.d)
        return true;
    return d->fields == other.d->fields && d->rows == other.d->rows && d->cells == other.d->cells;
}
