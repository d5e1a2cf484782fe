/*
 * Converts between a field's stored value and the types callers ask for. Reads fetch the dataset's
 * current value and switch on the field type; writes first bring the input to the field's stored
 * form, then hand it to the dataset through setValue or Clear. A null is an invalid QVariant, and
 * dates travel as OLE numbers. Conversions that do not apply leave their switch and end in a
 * DataSetError naming the field.
 */
#include "core/Field.h"
#include "core/ClientDataSet.h"
#include "core/FormatDateTime.h"
#include "core/OleDate.h"
#include "core/TextConversion.h"

#include <cmath>
#include <limits>

namespace {

// Must pass before a double is cast to qint32, since casting one out of range is undefined. Both
// limits are exact as doubles, and NaN fails the comparisons.
bool fitsInteger(double rounded)
{
    return rounded >= double(std::numeric_limits<qint32>::min())
        && rounded <= double(std::numeric_limits<qint32>::max());
}

} // namespace

// A size is kept for text fields only; the other types report 0 whatever was passed.
TField::TField(TClientDataSet *dataSet, const QString &name, FieldType type, int size)
    : m_dataSet(dataSet)
    , m_name(name)
    , m_type(type)
    , m_size(type == FieldType::Text ? size : 0)
{ }

QString TField::DisplayLabel() const
{
    // The flag, not the text, tells whether a label was set, so an empty label can be set on
    // purpose.
    return m_hasDisplayLabel ? m_displayLabel : m_name;
}

void TField::setDisplayLabel(const QString &label)
{
    m_displayLabel = label;
    m_hasDisplayLabel = true;
}

int TField::DisplayWidth() const
{
    // A negative width means unset, so setting -1 brings the default back.
    if (m_displayWidth >= 0)
        return m_displayWidth;
    return m_type == FieldType::Text ? m_size : 10;
}

void TField::setDisplayWidth(int width)
{
    m_displayWidth = width;
}

void TField::setCalculated(bool calculated)
{
    if (m_dataSet && m_dataSet->Active())
        throw DataSetError(
            QStringLiteral("Campo '%1': o tipo do campo só muda com o conjunto de dados fechado.")
                .arg(m_name));
    // The kind is changed before the renumbering, because a calculated field's m_column is its
    // slot among the calculated values.
    m_kind = calculated ? FieldKind::Calculated : FieldKind::Data;
    if (m_dataSet)
        m_dataSet->renumberCalcFields();
}

bool TField::IsNull() const
{
    return !Value().isValid();
}

QVariant TField::Value() const
{
    return m_dataSet->currentValue(this);
}

void TField::setValue(const QVariant &value)
{
    m_dataSet->writeValue(this, value);
}

void TField::Clear()
{
    m_dataSet->writeValue(this, QVariant());
}

void TField::conversionError(const char *wanted) const
{
    // AsString goes through textOf, which does not raise conversion errors itself, so building
    // this message cannot come back here.
    throw DataSetError(
        QStringLiteral("Campo '%1' (%2): o valor '%3' não pode ser lido como %4.")
            .arg(m_name, fieldTypeName(m_type), AsString(), QString::fromLatin1(wanted)));
}

QString TField::textOf(const QVariant &value, const QString &dateFormat) const
{
    // A null of any type reads as a null QString.
    if (!value.isValid())
        return QString();
    switch (m_type) {
    case FieldType::Text:
        return value.toString();
    case FieldType::Integer:
        return QString::number(value.toInt());
    case FieldType::Float:
        return floatToText(value.toDouble(), formatSettings());
    case FieldType::DateTime:
        return FormatDateTime(dateFormat, fromOleDate(value.toDouble()));
    }
    return QString();
}

QString TField::AsString() const
{
    return textOf(Value(), QStringLiteral("c"));
}

double TField::AsFloat() const
{
    const QVariant value = Value();
    // Null reads as zero, so a caller that must tell null from 0 has to ask IsNull first.
    if (!value.isValid())
        return 0.0;
    switch (m_type) {
    case FieldType::Integer:
        return value.toInt();
    case FieldType::Float:
    case FieldType::DateTime:
        return value.toDouble();
    case FieldType::Text:
        if (const std::optional<double> number = textToFloat(value.toString(), formatSettings()))
            return *number;
        break;
    }
    // Reached only by a text that holds no number; the call does not return, so no result is
    // needed after it.
    conversionError("float");
}

QDateTime TField::AsDateTime() const
{
    // The type is checked before the value, so a numeric field raises here even when it is null.
    if (m_type == FieldType::Float || m_type == FieldType::Integer)
        conversionError("data");
    const QVariant value = Value();
    if (!value.isValid())
        return QDateTime();
    switch (m_type) {
    case FieldType::DateTime:
        return fromOleDate(value.toDouble());
    case FieldType::Text:
        if (const std::optional<QDateTime> date =
                textToDateTime(value.toString(), formatSettings()))
            return *date;
        break;
    case FieldType::Float:
    case FieldType::Integer:
        break;
    }
    conversionError("data");
}

