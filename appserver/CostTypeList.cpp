/*
 * Registers getTiposCusto and answers it with a packet of the TIPOCUSTO rows in number order, each
 * appended through StoredTextFit together with a note of where its name is stored.
 */
#include "appserver/CostTypeList.h"

#include "appserver/ReleasePackets.h"
#include "appserver/SqlExecution.h"
#include "appserver/StoredTextFit.h"

namespace CostTypeList {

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
    while (query.next()) {
        // Kept apart because it serves twice: as the row's first value and, turned into text, as
        // the key that says whose NMTIPOCUSTO is being appended.
        const int number = query.value(0).toInt();
        StoredTextFit::appendRow(packet, {number, query.value(1).toString()},
                                 {{QStringLiteral("NMTIPOCUSTO"), QStringLiteral("TIPOCUSTO"),
                                   QString::number(number)}});
    }
    return Variant::fromPacket(packet);
}

} // namespace CostTypeList
