#pragma once

#include "host_export.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

class QAbstractItemModel;

// What the lookup button and the multi-select search need of the dataset they list: open it
// when closed, show it as an item model (visible rows, visible fields) and put it on a row.
class HOST_EXPORT TDataSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~TDataSource() override;

    virtual void open() = 0;
    virtual bool isOpen() const = 0;
    // Rows and columns as shown; valid while the dataset lives.
    virtual QAbstractItemModel *model() = 0;
    virtual int rowCount() const = 0;
    // Makes a model row the dataset's current row.
    virtual void setCurrentRow(int row) = 0;
    // The value of any field (shown or not) in a model row; raises for an unknown field.
    virtual QVariant fieldValue(int row, const QString &fieldName) const = 0;
    // The model row the dataset stands on; -1 when none.
    virtual int currentRow() const;
    // Whether the rows have a field of that name, shown or not.
    virtual bool hasField(const QString &fieldName) const;
    // Writes a field of a model row, the current row staying where it was; raises where the
    // source cannot be written.
    virtual void setFieldValue(int row, const QString &fieldName, const QVariant &value);
    // The model column that shows a field, or -1 when it is not shown.
    virtual int columnOf(const QString &fieldName) const = 0;
    // Display widths, in characters, of the model's columns.
    virtual QList<int> columnWidths() const = 0;
};
