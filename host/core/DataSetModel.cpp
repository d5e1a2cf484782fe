/*
 * Presents the client dataset to Qt views as a flat table, keeping no cells of its own. Each call
 * asks the dataset again for its visible fields and the value at a row, so a column number is a
 * position among visible fields only. The row and column counts also guard data() and
 * rowChanged(), which is how a closed dataset shows no cells.
 */
#include "core/DataSetModel_p.h"
#include "core/ClientDataSet.h"

DataSetModel::DataSetModel(TClientDataSet *dataSet)
    : QAbstractTableModel(dataSet)
    , m_dataSet(dataSet)
{ }

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent asks for children of a cell, which a table does not have.
    if (parent.isValid() || !m_dataSet->Active())
        return 0;
    return m_dataSet->RecordCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_dataSet->visibleFields().size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const TField *field = m_dataSet->visibleFields().at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return field->displayTextOf(m_dataSet->valueAt(index.row(), field));
    case Qt::EditRole:
        return m_dataSet->valueAt(index.row(), field);
    case Qt::TextAlignmentRole:
        if (field->DataType() == FieldType::Float || field->DataType() == FieldType::Integer)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Row headers count from 1, so row 0 shows 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    const QList<TField *> fields = m_dataSet->visibleFields();
    if (section < 0 || section >= fields.size())
        return QVariant();
    return fields.at(section)->DisplayLabel();
}

void DataSetModel::rowChanged(int row)
{
    const int columns = columnCount();
    // Without a row and a visible column there is no cell range to signal.
    if (row < 0 || row >= rowCount() || columns == 0)
        return;
    emit dataChanged(index(row, 0), index(row, columns - 1));
}