qint32 TField::AsInteger() const
{
    // As in AsDateTime, the type decides first: a date field raises even when null.
    if (m_type == FieldType::DateTime)
        conversionError("inteiro");
    const QVariant value = Value();
    if (!value.isValid())
        return 0;
    switch (m_type) {
    case FieldType::Integer:
        return value.toInt();
    case FieldType::Float: {
        // Halves go to the even neighbour, as the platform rounded.
        const double rounded = std::nearbyint(value.toDouble());
        // The range is tested after rounding: 2147483647.4 becomes 2147483647 and passes, while
        // 2147483647.5 becomes 2147483648 and is refused.
        if (fitsInteger(rounded))
            return qint32(rounded);
        break;
    }
    case FieldType::Text:
        if (const std::optional<qint32> number = textToInteger(value.toString()))
            return *number;
        break;
    case FieldType::DateTime:
        break;
    }
    conversionError("inteiro");
}

namespace {

[[noreturn]] void refuseText(const TField &field, const QString &text)
{
    throw DataSetError(QStringLiteral("Campo '%1' (%2): '%3' não é um valor válido.")
                           .arg(field.FieldName(), fieldTypeName(field.DataType()), text));
}

[[noreturn]] void refuseKind(const TField &field, const char *kind)
{
    throw DataSetError(
        QStringLiteral("Campo '%1' (%2) não pode receber %3.")
            .arg(field.FieldName(), fieldTypeName(field.DataType()), QString::fromUtf8(kind)));
}

} // namespace

// Reads the text by the field's type and stores the result; a text that cannot be read leaves the
// switch and is refused with the field unchanged.
void TField::setAsString(const QString &value)
{
    // A blank text is no value for any field but a text one.
    if (m_type != FieldType::Text && value.trimmed().isEmpty()) {
        Clear();
        return;
    }
    switch (m_type) {
    case FieldType::Text:
        setValue(value.isNull() ? QString(QLatin1String("")) : value);
        return;
    case FieldType::Integer:
        if (const std::optional<qint32> number = textToInteger(value)) {
            setValue(*number);
            return;
        }
        break;
    case FieldType::Float:
        if (const std::optional<double> number = textToFloat(value, formatSettings())) {
            setValue(*number);
            return;
        }
        break;
    case FieldType::DateTime:
        if (const std::optional<QDateTime> date = textToDateTime(value, formatSettings())) {
            // Stored as the OLE number, the form that AsDateTime and textOf turn back into a date.
            setValue(toOleDate(*date));
            return;
        }
        break;
    }
    refuseText(*this, value);
}

void TField::setAsFloat(double value)
{
    // Refused before the type is looked at, because packet columns use NaN as their mark for null.
    if (!std::isfinite(value))
        refuseKind(*this, "um número não finito");
    switch (m_type) {
    case FieldType::Float:
    case FieldType::DateTime:
        setValue(value);
        return;
    case FieldType::Integer: {
        const double rounded = std::nearbyint(value);
        // The message quotes the value as given, not the rounded one; 17 significant digits are
        // enough to identify a double exactly.
        if (!fitsInteger(rounded))
            refuseText(*this, QString::number(value, 'g', 17));
        setValue(qint32(rounded));
        return;
    }
    case FieldType::Text:
        setValue(floatToText(value, formatSettings()));
        return;
    }
}

// An invalid date clears a date field but writes an empty text to a text field; numeric fields
// refuse dates, valid or not.
void TField::setAsDateTime(const QDateTime &value)
{
    switch (m_type) {
    case FieldType::DateTime:
        if (!value.isValid())
            Clear();
        else
            setValue(toOleDate(value));
        return;
    case FieldType::Text:
        setValue(value.isValid() ? FormatDateTime(QStringLiteral("c"), value)
                                 : QString(QLatin1String("")));
        return;
    case FieldType::Float:
    case FieldType::Integer:
        break;
    }
    refuseKind(*this, "uma data");
}

void TField::setAsInteger(qint32 value)
{
    switch (m_type) {
    case FieldType::Integer:
        setValue(value);
        return;
    case FieldType::Float:
        // Float fields store doubles, and a double holds each 32-bit integer exactly.
        setValue(double(value));
        return;
    case FieldType::Text:
        setValue(QString::number(value));
        return;
    // A date field refuses an integer, although setAsFloat accepts a number as its OLE value.
    case FieldType::DateTime:
        break;
    }
    refuseKind(*this, "um inteiro");
}

QString TField::DisplayText() const
{
    return displayTextOf(Value());
}

// Takes the value as an argument so that a grid can format any row, not just the current one.
// Dates are written with "c", the same as in AsString.
QString TField::displayTextOf(const QVariant &value) const
{
    return textOf(value, QStringLiteral("c"));
}
