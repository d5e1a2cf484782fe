/*
 * Answers getTiposCusto with a packet holding one row per record of TIPOCUSTO, sorted by its
 * number.
 */
#include "CostService.h"

#include "ReleasePackets.h"
#include "SqlSupport.h"

namespace CostService {

QList<MethodSignature> methods()
{
    return {{QStringLiteral("getTiposCusto"), {}, -1, getTiposCusto}};
}

Variant getTiposCusto(CallContext &context, const QList<Variant> &)
{
    DataPacket packet = ReleasePackets::costTypeLayout();
    QSqlQuery query = runQuery(context.database,
                               QStringLiteral("SELECT NRTIPOCUSTO, NMTIPOCUSTO FROM TIPOCUSTO "
                                              "ORDER BY NRTIPOCUSTO"),
                               {}, QStringLiteral("leitura dos tipos de custo"));
    // Values go in by position, so the SELECT must keep the column order of costTypeLayout; an
    // empty table yields a packet without rows.
    while (query.next())
        packet.appendRow({query.value(0).toInt(), query.value(1).toString()});
    return Variant::fromPacket(packet);
}

} // namespace CostService
