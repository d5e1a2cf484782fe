/*
 * Fixes the fields, their order and the index of the declared datasets, and checks what happens
 * when packets are loaded into them. Each field is turned into one line of text, so that a whole
 * dataset compares with a list of strings and a mismatch can be read directly. Packets built from
 * the layouts or by hand then go through setData, which binds the declared fields, refuses a
 * packet that lacks one and keeps a column the dataset does not declare.
 */
#include "layouts/RowLayouts.h"

#include "core/ClientDataSet.h"
#include "core/DataSetError.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One declared field as "NAME type(size) [label=...] [width=n] [hidden] [calculated]"; the label
// is written only where it is not the field name, the width only where it is set.
QString describe(const TField &field)
{
    QString text = field.FieldName() + QLatin1Char(' ');
    // There is no default case, so a compiler that checks enum switches can point out a type added
    // later; without a case, its name would be missing from the text.
    switch (field.DataType()) {
    case FieldType::Text:
        text += QStringLiteral("text(%1)").arg(field.Size());
        break;
    case FieldType::DateTime:
        text += QStringLiteral("datetime");
        break;
    case FieldType::Float:
        text += QStringLiteral("float");
        break;
    case FieldType::Integer:
        text += QStringLiteral("integer");
        break;
    }
    if (field.DisplayLabel() != field.FieldName())
        text += QStringLiteral(" label=\"%1\"").arg(field.DisplayLabel());
    // The width is compared for text fields alone. A size of 50 with a width of 50 gives just
    // "text(50)", while a width of 30 would add " width=30".
    if (field.DataType() == FieldType::Text && field.DisplayWidth() != field.Size())
        text += QStringLiteral(" width=%1").arg(field.DisplayWidth());
    // The suffixes come in a fixed order, and the expected strings have to follow it: label,
    // width, hidden, calculated.
    if (!field.Visible())
        text += QStringLiteral(" hidden");
    if (field.Calculated())
        text += QStringLiteral(" calculated");
    return text;
}

// The list follows the field index, which makes the order of declaration part of the comparison.
QStringList declaredFields(const TClientDataSet &dataSet)
{
    QStringList fields;
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        fields.append(describe(*dataSet.field(i)));
    return fields;
}

// Kept apart from trailingFields because the report layout has IDCARDLIBAGRE between the two
// groups. cdsResultado thus has 13 + 4 = 17 fields and cdsServico 13 + 1 + 4 = 18.
const QStringList menuFields = {
    "IDRELATORIO text(50)", "IDASTERISCO text(1)", "CDCENTRAL text(4)", "NMCENTRAL text(50)",
    "CDFILIAL text(4)",     "NMFILIAL text(50)",   "DTMES datetime",    "CDSERVFILI text(5)",
    "NMSERVICO text(50)",   "META float",          "CUSTO float",       "IDRESTRICAO text(1)",
    "DTMESSTRING text(20)",
};
const QStringList trailingFields = {
    "DTREFECUSTMES datetime",
    "DTAPROCARDFILI datetime",
    "IDZERADO integer",
    "VRCUSTOLIB float",
};

// A row that gives no indexFields gets an empty string from aggregate initialization, so
// cdsServico is the one dataset expected to have an index.
struct LayoutCase
{
    const char *dataSet;
    std::function<void(TClientDataSet &)> declare;
    QStringList expected;
    QString indexFields; // empty: the rows keep the order the service sent them in
};

