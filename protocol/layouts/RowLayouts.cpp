/*
 * Describes the rows exchanged with the release service as ordered lists of FieldLayout and turns
 * such a list into either an empty packet or the fields of a client dataset. Small helpers build
 * one field at a time and wrap it with a label, hidden or calculated mark; the layout functions
 * assemble these into lists that are built once and then shared read-only. packetLayout takes only
 * name, type and size from a list, while declareFields also applies the label, width and
 * visibility. Since both read the same list, an edit to a layout changes the packet and the
 * dataset together.
 */
#include "layouts/RowLayouts.h"

#include "core/ClientDataSet.h"

namespace {

// With displayWidth left at 0, declareFields sets no width and the dataset's default stays. A call
// such as text(NMFILIAL, 50, 30) keeps size 50 for the data and asks for a column of 30.
FieldLayout text(const QString &name, int size, int displayWidth = 0)
{
    FieldLayout field;
    field.name = name;
    field.type = FieldType::Text;
    field.size = size;
    field.displayWidth = displayWidth;
    return field;
}

// Size stays 0 here, the FieldLayout default, as the numeric and date types used below are given
// no length.
FieldLayout typed(const QString &name, FieldType type)
{
    FieldLayout field;
    field.name = name;
    field.type = type;
    return field;
}

// Writes visible every time, true unless told otherwise, so it has to be the inner call:
// hidden(labelled(...)) stays hidden, but labelled(hidden(...)) would show the field again.
FieldLayout labelled(FieldLayout field, const QString &label, bool visible = true)
{
    field.displayLabel = label;
    field.visible = visible;
    return field;
}

// Affects only the dataset's column. The field still travels in the packet and can be read by
// name, which is how keys and ordering values reach the client without being shown.
FieldLayout hidden(FieldLayout field)
{
    field.visible = false;
    return field;
}

// This mark decides two things that must agree: packetLayout leaves the field out, and
// declareFields adds it as a calculated field instead of a data field.
FieldLayout calculated(FieldLayout field)
{
    field.calculated = true;
    return field;
}

// Fields 1 to 13 of the result and report rows.
QList<FieldLayout> menuFields()
{
    // The order here is the field order in both rows, so a field inserted or moved here shifts
    // everything after it in the result row and the report row alike.
    return {
        text(QStringLiteral("IDRELATORIO"), 50),
        text(QStringLiteral("IDASTERISCO"), 1),
        text(QStringLiteral("CDCENTRAL"), 4),
        text(QStringLiteral("NMCENTRAL"), 50),
        text(QStringLiteral("CDFILIAL"), 4),
        text(QStringLiteral("NMFILIAL"), 50, 50),
        typed(QStringLiteral("DTMES"), FieldType::DateTime),
        text(QStringLiteral("CDSERVFILI"), 5),
        text(QStringLiteral("NMSERVICO"), 50, 50),
        typed(QStringLiteral("META"), FieldType::Float),
        typed(QStringLiteral("CUSTO"), FieldType::Float),
        text(QStringLiteral("IDRESTRICAO"), 1),
        text(QStringLiteral("DTMESSTRING"), 20),
    };
}

// The fields that follow in both rows.
QList<FieldLayout> trailingFields()
{
    return {
        typed(QStringLiteral("DTREFECUSTMES"), FieldType::DateTime),
        typed(QStringLiteral("DTAPROCARDFILI"), FieldType::DateTime),
        typed(QStringLiteral("IDZERADO"), FieldType::Integer),
        typed(QStringLiteral("VRCUSTOLIB"), FieldType::Float),
    };
}

} // namespace

const QList<FieldLayout> &resultadoLayout()
{
    // Initialized on the first call, once even if several threads arrive together. Callers get a
    // reference to this one list, not a copy. It holds 13 + 4 = 17 fields.
    static const QList<FieldLayout> layout = menuFields() + trailingFields();
    return layout;
}

