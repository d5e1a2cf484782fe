#pragma once

#include "host_export.h"
#include "report/ReportDefinition.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

class TDataSource;

// The rows of a data source in a report's terms, for a grid beside the report: its columns in
// their order, under their headings, each value written as the report writes it.
class HOST_EXPORT ReportColumnsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    ReportColumnsModel(TDataSource *source, QList<ReportColumn> columns, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void follow(QAbstractItemModel *rows);

    QPointer<TDataSource> m_source;
    QList<ReportColumn> m_columns;
};
