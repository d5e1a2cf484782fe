#pragma once

#include "host_core_export.h"
#include "core/DataPacket.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

class TClientDataSet;

enum class FieldKind { Data, Calculated };

// A declared field of a client dataset. Reads and writes go to the dataset's current row; a
// write needs the dataset in edit mode (or, for a calculated field, inside its OnCalcFields).
// Conversions follow the platform: a text reads as a number or a date when it holds one, a
// float reads as an integer rounded, a date reads as its OLE number; anything else raises
// DataSetError naming the field.
class HOST_CORE_EXPORT TField
{
public:
    TField(TClientDataSet *dataSet, const QString &name, FieldType type, int size);

    TClientDataSet *DataSet() const { return m_dataSet; }
    const QString &FieldName() const { return m_name; }
    FieldType DataType() const { return m_type; }
    int Size() const { return m_size; }

    // Defaults to the field name.
    QString DisplayLabel() const;
    void setDisplayLabel(const QString &label);
    // Characters shown; defaults to Size for a text, 10 otherwise.
    int DisplayWidth() const;
    void setDisplayWidth(int width);
    bool Visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    FieldKind Kind() const { return m_kind; }
    bool Calculated() const { return m_kind == FieldKind::Calculated; }
    // Only while the dataset is closed.
    void setCalculated(bool calculated);
    // FormatDateTime letters for a date-time field's display text; empty: "c".

    bool IsNull() const;
    // The stored value (see DataPacket.h): null, QString, double or int.
    QVariant Value() const;
    void setValue(const QVariant &value);
    void Clear();

    QString AsString() const;
    double AsFloat() const;
    QDateTime AsDateTime() const;
    qint32 AsInteger() const;
    void setAsString(const QString &value);
    void setAsFloat(double value);
    void setAsDateTime(const QDateTime &value);
    void setAsInteger(qint32 value);

    // The text a grid shows: dates with DisplayFormat, floats in the locale's form.
    QString DisplayText() const;
    // DisplayText of a stored value of this field.
    QString displayTextOf(const QVariant &value) const;

private:
    friend class TClientDataSet;

    [[noreturn]] void conversionError(const char *wanted) const;
    // The text of a stored value, dates written with dateFormat.
    QString textOf(const QVariant &value, const QString &dateFormat) const;

    TClientDataSet *m_dataSet;
    QString m_name;
    FieldType m_type;
    int m_size;
    QString m_displayLabel;
    bool m_hasDisplayLabel = false;
    int m_displayWidth = -1;
    bool m_visible = true;
    FieldKind m_kind = FieldKind::Data;

    // Bound column of the loaded packet (data fields) or slot among the calculated values.
    int m_column = -1;
};
