#pragma once

#include "core/Variant.h"

#include <QDate>
#include <QString>

class TNetConnection;

// The methods of the release service ("CDP31400.rdmLibCardProd"), each sent with its arguments
// in the service's order. A QString& argument goes by reference: the caller's variable takes the
// value the service leaves in it. Every function returns the raw result, which the caller hands
// to CheckResultServ(result, true, 0). Dates travel as OLE Automation dates of the day.

// Operator groups allowed for an authorization code ("LRCD", "LCMR"): packet of
// operator-group rows.
Variant getAutorizacao(TNetConnection &conn, const QString &code);

// Months that have menus: packet of month rows. Central mode: the branches are the screen's
// selection string, by reference.
Variant getMesCard(TNetConnection &conn, const QString &central, QString &servicos,
                   QString &filiais);
// Branch mode: the branch's own code, by value. A named QString variable picks the form above;
// pass the branch code field's text (a temporary or a const value) for this one.
Variant getMesCard(TNetConnection &conn, const QString &central, QString &servicos,
                   const QString &filial);

// Services of the chosen branches of the central: packet of service rows.
Variant getPesqServ(TNetConnection &conn, QString &filiais, const QString &central);

// Compares the menus' costs with their targets and restrictions; with flag "N" it records the
// block. Result array: [0] result rows (menus not released), [1] cleared-service rows.
Variant Verif_RestricaoCusto(TNetConnection &conn, QString &filiais, QString &servicos,
                             QDate firstDay, QDate lastDay, const QString &flag,
                             const QString &operador, int costType, const QString &central);

// Releases (flag "S") or blocks ("N") the services of a packet of cleared-service or report rows.
Variant Exec_Liberacao(TNetConnection &conn, const Variant &packet, QDate firstDay,
                       const QString &operador, QString &flag);

// Releases the cleared services and the menus of the log together.
Variant Exec_LiberacaoTodos(TNetConnection &conn, const Variant &cleared, const Variant &log,
                            QDate firstDay, const QString &operador, QString &flag);

// The report rows of the selection, released and not released. The service's fifth argument
// is always "S", whatever the release screen's choice, so it is not a parameter here.
Variant Exec_Relatorio(TNetConnection &conn, QString &filiais, QString &servicos, QDate firstDay,
                       QDate lastDay, const QString &operador, int costType,
                       const QString &central);

// A month's recorded releases and blocks, newest first, a page at a time: the changes below the
// log number belowLog (0: from the newest), at most pageRows of them. An empty operator or action
// ("L", "B", "A") takes them all. Packet of release-history rows.
Variant getHistLiberacao(TNetConnection &conn, const QString &central, const QString &filiais,
                         const QString &servicos, QDate firstDay, const QString &autor,
                         const QString &acao, qint32 belowLog, qint32 pageRows,
                         const QString &operador);

// One menu's cost breakdown for the cost type. Result array: [0] the cost-breakdown menu row,
// [1] its item rows by share, [2] the day rows above the contract's ceiling.
Variant getDetalheCusto(TNetConnection &conn, const QString &filial, const QString &servico,
                        QDate firstDay, int costType, const QString &operador);
