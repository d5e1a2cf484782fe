/*
 * Declares a data source that forwards to a client dataset it does not own; a subclass reaches the
 * bound dataset through dataSet().
 */
#pragma once

#include "data/TDataSource.h"
#include "host_export.h"

#include "core/ClientDataSet.h"

#include <QPointer>

// A data source over a client dataset.
class HOST_EXPORT TClientDataSetSource : public TDataSource
{
    Q_OBJECT

public:
    explicit TClientDataSetSource(TClientDataSet *dataSet = nullptr, QObject *parent = nullptr);

    TClientDataSet *DataSet() const { return m_dataSet; }
    // Only rebinds; neither the old nor the new dataset is opened or closed.
    void setDataSet(TClientDataSet *dataSet) { m_dataSet = dataSet; }

    void open() override;
    bool isOpen() const override;
    QAbstractItemModel *model() override;
    int rowCount() const override;
    void setCurrentRow(int row) override;
    QVariant fieldValue(int row, const QString &fieldName) const override;
    int currentRow() const override;
    bool hasField(const QString &fieldName) const override;
    void setFieldValue(int row, const QString &fieldName, const QVariant &value) override;
    int columnOf(const QString &fieldName) const override;
    QList<int> columnWidths() const override;

protected:
    // Raises when no dataset is bound.
    TClientDataSet &dataSet() const;

private:
    // Becomes null by itself when the dataset is destroyed, and the source then behaves as if none
    // were bound.
    QPointer<TClientDataSet> m_dataSet;
};
