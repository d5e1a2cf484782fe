/*
 * Adapts a client dataset to the data source interface, mostly by passing calls on. Calls that
 * cannot do without a dataset go through dataSet(), which raises when none is bound, while isOpen,
 * currentRow and hasField simply answer no or -1. Column numbers count the visible fields only.
 */
#include "data/TClientDataSetSource.h"

#include "errors/HostError.h"

#include "core/ClientDataSet.h"

TClientDataSetSource::TClientDataSetSource(TClientDataSet *dataSet, QObject *parent)
    : TDataSource(parent)
    , m_dataSet(dataSet)
{ }

TClientDataSet &TClientDataSetSource::dataSet() const
{
    if (!m_dataSet)
        MensErro(QStringLiteral("A fonte de dados %1 não tem conjunto de dados.").arg(objectName()),
                 false);
    return *m_dataSet;
}

void TClientDataSetSource::open()
{
    dataSet().Open();
}

bool TClientDataSetSource::isOpen() const
{
    return m_dataSet && m_dataSet->Active();
}

QAbstractItemModel *TClientDataSetSource::model()
{
    return dataSet().model();
}

int TClientDataSetSource::rowCount() const
{
    return isOpen() ? m_dataSet->RecordCount() : 0;
}

void TClientDataSetSource::setCurrentRow(int row)
{
    dataSet().setCurrentRow(row);
}

QVariant TClientDataSetSource::fieldValue(int row, const QString &fieldName) const
{
    TClientDataSet &data = dataSet();
    return data.valueAt(row, data.FieldByName(fieldName));
}

int TClientDataSetSource::currentRow() const
{
    return m_dataSet && isOpen() && !m_dataSet->IsEmpty() ? m_dataSet->currentRow() : -1;
}

bool TClientDataSetSource::hasField(const QString &fieldName) const
{
    return m_dataSet && m_dataSet->FindField(fieldName) != nullptr;
}

void TClientDataSetSource::setFieldValue(int row, const QString &fieldName, const QVariant &value)
{
    TClientDataSet &data = dataSet();
    // Looked up before the row moves, so a lookup that raises leaves the dataset where it stood.
    TField *field = data.FieldByName(fieldName);
    const int current = data.currentRow();
    data.setCurrentRow(row);
    data.Edit();
    // When the write or the post fails, the edit is cancelled and the row restored before the
    // error goes on.
    try {
        field->setValue(value);
        data.Post();
    } catch (...) {
        data.Cancel();
        if (current >= 0)
            data.setCurrentRow(current);
        throw;
    }
    // Writing row 5 while on row 2 ends on row 2; a negative number means there was no row to
    // return to.
    if (current >= 0)
        data.setCurrentRow(current);
}

int TClientDataSetSource::columnOf(const QString &fieldName) const
{
    // With CODE and NAME as the visible fields, NAME gives 1 and a hidden field gives -1.
    const QList<TField *> fields = dataSet().visibleFields();
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i)->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QList<int> TClientDataSetSource::columnWidths() const
{
    QList<int> widths;
    for (const TField *field : dataSet().visibleFields())
        widths.append(field->DisplayWidth());
    return widths;
}
