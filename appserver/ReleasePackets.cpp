/*
 * Builds the empty packets of the release service and turns a MonthMenu into a row of the report
 * or of the cleared list. Each layout function wraps one of the client's row layouts, and the rows
 * are appended by position, so values and layout must keep the same order. Both row builders pass
 * the list from menuTexts along with the values, so that a text too long for its field can be
 * traced to its table and key.
 */
#include "appserver/ReleasePackets.h"

#include "layouts/RowLayouts.h"
#include "appserver/StoredTextFit.h"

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

QList<StoredTextFit::StoredText> menuTexts(const MonthMenu &menu)
{
    // A service is keyed by branch and service together: branch "0001" with service "02" gives
    // "0001/02".
    const QString service = menu.branch + QLatin1Char('/') + menu.service;
    return {
        {QStringLiteral("CDCENTRAL"), QStringLiteral("FILIAL"), menu.central, true},
        {QStringLiteral("NMCENTRAL"), QStringLiteral("FILIAL"), menu.central},
        {QStringLiteral("CDFILIAL"), QStringLiteral("FILIAL"), menu.branch, true},
        {QStringLiteral("NMFILIAL"), QStringLiteral("FILIAL"), menu.branch},
        {QStringLiteral("CDSERVFILI"), QStringLiteral("SERVFILI"), service, true},
        {QStringLiteral("NMSERVICO"), QStringLiteral("SERVFILI"), service},
    };
}

void appendReportRow(DataPacket &packet, const MonthMenu &menu, QDate month)
{
    const bool outside = menu.outsideTarget();
    // A released menu reports the cost it was released with; any other the cost it would get.
    const double releaseCost =
        menu.released() && menu.releasedCost ? *menu.releasedCost : menu.cost();
    // A field added to the report layout needs its value at the same place in this list. A missing
    // target, reference date or approval goes out as a null value, not as zero or an invalid date.
    StoredTextFit::appendRow(
        packet,
        {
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
        },
        menuTexts(menu));
}

void appendClearedRow(DataPacket &packet, const MonthMenu &menu)
{
    // The cost is the current one even for a menu released at another cost; only the report row
    // carries the released cost.
    StoredTextFit::appendRow(packet, {menu.branch, menu.service, menu.cost()}, menuTexts(menu));
}

} // namespace ReleasePackets
