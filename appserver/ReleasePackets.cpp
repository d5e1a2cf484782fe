#include "ReleasePackets.h"

#include "StoredTextFit.h"

namespace ReleasePackets {

DataPacket reportLayout()
{
    DataPacket packet;
    packet.addField(QStringLiteral("IDRELATORIO"), FieldType::Text, 50);
    packet.addField(QStringLiteral("IDASTERISCO"), FieldType::Text, 1);
    packet.addField(QStringLiteral("CDCENTRAL"), FieldType::Text, 4);
    packet.addField(QStringLiteral("NMCENTRAL"), FieldType::Text, 50);
    packet.addField(QStringLiteral("CDFILIAL"), FieldType::Text, 4);
    packet.addField(QStringLiteral("NMFILIAL"), FieldType::Text, 50);
    packet.addField(QStringLiteral("DTMES"), FieldType::DateTime);
    packet.addField(QStringLiteral("CDSERVFILI"), FieldType::Text, 5);
    packet.addField(QStringLiteral("NMSERVICO"), FieldType::Text, 50);
    packet.addField(QStringLiteral("META"), FieldType::Float);
    packet.addField(QStringLiteral("CUSTO"), FieldType::Float);
    packet.addField(QStringLiteral("IDRESTRICAO"), FieldType::Text, 1);
    packet.addField(QStringLiteral("DTMESSTRING"), FieldType::Text, 20);
    packet.addField(QStringLiteral("IDCARDLIBAGRE"), FieldType::Text, 1);
    packet.addField(QStringLiteral("DTREFECUSTMES"), FieldType::DateTime);
    packet.addField(QStringLiteral("DTAPROCARDFILI"), FieldType::DateTime);
    packet.addField(QStringLiteral("IDZERADO"), FieldType::Integer);
    packet.addField(QStringLiteral("VRCUSTOLIB"), FieldType::Float);
    return packet;
}

DataPacket clearedLayout()
{
    DataPacket packet;
    packet.addField(QStringLiteral("CDFILIAL"), FieldType::Text, 4);
    packet.addField(QStringLiteral("CDSERVFILI"), FieldType::Text, 5);
    packet.addField(QStringLiteral("VRCUSTOLIB"), FieldType::Float);
    return packet;
}

DataPacket monthLayout()
{
    DataPacket packet;
    packet.addField(QStringLiteral("DTMESCARD"), FieldType::Text, 18);
    packet.addField(QStringLiteral("DTORDENA"), FieldType::DateTime);
    return packet;
}

DataPacket serviceLayout()
{
    DataPacket packet;
    packet.addField(QStringLiteral("IDMARCADO"), FieldType::Text, 1);
    packet.addField(QStringLiteral("NMFILIAL"), FieldType::Text, 30);
    packet.addField(QStringLiteral("CDFILIAL"), FieldType::Text, 4);
    packet.addField(QStringLiteral("CDSERVFILI"), FieldType::Text, 5);
    packet.addField(QStringLiteral("CDCHAVE"), FieldType::Text, 9);
    packet.addField(QStringLiteral("NMSERVICO"), FieldType::Text, 40);
    return packet;
}

DataPacket groupLayout()
{
    DataPacket packet;
    packet.addField(QStringLiteral("CDGRUPOPER"), FieldType::Text, 2);
    return packet;
}

DataPacket costTypeLayout()
{
    DataPacket packet;
    packet.addField(QStringLiteral("NRTIPOCUSTO"), FieldType::Integer);
    packet.addField(QStringLiteral("NMTIPOCUSTO"), FieldType::Text, 50);
    return packet;
}

QList<StoredTextFit::StoredText> menuTexts(const MonthMenu &menu)
{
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
    StoredTextFit::appendRow(packet, {menu.branch, menu.service, menu.cost()}, menuTexts(menu));
}

} // namespace ReleasePackets
