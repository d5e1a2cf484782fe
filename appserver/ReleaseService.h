#pragma once

#include "appserver/ServiceRegistry.h"

#include <QList>
#include <QString>

// "CDP31400.rdmLibCardProd": the release service. Every decision about releasing and blocking
// is taken here, whatever the client checked already.
namespace ReleaseService {

inline const QString objectName = QStringLiteral("CDP31400.rdmLibCardProd");

QList<MethodSignature> methods();

Variant getAutorizacao(CallContext &context, const QList<Variant> &args);
Variant getMesCard(CallContext &context, const QList<Variant> &args);
Variant getPesqServ(CallContext &context, const QList<Variant> &args);
Variant Verif_RestricaoCusto(CallContext &context, const QList<Variant> &args);
Variant Exec_Liberacao(CallContext &context, const QList<Variant> &args);
Variant Exec_LiberacaoTodos(CallContext &context, const QList<Variant> &args);
Variant Exec_Relatorio(CallContext &context, const QList<Variant> &args);

} // namespace ReleaseService