const QList<FieldLayout> &servicoLayout()
{
    // The extra field takes position 14, between the two shared groups, which moves the trailing
    // fields from 14-17 in the result row to 15-18 here. Code that reads both kinds of row should
    // therefore go by field name, not by position.
    static const QList<FieldLayout> layout = menuFields()
        + QList<FieldLayout> {text(QStringLiteral("IDCARDLIBAGRE"), 1)} + trailingFields();
    return layout;
}

const QList<FieldLayout> &servLiberadosLayout()
{
    // These three fields have the same names, types and sizes in the report row. Exec_Liberacao
    // accepts packets of either kind, so a change to one of them belongs in both layouts.
    static const QList<FieldLayout> layout = {
        text(QStringLiteral("CDFILIAL"), 4),
        text(QStringLiteral("CDSERVFILI"), 5),
        typed(QStringLiteral("VRCUSTOLIB"), FieldType::Float),
    };
    return layout;
}

const QList<FieldLayout> &mesCardLayout()
{
    // The label of NMMES is a single space, not an empty string: declareFields skips empty labels,
    // and the heading would then be the field name instead of blank.
    static const QList<FieldLayout> layout = {
        labelled(text(QStringLiteral("DTMESCARD"), 18), QStringLiteral("Mês")),
        hidden(typed(QStringLiteral("DTORDENA"), FieldType::DateTime)),
        calculated(labelled(text(QStringLiteral("NMMES"), 20), QStringLiteral(" "))),
    };
    return layout;
}

const QList<FieldLayout> &pesqServLayout()
{
    // IDMARCADO has no label, so its heading falls back to the field name. CDFILIAL and CDCHAVE
    // are hidden but still arrive with each row.
    static const QList<FieldLayout> layout = {
        text(QStringLiteral("IDMARCADO"), 1),
        labelled(text(QStringLiteral("NMFILIAL"), 30), QStringLiteral("Filial")),
        hidden(text(QStringLiteral("CDFILIAL"), 4)),
        labelled(text(QStringLiteral("CDSERVFILI"), 5), QStringLiteral("Código")),
        hidden(text(QStringLiteral("CDCHAVE"), 9)),
        labelled(text(QStringLiteral("NMSERVICO"), 40), QStringLiteral("Serviço")),
    };
    return layout;
}

const QList<FieldLayout> &grupoInformadoLayout()
{
    static const QList<FieldLayout> layout = {text(QStringLiteral("CDGRUPOPER"), 2)};
    return layout;
}

const QList<FieldLayout> &tipoCustoLayout()
{
    static const QList<FieldLayout> layout = {
        typed(QStringLiteral("NRTIPOCUSTO"), FieldType::Integer),
        text(QStringLiteral("NMTIPOCUSTO"), 50),
    };
    return layout;
}

const QList<FieldLayout> &histLiberacaoLayout()
{
    // NRLOG is hidden yet essential: the history's paging looks it up by name, requires it to fall
    // from row to row, and passes the last value back to ask for the next page. The paging also
    // compares each page's fields with a packet built from this list and raises an error if they
    // differ, so client and server must use the same layout.
    static const QList<FieldLayout> layout = {
        hidden(typed(QStringLiteral("NRLOG"), FieldType::Integer)),
        labelled(typed(QStringLiteral("DTLOG"), FieldType::DateTime), QStringLiteral("Quando")),
        labelled(text(QStringLiteral("CDOPERADOR"), 12), QStringLiteral("Operador")),
        hidden(text(QStringLiteral("IDACAO"), 1)),
        labelled(text(QStringLiteral("DSACAO"), 30), QStringLiteral("Ação")),
        labelled(text(QStringLiteral("CDFILIAL"), 4), QStringLiteral("Filial")),
        labelled(text(QStringLiteral("NMFILIAL"), 50, 30), QStringLiteral("Nome da filial")),
        labelled(text(QStringLiteral("CDSERVFILI"), 5), QStringLiteral("Serviço")),
        labelled(text(QStringLiteral("NMSERVICO"), 50, 20), QStringLiteral("Nome do serviço")),
        hidden(typed(QStringLiteral("DTMES"), FieldType::DateTime)),
        labelled(text(QStringLiteral("DTMESSTRING"), 20), QStringLiteral("Mês")),
        labelled(text(QStringLiteral("IDCARDLIBANT"), 1), QStringLiteral("Antes")),
        labelled(text(QStringLiteral("IDCARDLIBAGRE"), 1), QStringLiteral("Depois")),
        labelled(typed(QStringLiteral("VRCUSTOLIB"), FieldType::Float), QStringLiteral("Custo")),
        hidden(typed(QStringLiteral("NRTIPOCUSTO"), FieldType::Integer)),
        labelled(text(QStringLiteral("NMTIPOCUSTO"), 50, 15), QStringLiteral("Tipo de custo")),
        labelled(text(QStringLiteral("IDFORAMETA"), 1), QStringLiteral("Fora da meta")),
        labelled(text(QStringLiteral("CDSUPERVISOR"), 12), QStringLiteral("Autorizado por")),
    };
    return layout;
}

