/*
 * Lays check marks over a source model: a set of row numbers answers for the check state and the
 * optional mark column, and other data comes from the source. Views tick rows through setData(),
 * code through setChecked(); both end in setChecked(), which tells the views what changed.
 */
#include "components/CheckableRowsModel.h"

#include <algorithm>

QVariant CheckableRowsModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::CheckStateRole && index.isValid() && index.column() == 0)
        return m_checked.contains(index.row()) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::DisplayRole && index.isValid() && index.column() == m_markColumn)
        return m_checked.contains(index.row()) ? QStringLiteral("S") : QStringLiteral("N");
    return QIdentityProxyModel::data(index, role);
}

bool CheckableRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0)
        return false;
    // A partially checked value counts as unchecked.
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags CheckableRowsModel::flags(const QModelIndex &index) const
{
    // Editing is switched off for all columns because setData() takes nothing but the check state.
    Qt::ItemFlags result = QIdentityProxyModel::flags(index) & ~Qt::ItemIsEditable;
    if (index.isValid() && index.column() == 0)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

void CheckableRowsModel::setChecked(int row, bool checked)
{
    // Rows out of range and rows already in the wanted state return here, so no needless change
    // signal goes out.
    if (row < 0 || row >= rowCount() || m_checked.contains(row) == checked)
        return;
    if (checked)
        m_checked.insert(row);
    else
        m_checked.remove(row);
    const QModelIndex cell = index(row, 0);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
    // The mark column's text comes from the same set, so its cell must be repainted too.
    if (m_markColumn >= 0) {
        const QModelIndex mark = index(row, m_markColumn);
        emit dataChanged(mark, mark, {Qt::DisplayRole});
    }
}

QList<int> CheckableRowsModel::checkedRows() const
{
    QList<int> rows(m_checked.cbegin(), m_checked.cend());
    std::sort(rows.begin(), rows.end());
    return rows;
}
