#pragma once

#include "appserver/ServiceRegistry.h"

#include <QList>
#include <QString>

// "VLR18000.rdmCustProd": the cost types, for the host's cost-type list.
namespace CostTypeList {

inline const QString objectName = QStringLiteral("VLR18000.rdmCustProd");

QList<MethodSignature> methods();

Variant getTiposCusto(CallContext &context, const QList<Variant> &args);

} // namespace CostTypeList
