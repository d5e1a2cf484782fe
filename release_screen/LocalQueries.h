#pragma once

#include <QStringList>

class TADOIBQuery;

// The statement texts and result fields of the release screen's queries on the local database.
// Each define function fills a closed query that has no texts and no fields yet.

// The central kitchens, by code.
QStringList qryCentralText();
// The branches of one central (P_CDFILIAL), by code; the same text for every dialect.
QStringList qryAgregadasText();
// The central of one branch (P_CDFILIAL) and the central's name.
QStringList qryPesqCentralText();
// The general parameter "0001".
QStringList qryParamGeralText();
// An operator (P_CDOPERADOR) in a group (P_CDGRUPOPER); no InterBase text of its own.
QStringList qryGrupOperText();

void defineQryCentral(TADOIBQuery &query);
void defineQryAgregadas(TADOIBQuery &query);
void defineQryPesqCentral(TADOIBQuery &query);
void defineQryParamGeral(TADOIBQuery &query);
void defineQryGrupOper(TADOIBQuery &query);
