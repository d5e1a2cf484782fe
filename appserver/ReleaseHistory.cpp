/*
 * Answers a client's request for one page of the month's release log. A single query first settles
 * whether the operator may read it and whether the central exists; only then are the other
 * arguments checked and turned into one filtered statement, newest entry first. The rows are
 * packed into a packet whose columns include some derived from the logged action. No position is
 * kept between calls: the caller continues by passing back the last log number it received.
 */
#include "appserver/ReleaseHistory.h"

#include "appserver/MenuScope.h"
#include "appserver/MethodRefusal.h"
#include "appserver/ReleaseRecorder.h"
#include "appserver/SqlExecution.h"
#include "appserver/StoredTextFit.h"

#include "layouts/RowLayouts.h"

namespace {

// Whether the operator may read the history, and whether the central exists, in one statement:
// every statement is prepared and run again for each page. The groups when no setting names
// them: the first group of "LRCD" (who may block) and those that authorize releases.
struct Access
{
    // Both start false, so a check that returns no row refuses the operator.
    bool reader = false;
    bool centralExists = false;
};

// The placeholders are positional, so the values must be added in the order of the text: the
// operator, then whatever the group list needs, then the central.
Access readAccess(const CallContext &context, const QStringList &readerGroups,
                  const QString &central)
{
    QString groups;
    QVariantList params {context.session.operatorCode};
    if (readerGroups.isEmpty()) {
        // The ordered LIMIT 1 sits in its own subquery because a branch of a UNION cannot carry a
        // bare ORDER BY and LIMIT. Ties in NRORDEM go to the lowest group code, which keeps the
        // choice stable.
        groups = QStringLiteral(
            "SELECT G.CDGRUPOPER FROM (SELECT CDGRUPOPER FROM AUTORIZGRUPO WHERE CDAUTORIZ = ?"
            " ORDER BY NRORDEM, CDGRUPOPER LIMIT 1) G"
            " UNION ALL SELECT CDGRUPOPER FROM TIPOAUTORIZ WHERE NRTIPOAUTORIZ = ?"
            " AND CDTIPOAUTORIZ = ?");
        params << ReleaseRecorder::blockCode << ReleaseRecorder::releaseAuthorizationKind
               << ReleaseRecorder::releaseAuthorizationCode;
    } else {
        // One placeholder per configured group: two groups give "?, ?" and bind two values, so the
        // group names never become part of the SQL text.
        QStringList marks;
        for (const QString &group : readerGroups) {
            marks << QStringLiteral("?");
            params << group;
        }
        groups = marks.join(QStringLiteral(", "));
    }
    params << central;
    QSqlQuery query = runQuery(
        context.database,
        QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM OPERGRUPOP O"
                       " WHERE O.CDOPERADOR = ? AND O.CDGRUPOPER IN (%1)) THEN 1 ELSE 0 END,"
                       " CASE WHEN EXISTS (SELECT 1 FROM FILIAL WHERE CDFILIAL = ?"
                       " AND IDFILCENTPME = 'S') THEN 1 ELSE 0 END")
            .arg(groups),
        params, QStringLiteral("direito de leitura do histórico"));
    Access access;
    if (query.next()) {
        access.reader = query.value(0).toInt() == 1;
        access.centralExists = query.value(1).toInt() == 1;
    }
    return access;
}

// Any day stands for its month: 17 March becomes 1 March. The log is matched by equality on DTMES,
// so a day left as it came would find nothing.
QDate monthArg(const Variant &value)
{
    const QDateTime dateTime = value.toDateTime();
    if (!dateTime.isValid())
        throw MethodRefusal(MethodRefusal::InvalidValue, QStringLiteral("Mês inválido."));
    return QDate(dateTime.date().year(), dateTime.date().month(), 1);
}

// Only "B" reads as a block; every other action reads as a release, and a recorded supervisor
// makes it an authorized one.
QString actionText(const QString &action, bool authorized)
{
    if (action == QLatin1String("B"))
        return QStringLiteral("Bloqueio");
    return authorized ? QStringLiteral("Liberação autorizada") : QStringLiteral("Liberação");
}

