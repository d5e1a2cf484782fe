/*
 * Presents the rows of a data source as a table, fetching and formatting each cell when a view
 * asks for it, with no copy of the rows kept here. The constructor subscribes to the source's row
 * model, and a change there resets this model so that views ask for counts and cells again.
 */
#include "report/ReportColumnsModel.h"

#include "data/TDataSource.h"
#include "report/ReportValueFormat.h"

ReportColumnsModel::ReportColumnsModel(TDataSource *source, QList<ReportColumn> columns,
                                       QObject *parent)
    : QAbstractTableModel(parent)
    , m_source(source)
    , m_columns(std::move(columns))
{
    if (m_source)
        follow(m_source->model());
}

void ReportColumnsModel::follow(QAbstractItemModel *rows)
{
    if (!rows)
        return;
    // Rows are few and change all at once (a new packet): every change lays the grid out anew.
    const auto reset = [this] {
        // Nothing stands between the two calls because the source's rows have already changed when
        // the signal arrives.
        beginResetModel();
        endResetModel();
    };
    connect(rows, &QAbstractItemModel::modelReset, this, reset);
    connect(rows, &QAbstractItemModel::rowsInserted, this, reset);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, reset);
    connect(rows, &QAbstractItemModel::dataChanged, this, reset);
    connect(rows, &QAbstractItemModel::layoutChanged, this, reset);
}

int ReportColumnsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_source || !m_source->isOpen())
        return 0;
    return m_source->rowCount();
}

int ReportColumnsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ReportColumnsModel::data(const QModelIndex &index, int role) const
{
    // A closed or deleted source has a row count of 0, so this test also keeps the code below from
    // using a null m_source.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const ReportColumn &column = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        // The value is formatted before shown looks it up, so the keys of a column's value list
        // must match the formatted text.
        return column.shown(
            formatReportValue(m_source->fieldValue(index.row(), column.field), column.format));
    case Qt::TextAlignmentRole:
        return int((column.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant ReportColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0
        || section >= columnCount())
        return QVariant();
    return m_columns.at(section).heading;
}
