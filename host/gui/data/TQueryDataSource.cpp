/*
 * Hands the query's inner dataset to the base class and sends open and isOpen to the query itself.
 */
#include "data/TQueryDataSource.h"

#include "data/TADOIBQuery.h"
#include "errors/HostError.h"

TQueryDataSource::TQueryDataSource(TADOIBQuery *query, QObject *parent)
    : TClientDataSetSource(query ? query->dataSet() : nullptr, parent)
    , m_query(query)
{ }

void TQueryDataSource::setQuery(TADOIBQuery *query)
{
    m_query = query;
    // Both pointers change together, so the rows shown belong to the query that opens.
    setDataSet(query ? query->dataSet() : nullptr);
}

void TQueryDataSource::open()
{
    if (!m_query)
        MensErro(QStringLiteral("A fonte de dados %1 não tem consulta.").arg(objectName()), false);
    m_query->Open();
}

bool TQueryDataSource::isOpen() const
{
    return m_query && m_query->Active();
}