TEST(RowLayoutsTest, EachDatasetDeclaresItsFieldsInOrder)
{
    const std::vector<LayoutCase> cases = {
        {"cdsResultado", declareResultado, menuFields + trailingFields},
        {"cdsServico", declareServico,
         menuFields + QStringList {"IDCARDLIBAGRE text(1)"} + trailingFields,
         QStringLiteral("CDFILIAL;CDSERVFILI")},
        {"cdsServLiberados",
         declareServLiberados,
         {"CDFILIAL text(4)", "CDSERVFILI text(5)", "VRCUSTOLIB float"}},
        {"cdsMesCard",
         declareMesCard,
         {QStringLiteral("DTMESCARD text(18) label=\"Mês\""), "DTORDENA datetime hidden",
          "NMMES text(20) label=\" \" calculated"}},
        {"cdsPesqServ",
         declarePesqServ,
         {"IDMARCADO text(1)", "NMFILIAL text(30) label=\"Filial\"", "CDFILIAL text(4) hidden",
          QStringLiteral("CDSERVFILI text(5) label=\"Código\""), "CDCHAVE text(9) hidden",
          QStringLiteral("NMSERVICO text(40) label=\"Serviço\"")}},
        {"cdsGrupoInformado", declareGrupoInformado, {"CDGRUPOPER text(2)"}},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.dataSet);
        // A new dataset per row, so that no field of the previous layout can remain in the list.
        TClientDataSet dataSet;
        c.declare(dataSet);
        EXPECT_EQ(declaredFields(dataSet), c.expected);
        EXPECT_EQ(dataSet.IndexFieldNames(), c.indexFields);
    }
}

TEST(RowLayoutsTest, NameFieldsOfResultAndReportRowsShowFiftyCharacters)
{
    for (const auto &declare : {declareResultado, declareServico}) {
        TClientDataSet dataSet;
        declare(dataSet);
        // States the width as a number, because the textual description shows a width only where
        // it differs from the field size.
        EXPECT_EQ(dataSet.FieldByName(QStringLiteral("NMFILIAL"))->DisplayWidth(), 50);
        EXPECT_EQ(dataSet.FieldByName(QStringLiteral("NMSERVICO"))->DisplayWidth(), 50);
    }
}

// Builds a report packet with one row per key. A key needs two entries, the branch at 0 and the
// service at 1; the other columns stay as appendEmptyRow leaves them.
DataPacket reportRows(const QList<QStringList> &keys)
{
    DataPacket packet;
    // Taking the columns from servicoLayout() also brings in IDCARDLIBAGRE, which the test with
    // the undeclared column needs.
    for (const FieldLayout &field : servicoLayout())
        packet.addField(field.name, field.type, field.size);
    for (const QStringList &key : keys) {
        const int row = packet.appendEmptyRow();
        packet.setValue(row, packet.fieldIndex(QStringLiteral("CDFILIAL")), key[0]);
        packet.setValue(row, packet.fieldIndex(QStringLiteral("CDSERVFILI")), key[1]);
    }
    return packet;
}

TEST(RowLayoutsTest, TheReportShowsItsRowsByBranchAndService)
{
    TClientDataSet servico;
    declareServico(servico);
    EXPECT_EQ(servico.IndexName(), QStringLiteral("Index"));
    EXPECT_EQ(servico.IndexFieldNames(), QStringLiteral("CDFILIAL;CDSERVFILI"));

    // Sent out of order on purpose: without the index 0002/01 would come first. The branch decides
    // first, then the service, so 0002/00 ends up before 0002/01.
    servico.setData(reportRows({{"0002", "01"}, {"0001", "02"}, {"0002", "00"}, {"0001", "01"}}));
    QStringList order;
    for (servico.First(); !servico.Eof(); servico.Next())
        order.append(servico.FieldByName(QStringLiteral("CDFILIAL"))->AsString() + QLatin1Char('/')
                     + servico.FieldByName(QStringLiteral("CDSERVFILI"))->AsString());
    EXPECT_EQ(order, (QStringList {"0001/01", "0001/02", "0002/00", "0002/01"}));
}

