#pragma once

#include "host_export.h"

#include <QIdentityProxyModel>
#include <QSet>

// Puts a check box on the first column of every row of a model, kept here and not in the
// source, so that a read-only dataset model can back a multi-select list.
class HOST_EXPORT CheckableRowsModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The column that reads "S" on a checked row and "N" on any other; -1 for none.
    void setMarkColumn(int column) { m_markColumn = column; }

    bool isChecked(int row) const { return m_checked.contains(row); }
    void setChecked(int row, bool checked);
    // Checked rows, in ascending order.
    QList<int> checkedRows() const;

private:
    QSet<int> m_checked;
    int m_markColumn = -1;
};