const QList<FieldLayout> &detalheCustoMenuLayout()
{
    // DTMES carries the month as a date and stays hidden, while DTMESSTRING is the text shown for
    // it; the history row pairs them the same way.
    static const QList<FieldLayout> layout = {
        labelled(text(QStringLiteral("CDFILIAL"), 4), QStringLiteral("Filial")),
        labelled(text(QStringLiteral("NMFILIAL"), 50, 30), QStringLiteral("Nome da filial")),
        labelled(text(QStringLiteral("CDSERVFILI"), 5), QStringLiteral("Serviço")),
        labelled(text(QStringLiteral("NMSERVICO"), 50, 20), QStringLiteral("Nome do serviço")),
        hidden(typed(QStringLiteral("DTMES"), FieldType::DateTime)),
        labelled(text(QStringLiteral("DTMESSTRING"), 20), QStringLiteral("Mês")),
        hidden(typed(QStringLiteral("NRTIPOCUSTO"), FieldType::Integer)),
        labelled(text(QStringLiteral("NMTIPOCUSTO"), 50, 15), QStringLiteral("Tipo de custo")),
        labelled(typed(QStringLiteral("NRDIAS"), FieldType::Integer), QStringLiteral("Dias")),
        labelled(typed(QStringLiteral("VRMETA"), FieldType::Float), QStringLiteral("Meta")),
        labelled(typed(QStringLiteral("VRCUSTO"), FieldType::Float), QStringLiteral("Custo")),
        labelled(typed(QStringLiteral("VRDIFERENCA"), FieldType::Float),
                 QStringLiteral("Diferença")),
        labelled(typed(QStringLiteral("VRTETOCUSTO"), FieldType::Float),
                 QStringLiteral("Teto do contrato")),
        labelled(text(QStringLiteral("IDFORAMETA"), 1), QStringLiteral("Fora da meta")),
        labelled(text(QStringLiteral("IDRESTRICAO"), 1), QStringLiteral("Restrição")),
        labelled(typed(QStringLiteral("NRSEMCUSTO"), FieldType::Integer),
                 QStringLiteral("Itens sem custo")),
        labelled(typed(QStringLiteral("NREXCLUIDOS"), FieldType::Integer),
                 QStringLiteral("Itens excluídos")),
    };
    return layout;
}

const QList<FieldLayout> &detalheCustoItemLayout()
{
    // The two hidden one-character fields travel with the item for code to read, while
    // DSOBSERVACAO is the visible text.
    static const QList<FieldLayout> layout = {
        labelled(text(QStringLiteral("CDITEM"), 10), QStringLiteral("Item")),
        labelled(text(QStringLiteral("NMITEM"), 50, 30), QStringLiteral("Nome do item")),
        labelled(typed(QStringLiteral("QTITEM"), FieldType::Float),
                 QStringLiteral("Quantidade no mês")),
        labelled(typed(QStringLiteral("VRCUSTOITEM"), FieldType::Float),
                 QStringLiteral("Custo do item")),
        labelled(typed(QStringLiteral("VRCUSTODIA"), FieldType::Float),
                 QStringLiteral("Parte do custo diário")),
        labelled(typed(QStringLiteral("PCPARTICIPACAO"), FieldType::Float),
                 QStringLiteral("Participação %")),
        hidden(text(QStringLiteral("IDEXCLUIDO"), 1)),
        hidden(text(QStringLiteral("IDSEMCUSTO"), 1)),
        labelled(text(QStringLiteral("DSOBSERVACAO"), 60, 30), QStringLiteral("Observação")),
    };
    return layout;
}