TEST(RowLayoutsTest, AResultPacketKeepsTheReportFieldTheScreenDoesNotDeclare)
{
    TClientDataSet resultado;
    declareResultado(resultado);
    // The packet has the 18 report columns while resultado declares 17, so IDCARDLIBAGRE is the
    // one column without a field.
    DataPacket packet = reportRows({{"0001", "01"}});
    packet.setValue(0, packet.fieldIndex(QStringLiteral("IDCARDLIBAGRE")), QStringLiteral("N"));
    resultado.setData(packet);

    // The row is edited and posted before the packet is read back, because writing a declared
    // field must not cost the undeclared column its value.
    resultado.Edit();
    resultado.FieldByName(QStringLiteral("IDRELATORIO"))->setAsString(QStringLiteral("Log"));
    resultado.Post();

    const DataPacket handedOn = resultado.Data();
    const int column = handedOn.fieldIndex(QStringLiteral("IDCARDLIBAGRE"));
    ASSERT_GE(column, 0);
    EXPECT_EQ(handedOn.value(0, column).toString(), QStringLiteral("N"));
    EXPECT_EQ(handedOn.value(0, handedOn.fieldIndex(QStringLiteral("IDRELATORIO"))).toString(),
              QStringLiteral("Log"));
}

// The server builds its packets from the same layouts: each loads into the dataset declared from
// it with every declared field bound, and carries no calculated field.
TEST(RowLayoutsTest, ThePacketOfALayoutLoadsIntoItsDataset)
{
    struct Case
    {
        const char *dataSet;
        std::function<void(TClientDataSet &)> declare;
        const QList<FieldLayout> &layout;
        // Left empty where the column names are not compared and only the loading is checked.
        QStringList packetFields;
    };
    const std::vector<Case> cases = {
        {"cdsServico", declareServico, servicoLayout(), {}},
        {"cdsServLiberados", declareServLiberados, servLiberadosLayout(), {}},
        {"cdsMesCard", declareMesCard, mesCardLayout(), {"DTMESCARD", "DTORDENA"}},
        {"cdsPesqServ", declarePesqServ, pesqServLayout(), {}},
        {"cdsGrupoInformado", declareGrupoInformado, grupoInformadoLayout(), {"CDGRUPOPER"}},
        {"costTypes", nullptr, tipoCustoLayout(), {"NRTIPOCUSTO", "NMTIPOCUSTO"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dataSet);
        const DataPacket packet = packetLayout(c.layout);
        // A layout yields columns without rows, which is enough to test the binding of the fields.
        EXPECT_EQ(packet.rowCount(), 0);
        QStringList names;
        for (const PacketField &field : packet.fields())
            names.append(field.name);
        if (!c.packetFields.isEmpty()) {
            EXPECT_EQ(names, c.packetFields);
        }
        // NMMES is calculated in the dataset, so it must not appear among the columns of a packet.
        EXPECT_FALSE(names.contains(QStringLiteral("NMMES")));
        // A std::function made from nullptr tests false, and calling it would throw. costTypes has
        // no declaring function, so its check ends with the column names.
        if (!c.declare)
            continue;
        TClientDataSet dataSet;
        c.declare(dataSet);
        EXPECT_NO_THROW(dataSet.setData(packet));
        // An empty packet still opens the dataset; being active does not depend on having rows.
        EXPECT_TRUE(dataSet.Active());
        // Calculated fields count here although they are not in the packet: cdsMesCard has 3
        // fields for a packet of 2 columns.
        EXPECT_EQ(dataSet.fieldCount(), c.layout.size());
    }
}

TEST(RowLayoutsTest, APacketLackingADeclaredFieldDoesNotLoad)
{
    // Only DTMESCARD is supplied. NMMES is absent too, but as a calculated field it is not
    // required, so DTORDENA is the one that must cause the refusal.
    DataPacket months;
    months.addField(QStringLiteral("DTMESCARD"), FieldType::Text, 18);
    TClientDataSet mesCard;
    declareMesCard(mesCard);
    try {
        mesCard.setData(months);
        ADD_FAILURE() << "loaded without DTORDENA";
    } catch (const DataSetError &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("DTORDENA")));
    }
    // A refused packet must leave the dataset closed, so that it cannot be mistaken for a loaded
    // one without rows.
    EXPECT_FALSE(mesCard.Active());
}

} // namespace
