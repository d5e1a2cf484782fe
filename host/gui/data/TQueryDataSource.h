#pragma once

#include "data/TADOIBQuery.h"
#include "data/TClientDataSetSource.h"
#include "host_export.h"

#include <QPointer>

// A data source over a query's rows; opening it runs the query.
class HOST_EXPORT TQueryDataSource : public TClientDataSetSource
{
    Q_OBJECT

public:
    explicit TQueryDataSource(TADOIBQuery *query = nullptr, QObject *parent = nullptr);

    TADOIBQuery *Query() const { return m_query; }
    void setQuery(TADOIBQuery *query);

    void open() override;
    bool isOpen() const override;

private:
    QPointer<TADOIBQuery> m_query;
};