const QList<FieldLayout> &detalheCustoDiaLayout()
{
    static const QList<FieldLayout> layout = {
        hidden(typed(QStringLiteral("DTCARDAPIO"), FieldType::DateTime)),
        labelled(text(QStringLiteral("DTCARDAPIOSTRING"), 10), QStringLiteral("Dia")),
        labelled(typed(QStringLiteral("VRCUSTODIA"), FieldType::Float),
                 QStringLiteral("Custo do dia")),
        labelled(typed(QStringLiteral("VRTETOCUSTO"), FieldType::Float),
                 QStringLiteral("Teto do contrato")),
        labelled(typed(QStringLiteral("VREXCESSO"), FieldType::Float), QStringLiteral("Excesso")),
    };
    return layout;
}

// For the month row, three layout entries give a packet of two fields, DTMESCARD and DTORDENA,
// because NMMES is calculated. Labels, widths and visibility are not part of a packet, so changing
// them does not alter what travels.
DataPacket packetLayout(const QList<FieldLayout> &layout)
{
    DataPacket packet;
    for (const FieldLayout &field : layout) {
        if (!field.calculated)
            packet.addField(field.name, field.type, field.size);
    }
    return packet;
}

// Fields are added in list order. Nothing here clears earlier fields, so a second call on the same
// dataset would try to add the same names again.
void declareFields(TClientDataSet &dataSet, const QList<FieldLayout> &layout)
{
    for (const FieldLayout &wanted : layout) {
        TField *field = wanted.calculated
            ? dataSet.addCalculatedField(wanted.name, wanted.type, wanted.size)
            : dataSet.addField(wanted.name, wanted.type, wanted.size);
        // Empty labels and zero widths mean "not specified"; skipping them keeps the dataset's
        // defaults.
        if (!wanted.displayLabel.isEmpty())
            field->setDisplayLabel(wanted.displayLabel);
        if (wanted.displayWidth > 0)
            field->setDisplayWidth(wanted.displayWidth);
        // Visibility has no unspecified state, so it is set for each field, calculated ones
        // included.
        field->setVisible(wanted.visible);
    }
}

void declareResultado(TClientDataSet &dataSet)
{
    declareFields(dataSet, resultadoLayout());
}

void declareServico(TClientDataSet &dataSet)
{
    declareFields(dataSet, servicoLayout());
    // The fields come first because the index is defined over two of them, and the index exists
    // before it is selected by name. Renaming CDFILIAL or CDSERVFILI in menuFields requires the
    // same change in ServicoIndexFields.
    dataSet.addIndex(ServicoIndexName, ServicoIndexFields);
    dataSet.setIndexName(ServicoIndexName);
}

void declareServLiberados(TClientDataSet &dataSet)
{
    declareFields(dataSet, servLiberadosLayout());
}

void declareMesCard(TClientDataSet &dataSet)
{
    declareFields(dataSet, mesCardLayout());
}

void declarePesqServ(TClientDataSet &dataSet)
{
    declareFields(dataSet, pesqServLayout());
}

void declareGrupoInformado(TClientDataSet &dataSet)
{
    declareFields(dataSet, grupoInformadoLayout());
}

void declareHistLiberacao(TClientDataSet &dataSet)
{
    declareFields(dataSet, histLiberacaoLayout());
}

// The three breakdown layouts share names, VRTETOCUSTO in menu and day rows and VRCUSTODIA in item
// and day rows, so each result element needs a dataset of its own.
void declareDetalheCustoMenu(TClientDataSet &dataSet)
{
    declareFields(dataSet, detalheCustoMenuLayout());
}

void declareDetalheCustoItem(TClientDataSet &dataSet)
{
    declareFields(dataSet, detalheCustoItemLayout());
}

void declareDetalheCustoDia(TClientDataSet &dataSet)
{
    declareFields(dataSet, detalheCustoDiaLayout());
}