Variant getHistLiberacao(CallContext &context, const QList<Variant> &args,
                         const QStringList &readerGroups)
{
    MenuScope scope;
    scope.operatorCode = context.session.operatorCode;
    scope.central = args[0].toText().trimmed();
    const Access access = readAccess(context, readerGroups, *scope.central);
    // Permission is tested before the central's existence, so an operator without it gets the same
    // refusal whether or not the central exists.
    if (!access.reader)
        throw MethodRefusal(
            MethodRefusal::NotPermitted,
            QStringLiteral("Operador não tem permissão para consultar o histórico de "
                           "liberações."));
    if (!access.centralExists)
        throw MethodRefusal(MethodRefusal::NotFound,
                            QStringLiteral("Central não cadastrada: \"%1\".").arg(*scope.central));
    setBranchSelection(scope, args[1].toText());
    setServiceSelection(scope, args[2].toText());
    const QDate month = monthArg(args[3]);
    const QString operatorCode = args[4].toText().trimmed().toUpper();
    const QString action = args[5].toText().trimmed().toUpper();
    // An empty action is accepted and means no filter on it.
    if (!action.isEmpty() && action != QLatin1String("L") && action != QLatin1String("B")
        && action != QLatin1String("A"))
        throw MethodRefusal(MethodRefusal::InvalidValue,
                            QStringLiteral("Ação inválida: \"%1\" (L, B ou A).").arg(action));
    // Zero starts at the newest entry; a positive value is the log number to continue below. The
    // row count is bounded so that one call cannot ask for the whole log.
    const int below = args[6].toInt();
    const int pageRows = args[7].toInt();
    if (below < 0 || pageRows < 1 || pageRows > ReleaseHistory::maxPageRows)
        throw MethodRefusal(MethodRefusal::InvalidValue,
                            QStringLiteral("Página inválida: início %1, %2 linhas (1 a %3).")
                                .arg(below)
                                .arg(pageRows)
                                .arg(ReleaseHistory::maxPageRows));

    const SqlFilter filter =
        scopeFilter(context.dialect, scope, QStringLiteral("F"), QStringLiteral("L.CDFILIAL"),
                    QStringLiteral("L.CDSERVFILI"));
    // Service and cost type are left joins, so an entry whose service or type no longer has a row
    // is still listed, without the name. The branch is an inner join, which the scope's filter on
    // F relies on.
    QString sql = QStringLiteral(
        "SELECT L.NRLOG, L.DTLOG, L.CDOPERADOR, L.IDACAO, L.CDFILIAL, F.NMFILIAL, L.CDSERVFILI,"
        " S.NMSERVICO, L.DTMES, L.IDCARDLIBANT, L.VRCUSTOLIB, L.NRTIPOCUSTO, T.NMTIPOCUSTO,"
        " L.IDFORAMETA, L.CDSUPERVISOR"
        " FROM LOGLIBCARD L JOIN FILIAL F ON F.CDFILIAL = L.CDFILIAL"
        " LEFT JOIN SERVFILI S ON S.CDFILIAL = L.CDFILIAL AND S.CDSERVFILI = L.CDSERVFILI"
        " LEFT JOIN TIPOCUSTO T ON T.NRTIPOCUSTO = L.NRTIPOCUSTO"
        " WHERE L.DTMES = ?");
    // From here on each condition is appended together with its value, which keeps the
    // placeholders and the parameters in step.
    QVariantList params {SqlDialect::dateParam(month)};
    sql += filter.sql;
    params += filter.params;
    if (!operatorCode.isEmpty()) {
        sql += QStringLiteral(" AND L.CDOPERADOR = ?");
        params << operatorCode;
    }
    // "A" is a filter value, not a stored action: it selects the "L" entries that carry a
    // supervisor. Asking for "L" returns those too, along with the plain releases.
    if (action == QLatin1String("A")) {
        sql += QStringLiteral(" AND L.IDACAO = 'L' AND L.CDSUPERVISOR IS NOT NULL");
    } else if (!action.isEmpty()) {
        sql += QStringLiteral(" AND L.IDACAO = ?");
        params << action;
    }
    // Pages run down the log's numbers, so changes recorded meanwhile never shift a page.
    if (below > 0) {
        // The bound is exclusive: if a page ended at entry 951, passing 951 continues at 950 or
        // the next lower match, with no row repeated.
        sql += QStringLiteral(" AND L.NRLOG < ?");
        params << below;
    }
    sql += QStringLiteral(" ORDER BY L.NRLOG DESC LIMIT ?");
    params << pageRows;

    QSqlQuery query =
        runForwardQuery(context.database, sql, params, QStringLiteral("leitura do histórico"));
    DataPacket packet = packetLayout(histLiberacaoLayout());
    QVariant lastMonthValue;
    QDate menuMonth;
    QString menuMonthText;
    while (query.next()) {
        const QString branch = query.value(4).toString();
        const QString service = query.value(6).toString();
        // A service code is unique only within its branch, as the SERVFILI join shows, so the key
        // needs both.
        const QString key = branch + QLatin1Char('/') + service;
        const QString recordedAction = query.value(3).toString();
        const QVariant supervisor = query.value(14);
        // Every row of a page is of the one month: its text is made once.
        const QVariant monthValue = query.value(8);
        // The null test makes the first row fill the cached month, since nothing has been kept
        // yet.
        if (monthValue != lastMonthValue || lastMonthValue.isNull()) {
            menuMonth = SqlDialect::readDate(monthValue);
            menuMonthText = menuMonth.toString(QStringLiteral("MM/yyyy"));
            lastMonthValue = monthValue;
        }
        // Values are positional and must follow the layout's column order. The release state is
        // not read from the log but derived from the action: "N" for a block, "S" otherwise. The
        // triples after them tie each name column to the table and key it was joined from.
        StoredTextFit::appendRow(
            packet,
            {
                query.value(0).toInt(), // NRLOG
                SqlDialect::readWallClock(query.value(1)), // DTLOG
                query.value(2).toString(), // CDOPERADOR
                recordedAction, // IDACAO
                actionText(recordedAction, !supervisor.isNull()), // DSACAO
                branch, // CDFILIAL
                query.value(5).toString(), // NMFILIAL
                service, // CDSERVFILI
                query.value(7).toString(), // NMSERVICO
                menuMonth, // DTMES
                menuMonthText, // DTMESSTRING
                query.value(9).isNull() ? QVariant() : query.value(9), // IDCARDLIBANT
                recordedAction == QLatin1String("B") ? QStringLiteral("N")
                                                     : QStringLiteral("S"), // IDCARDLIBAGRE
                query.value(10).isNull() ? QVariant() : QVariant(query.value(10).toDouble()),
                query.value(11).isNull() ? QVariant() : QVariant(query.value(11).toInt()),
                query.value(12).toString(), // NMTIPOCUSTO
                query.value(13).toString(), // IDFORAMETA
                supervisor.isNull() ? QVariant() : supervisor, // CDSUPERVISOR
            },
            {{QStringLiteral("NMFILIAL"), QStringLiteral("FILIAL"), branch},
             {QStringLiteral("NMSERVICO"), QStringLiteral("SERVFILI"), key},
             {QStringLiteral("NMTIPOCUSTO"), QStringLiteral("TIPOCUSTO"),
              query.value(11).toString()}});
    }
    return Variant::fromPacket(packet);
}

} // namespace

namespace ReleaseHistory {

MethodSignature method(const QStringList &readerGroups)
{
    const ArgKind T = ArgKind::Text;
    const ArgKind I = ArgKind::Integer;
    const ArgKind D = ArgKind::Date;
    // The kinds follow the positions that the handler reads: central, branches, services, month,
    // operator, action, starting number and row count. Changing the order here means changing the
    // indexes there.
    return {QStringLiteral("getHistLiberacao"),
            {T, T, T, D, T, T, I, I, T},
            8,
            [readerGroups](CallContext &context, const QList<Variant> &args) {
                // The groups are captured by value, so the handler does not depend on the caller's
                // list staying alive.
                return getHistLiberacao(context, args, readerGroups);
            }};
}

} // namespace ReleaseHistory
