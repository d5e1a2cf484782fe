#pragma once

#include "core/DataPacket.h"

#include <QList>
#include <QString>

class TClientDataSet;

// The row layouts of the release service's packets, in dataset order: the client declares its
// datasets' fields from them and the server builds its packets from them, so that a layout is
// changed in one place. Each declare function adds the fields to a closed dataset (with no
// fields yet); loading a packet then binds them by name, and the packet's other fields travel on.

struct FieldLayout
{
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;
    QString displayLabel; // empty: the field name
    int displayWidth = 0; // 0: the dataset's default
    bool visible = true;
    bool calculated = false;
};

// Result row: the menus that a check did not release (element 0 of the result array).
const QList<FieldLayout> &resultadoLayout();
// Report row: the result row with IDCARDLIBAGRE after DTMESSTRING.
const QList<FieldLayout> &servicoLayout();
// Cleared-service row (element 1 of the result array).
const QList<FieldLayout> &servLiberadosLayout();
// Month row; NMMES is computed by the client (its OnCalcFields handler is the caller's).
const QList<FieldLayout> &mesCardLayout();
// Service row.
const QList<FieldLayout> &pesqServLayout();
// Operator-group row.
const QList<FieldLayout> &grupoInformadoLayout();
// Cost-type row.
const QList<FieldLayout> &tipoCustoLayout();
// Release-history row: one recorded release or block of a menu, newest first; NRLOG orders the
// rows and names where the next page starts.
const QList<FieldLayout> &histLiberacaoLayout();
// Cost breakdown of one menu: the menu (element 0, one row), its items by their share of the
// average daily cost (element 1), the days whose cost passes the contract's ceiling (element 2).
const QList<FieldLayout> &detalheCustoMenuLayout();
const QList<FieldLayout> &detalheCustoItemLayout();
const QList<FieldLayout> &detalheCustoDiaLayout();

// An empty packet with the layout's fields that travel (the calculated ones are the client's).
DataPacket packetLayout(const QList<FieldLayout> &layout);

// The name of the report's index and its fields.
inline const QString ServicoIndexName = QStringLiteral("Index");
inline const QString ServicoIndexFields = QStringLiteral("CDFILIAL;CDSERVFILI");

void declareFields(TClientDataSet &dataSet, const QList<FieldLayout> &layout);

void declareResultado(TClientDataSet &dataSet);
// Also adds the index "Index" on CDFILIAL;CDSERVFILI and puts it in use.
void declareServico(TClientDataSet &dataSet);
void declareServLiberados(TClientDataSet &dataSet);
void declareMesCard(TClientDataSet &dataSet);
void declarePesqServ(TClientDataSet &dataSet);
void declareGrupoInformado(TClientDataSet &dataSet);
void declareHistLiberacao(TClientDataSet &dataSet);
void declareDetalheCustoMenu(TClientDataSet &dataSet);
void declareDetalheCustoItem(TClientDataSet &dataSet);
void declareDetalheCustoDia(TClientDataSet &dataSet);
