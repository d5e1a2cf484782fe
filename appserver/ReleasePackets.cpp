#include "ReleasePackets.h"

#include "RowLayouts.h"

namespace ReleasePackets {

DataPacket reportLayout()
{
    return packetLayout(servicoLayout());
}

DataPacket clearedLayout()
{
    return packetLayout(servLiberadosLayout());
}

DataPacket monthLayout()
{
    return packetLayout(mesCardLayout());
}

DataPacket serviceLayout()
{
    return packetLayout(pesqServLayout());
}

DataPacket groupLayout()
{
    return packetLayout(grupoInformadoLayout());
}

DataPacket costTypeLayout()
{
    return packetLayout(tipoCustoLayout());
}

void appendReportRow(DataPacket &packet, const MonthMenu &menu, QDate month)
{
    const bool outside = menu.outsideTarget();
    // A released menu reports the cost it was released with; any other the cost it would get.
    const double releaseCost =
        menu.released() && menu.releasedCost ? *menu.releasedCost : menu.cost();
    packet.appendRow({
        QString(), // IDRELATORIO: the client's
        outside ? QStringLiteral("*") : QString(), // IDASTERISCO
        menu.central, // CDCENTRAL
        menu.centralName, // NMCENTRAL
        menu.branch, // CDFILIAL
        menu.branchName, // NMFILIAL
        month, // DTMES
        menu.service, // CDSERVFILI
        menu.serviceName, // NMSERVICO
        menu.target ? QVariant(*menu.target) : QVariant(), // META
        menu.cost(), // CUSTO
        menu.restricted() ? QStringLiteral("S") : QStringLiteral("N"), // IDRESTRICAO
        QString(), // DTMESSTRING: the client's
        menu.released() ? QStringLiteral("S") : QStringLiteral("N"), // IDCARDLIBAGRE
        menu.costReferenceDate.isValid() ? QVariant(menu.costReferenceDate) : QVariant(),
        menu.approvedAt.isValid() ? QVariant(menu.approvedAt) : QVariant(),
        menu.itemsWithoutCost > 0 ? 1 : 0, // IDZERADO
        releaseCost, // VRCUSTOLIB
    });
}

void appendClearedRow(DataPacket &packet, const MonthMenu &menu)
{
    packet.appendRow({menu.branch, menu.service, menu.cost()});
}

} // namespace ReleasePackets
