/*
 * Gives the defaults for a source with no current row, no known fields and no writing; a subclass
 * that supports these overrides them.
 */
#include "data/TDataSource.h"

#include "errors/HostError.h"

TDataSource::~TDataSource() = default;

int TDataSource::currentRow() const
{
    return -1;
}

bool TDataSource::hasField(const QString &fieldName) const
{
    Q_UNUSED(fieldName)
    return false;
}

void TDataSource::setFieldValue(int row, const QString &fieldName, const QVariant &value)
{
    Q_UNUSED(row)
    Q_UNUSED(value)
    MensErro(
        QStringLiteral("A fonte de dados %1 não aceita valores (%2).").arg(objectName(), fieldName),
        false);
}
