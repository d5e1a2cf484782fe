/*
 * Answers the client's calls for choosing, checking, releasing and reporting a month's menus.
 * Helpers turn the raw arguments into checked values and throw MethodRefusal on a bad one, so a
 * handler goes on only with usable input. Verif_RestricaoCusto loads the menus, splits them by
 * whether they are cleared and records the month and cost type in the session. Exec_Liberacao and
 * Exec_LiberacaoTodos then go through release(), which refuses a month without that check. Writes
 * follow one order: open the transaction, lock the month, load the state, record the changes,
 * commit.
 */
#include "appserver/ReleaseService.h"

#include "appserver/MethodRefusal.h"
#include "appserver/MonthMenus.h"
#include "appserver/ReleasePackets.h"
#include "appserver/ReleaseRecorder.h"
#include "appserver/SessionStore.h"
#include "appserver/SqlExecution.h"
#include "appserver/WriteTransaction.h"

#include <QSet>

namespace {

using ArgKinds = QList<ArgKind>;

// Drops the time of day, so two values on the same day count as equal. The text in what names the
// argument in the refusal.
QDate dateArg(const Variant &value, const QString &what)
{
    const QDateTime dateTime = value.toDateTime();
    if (!dateTime.isValid())
        throw MethodRefusal(MethodRefusal::InvalidValue,
                            QStringLiteral("Data inválida: %1.").arg(what));
    return dateTime.date();
}

// A span that lies inside one calendar month. Only monthRange() fills it, and month is derived
// from first, so the three dates agree.
struct MonthRange
{
    QDate first;
    QDate last;
    QDate month; // its first day
};

// For 05/03/2024 to 20/03/2024 it gives month 01/03/2024. For 31/03/2024 to 01/04/2024 it refuses,
// because state is kept per month and a wider span would have no single row to set. One day, with
// first equal to last, is accepted.
MonthRange monthRange(const Variant &firstValue, const Variant &lastValue)
{
    MonthRange range;
    range.first = dateArg(firstValue, QStringLiteral("primeiro dia"));
    range.last = dateArg(lastValue, QStringLiteral("último dia"));
    // The year is compared as well as the month number; otherwise March 2023 to March 2024 would
    // pass as one month.
    if (range.last < range.first || range.first.year() != range.last.year()
        || range.first.month() != range.last.month())
        throw MethodRefusal(MethodRefusal::InvalidValue,
                            QStringLiteral("O período deve estar dentro de um mês: %1 a %2.")
                                .arg(range.first.toString(QStringLiteral("dd/MM/yyyy")),
                                     range.last.toString(QStringLiteral("dd/MM/yyyy"))));
    range.month = QDate(range.first.year(), range.first.month(), 1);
    return range;
}

// Returns the normalized flag, so " s " becomes "S" and callers can compare it directly with
// releaseFlag and blockFlag. The refusal quotes the text as it was received.
QString flagArg(const Variant &value)
{
    const QString flag = value.toText().trimmed().toUpper();
    if (flag != ReleaseRecorder::releaseFlag && flag != ReleaseRecorder::blockFlag)
        throw MethodRefusal(MethodRefusal::InvalidValue,
                            QStringLiteral("Indicador de liberação inválido: \"%1\" (S ou N).")
                                .arg(value.toText()));
    return flag;
}

// The branch must exist and also be marked as a central with IDFILCENTPME = 'S'; an ordinary
// branch code is refused with the same message as an unknown one.
QString centralArg(const CallContext &context, const Variant &value)
{
    const QString central = value.toText().trimmed();
    QSqlQuery query = runQuery(context.database,
                               QStringLiteral("SELECT 1 FROM FILIAL WHERE CDFILIAL = ? AND "
                                              "IDFILCENTPME = 'S'"),
                               {central}, QStringLiteral("leitura da central"));
    if (!query.next())
        throw MethodRefusal(MethodRefusal::NotFound,
                            QStringLiteral("Central não cadastrada: \"%1\".").arg(central));
    return central;
}

// Looks the type up before it is used, so that a number without a TIPOCUSTO row is never recorded
// in the session or in a release.
int costTypeArg(const CallContext &context, const Variant &value)
{
    const int costType = value.toInt();
    QSqlQuery query =
        runQuery(context.database, QStringLiteral("SELECT 1 FROM TIPOCUSTO WHERE NRTIPOCUSTO = ?"),
                 {costType}, QStringLiteral("leitura do tipo de custo"));
    if (!query.next())
        throw MethodRefusal(MethodRefusal::NotFound,
                            QStringLiteral("Tipo de custo não cadastrado: %1.").arg(costType));
    return costType;
}

// The operator comes from the session, not from the call's arguments, so a client cannot widen its
// selection by naming someone else.
MenuScope selectionScope(const CallContext &context, const Variant &branches,
                         const Variant &services, const QString &central)
{
    MenuScope scope;
    scope.operatorCode = context.session.operatorCode;
    scope.central = central;
    setBranchSelection(scope, branches.toText());
    // Null and empty text differ here: null leaves the services as MenuScope was built, while
    // empty text still goes to setServiceSelection().
    if (services.isNull() == false)
        setServiceSelection(scope, services.toText());
    return scope;
}

// The (branch, service) pairs named by the rows of a packet, in order, without repeats.
void addPacketMenus(const Variant &value, const QString &what,
                    QList<QPair<QString, QString>> &pairs)
{
    // Fields are found by name, so their order in the packet and any extra fields do not matter.
    // Both must be present even when the packet has no rows.
    const DataPacket packet = value.toPacket();
    const int branchColumn = packet.fieldIndex(QStringLiteral("CDFILIAL"));
    const int serviceColumn = packet.fieldIndex(QStringLiteral("CDSERVFILI"));
    if (branchColumn < 0 || serviceColumn < 0)
        throw MethodRefusal(MethodRefusal::InvalidValue,
                            QStringLiteral("O pacote de %1 deve ter os campos CDFILIAL e "
                                           "CDSERVFILI.")
                                .arg(what));
    // Starts from the pairs already collected, so repeats are dropped across packets too. If the
    // first packet gave A/1 and B/1 and the second holds B/1 and C/1, the list ends as A/1, B/1,
    // C/1.
    QSet<QPair<QString, QString>> seen(pairs.cbegin(), pairs.cend());
    for (int row = 0; row < packet.rowCount(); ++row) {
        const QVariant branch = packet.value(row, branchColumn);
        const QVariant service = packet.value(row, serviceColumn);
        // A code that is not text is refused rather than converted, since a number could not give
        // back leading zeros. The row in the message counts from 1.
        if (branch.isNull() || service.isNull() || branch.metaType().id() != QMetaType::QString
            || service.metaType().id() != QMetaType::QString)
            throw MethodRefusal(MethodRefusal::InvalidValue,
                                QStringLiteral("Linha %1 do pacote de %2 sem filial ou serviço.")
                                    .arg(row + 1)
                                    .arg(what));
        // Trimmed before the comparison, so "01 " and "01" are one pair. release() later matches
        // these texts exactly against the loaded menus' codes.
        const QPair<QString, QString> pair(branch.toString().trimmed(),
                                           service.toString().trimmed());
        if (!seen.contains(pair)) {
            seen.insert(pair);
            pairs << pair;
        }
    }
    // Tested on the whole list after repeats are gone, so two packets share one limit.
    if (pairs.size() > maxSelectionKeys)
        throw MethodRefusal(
            MethodRefusal::InvalidValue,
            QStringLiteral("Pacote com mais de %1 cardápios.").arg(maxSelectionKeys));
}

// With onlyNotCleared the packet holds just the menus that are not cleared, otherwise all of them
// in load order. The reserved size is the upper bound for both cases.
Variant reportPacket(const std::vector<MonthMenu> &menus, QDate month, bool onlyNotCleared)
{
    DataPacket packet = ReleasePackets::reportLayout();
    packet.reserveRows(int(menus.size()));
    for (const MonthMenu &menu : menus) {
        if (!onlyNotCleared || !menu.cleared())
            ReleasePackets::appendReportRow(packet, menu, month);
    }
    return Variant::fromPacket(packet);
}

// The shared path of both release calls, for either flag. Refusals that need no menu data come
// before the transaction, so a bad call never holds the month's lock. Returns how many menus
// changed.
Variant release(CallContext &context, const QList<QPair<QString, QString>> &pairs,
                const Variant &firstDay, const Variant &flagValue, const QString &method)
{
    const QString flag = flagArg(flagValue);
    const QDate day = dateArg(firstDay, QStringLiteral("primeiro dia"));
    // Any day of the month will do: 17/03/2024 and 01/03/2024 both give 01/03/2024, the form that
    // checkedMonth is compared with.
    const QDate month(day.year(), day.month(), 1);
    if (pairs.isEmpty())
        throw MethodRefusal(MethodRefusal::InvalidValue,
                            QStringLiteral("Não há cardápio para liberar."));
    // The costs are recomputed with the cost type of the session's check of this month, never
    // taken from the packet.
    if (!context.session.checkedCostType || context.session.checkedMonth != month)
        throw MethodRefusal(MethodRefusal::CheckRequired,
                            QStringLiteral("Os custos do mês devem ser verificados antes da "
                                           "liberação."));
    const int costType = *context.session.checkedCostType;
    // A release needs no group here; its own condition, the supervisor's grant, depends on the
    // menus and is tested after they are loaded.
    if (flag == ReleaseRecorder::blockFlag)
        ReleaseRecorder::checkBlockPermission(context);

    // Limits the load to the named pairs and to this operator. A pair that the operator may not
    // see is then missing from the result and is refused below.
    MenuScope scope;
    scope.operatorCode = context.session.operatorCode;
    scope.allServices = false;
    scope.services = pairs;

    // The use of the grant, the state rows and the log rows share this transaction. A refusal
    // thrown further down leaves before commit(), so none of them is kept alone.
    WriteTransaction transaction(context.database, context.dialect);
    ReleaseRecorder::lockMonth(context, month);
    // Loads the whole month whatever day was passed: 10/02/2024 gives 01/02 to 29/02.
    const std::vector<MonthMenu> menus = MonthMenus::load(
        context.database, context.dialect, scope, costType, month,
        QDate(month.year(), month.month(), month.daysInMonth()), MonthMenus::Detail::Decision);
    // The pairs hold no repeats, so equal counts mean that each one was found. Otherwise the first
    // missing pair, in the packets' order, is named and nothing is recorded, not even for the
    // pairs that were found.
    if (menus.size() != size_t(pairs.size())) {
        QSet<QPair<QString, QString>> found;
        for (const MonthMenu &menu : menus)
            found.insert({menu.branch, menu.service});
        for (const auto &pair : pairs) {
            if (!found.contains(pair))
                throw MethodRefusal(MethodRefusal::NotFound,
                                    QStringLiteral("Não há cardápio da filial %1, serviço %2 no "
                                                   "mês, ou o operador não tem permissão para a "
                                                   "filial.")
                                        .arg(pair.first, pair.second));
        }
    }

    // A grant serves the first release call after it, whatever that call's flag, so that a
    // block in between cannot leave it standing for a later release.
    const auto grant = context.sessions.findGrant(context.database, context.session,
                                                  ReleaseRecorder::releaseAuthorizationKind,
                                                  ReleaseRecorder::releaseAuthorizationCode);
    // Finding a grant is not enough: it counts only if consumeGrant() also succeeds. The order of
    // the two operands matters, because grant->id may be read only when there is a grant.
    const bool granted = grant && context.sessions.consumeGrant(context.database, grant->id);
    QString supervisor;
    if (flag == ReleaseRecorder::releaseFlag) {
        // One menu that is not cleared is enough to require the grant for the call. A block never
        // gets here.
        const bool needsGrant = std::any_of(menus.cbegin(), menus.cend(),
                                            [](const MonthMenu &menu) { return !menu.cleared(); });
        if (needsGrant) {
            if (!granted)
                throw MethodRefusal(MethodRefusal::AuthorizationRequired,
                                    QStringLiteral("A liberação de cardápios fora da meta ou "
                                                   "com restrição contratual precisa de "
                                                   "autorização."));
            // granted is true only when grant holds a value, so it can be read here. The name
            // stays empty when all menus are cleared, even if a grant was used up.
            supervisor = grant->supervisor;
        }
    }
    const int changed =
        ReleaseRecorder::record(context, menus, month, flag, costType, supervisor, method);
    // Needed even when changed is 0, as on a repeated release, because the grant's use is part of
    // this transaction.
    transaction.commit();
    return Variant::fromInt(changed);
}

} // namespace

namespace ReleaseService {

// Handlers read their arguments by position, so the kinds listed here and the args indexes must
// change together. Exec_Liberacao, for instance, takes its packet at 0, date at 1 and flag at 3;
// it does not read position 2, the number given after its kinds.
QList<MethodSignature> methods()
{
    const ArgKind T = ArgKind::Text;
    const ArgKind I = ArgKind::Integer;
    const ArgKind D = ArgKind::Date;
    const ArgKind P = ArgKind::Packet;
    return {
        {QStringLiteral("getAutorizacao"), ArgKinds {T}, -1, getAutorizacao},
        {QStringLiteral("getMesCard"), ArgKinds {T, T, T}, -1, getMesCard},
        {QStringLiteral("getPesqServ"), ArgKinds {T, T}, -1, getPesqServ},
        {QStringLiteral("Verif_RestricaoCusto"), ArgKinds {T, T, D, D, T, T, I, T}, 5,
         Verif_RestricaoCusto},
        {QStringLiteral("Exec_Liberacao"), ArgKinds {P, D, T, T}, 2, Exec_Liberacao},
        {QStringLiteral("Exec_LiberacaoTodos"), ArgKinds {P, P, D, T, T}, 3, Exec_LiberacaoTodos},
        {QStringLiteral("Exec_Relatorio"), ArgKinds {T, T, D, D, T, T, I, T}, 5, Exec_Relatorio},
    };
}

// Lists the groups in the same order that checkBlockPermission() uses, so for blockCode the first
// row is the group whose members may block. A code without groups gives an empty packet.
Variant getAutorizacao(CallContext &context, const QList<Variant> &args)
{
    DataPacket packet = ReleasePackets::groupLayout();
    QSqlQuery query =
        runQuery(context.database,
                 QStringLiteral("SELECT CDGRUPOPER FROM AUTORIZGRUPO WHERE "
                                "CDAUTORIZ = ? ORDER BY NRORDEM, CDGRUPOPER"),
                 {args[0].toText().trimmed()}, QStringLiteral("leitura dos grupos da autorização"));
    while (query.next()) {
        const QString group = query.value(0).toString();
        StoredTextFit::appendRow(packet, {group},
                                 {{QStringLiteral("CDGRUPOPER"), QStringLiteral("AUTORIZGRUPO"),
                                   args[0].toText().trimmed() + QLatin1Char('/') + group, true}});
    }
    return Variant::fromPacket(packet);
}

// The arguments arrive as central, services, branches, while selectionScope() takes branches
// first; hence args[2] before args[1].
Variant getMesCard(CallContext &context, const QList<Variant> &args)
{
    const QString central = centralArg(context, args[0]);
    const MenuScope scope = selectionScope(context, args[2], args[1], central);
    const SqlFilter filter =
        scopeFilter(context.dialect, scope, QStringLiteral("F"), QStringLiteral("C.CDFILIAL"),
                    QStringLiteral("C.CDSERVFILI"));
    // filter.sql is appended to an open WHERE, so it has to continue the condition. On SQLite,
    // CROSS JOIN also fixes the join order, with FILIAL as the outer loop.
    const QString sql = QStringLiteral("SELECT DISTINCT %1 FROM FILIAL F CROSS JOIN CARDAPIO C "
                                       "WHERE C.CDFILIAL = F.CDFILIAL")
                            .arg(context.dialect.monthKey(QStringLiteral("C.DTCARDAPIO")))
        + filter.sql + QStringLiteral(" ORDER BY 1");
    QSqlQuery query = runQuery(context.database, sql, filter.params,
                               QStringLiteral("leitura dos meses com cardápio"));
    DataPacket packet = ReleasePackets::monthLayout();
    while (query.next()) {
        // The key is year and month as text: "2024-03" becomes 2024-03-01 and is shown as
        // "03/2024".
        const QDate month =
            QDate::fromString(query.value(0).toString() + QStringLiteral("-01"), Qt::ISODate);
        // An empty key would give "-01", which is no date; such a row is skipped instead of
        // failing the whole list.
        if (!month.isValid())
            continue;
        packet.appendRow({month.toString(QStringLiteral("MM/yyyy")), month});
    }
    return Variant::fromPacket(packet);
}

// Takes the branches first and the central second, the reverse of getMesCard. No service selection
// is passed.
Variant getPesqServ(CallContext &context, const QList<Variant> &args)
{
    const QString central = centralArg(context, args[1]);
    const MenuScope scope = selectionScope(context, args[0], Variant(), central);
    const SqlFilter filter =
        scopeFilter(context.dialect, scope, QStringLiteral("F"), QStringLiteral("S.CDFILIAL"),
                    QStringLiteral("S.CDSERVFILI"));
    // WHERE 1 = 1 gives the appended filter a condition to follow, since the join's own condition
    // is in ON.
    const QString sql = QStringLiteral("SELECT F.NMFILIAL, S.CDFILIAL, S.CDSERVFILI, S.NMSERVICO "
                                       "FROM FILIAL F JOIN SERVFILI S ON S.CDFILIAL = F.CDFILIAL "
                                       "WHERE 1 = 1")
        + filter.sql + QStringLiteral(" ORDER BY S.CDFILIAL, S.CDSERVFILI");
    QSqlQuery query =
        runQuery(context.database, sql, filter.params, QStringLiteral("leitura dos serviços"));
    DataPacket packet = ReleasePackets::serviceLayout();
    while (query.next()) {
        const QString branch = query.value(1).toString();
        const QString service = query.value(2).toString();
        const QString key = branch + QLatin1Char('/') + service;
        // The fifth value joins both codes, with the branch padded to four characters: branch "01"
        // and service "5" give "01  5". A longer branch code is not cut by the padding. The key
        // "01/5" only tells where a text is stored.
        StoredTextFit::appendRow(
            packet,
            {QStringLiteral("N"), query.value(0).toString(), branch, service,
             branch.leftJustified(4, QLatin1Char(' ')) + service, query.value(3).toString()},
            {{QStringLiteral("NMFILIAL"), QStringLiteral("FILIAL"), branch},
             {QStringLiteral("CDFILIAL"), QStringLiteral("FILIAL"), branch, true},
             {QStringLiteral("CDSERVFILI"), QStringLiteral("SERVFILI"), key, true},
             {QStringLiteral("CDCHAVE"), QStringLiteral("SERVFILI"), key, true},
             {QStringLiteral("NMSERVICO"), QStringLiteral("SERVFILI"), key}});
    }
    return Variant::fromPacket(packet);
}

// With the block flag this call changes state; with the release flag it only reads the menus and
// records the check, and the release itself comes in a later call. Either way the reply is built
// from the menus loaded here.
Variant Verif_RestricaoCusto(CallContext &context, const QList<Variant> &args)
{
    const MonthRange range = monthRange(args[2], args[3]);
    const QString flag = flagArg(args[4]);
    const int costType = costTypeArg(context, args[6]);
    const QString central = centralArg(context, args[7]);
    const MenuScope scope = selectionScope(context, args[0], args[1], central);

    // Kept as a lambda because the moment of loading differs: a block must load after the month's
    // lock, a plain check needs no lock. An empty selection is refused, so no check is recorded
    // for it.
    auto loadMenus = [&] {
        std::vector<MonthMenu> menus = MonthMenus::load(context.database, context.dialect, scope,
                                                        costType, range.first, range.last);
        if (menus.empty())
            throw MethodRefusal(MethodRefusal::NotFound,
                                QStringLiteral("Não há cardápio cadastrado para a seleção no "
                                               "mês."));
        return menus;
    };

    std::vector<MonthMenu> menus;
    if (flag == ReleaseRecorder::blockFlag) {
        // The block is recorded by the check itself, all of it or none.
        ReleaseRecorder::checkBlockPermission(context);
        WriteTransaction transaction(context.database, context.dialect);
        ReleaseRecorder::lockMonth(context, range.month);
        menus = loadMenus();
        ReleaseRecorder::record(context, menus, range.month, flag, costType, QString(),
                                QStringLiteral("Verif_RestricaoCusto"));
        // Inside the transaction, so the session does not count the month as checked if the block
        // fails.
        context.sessions.recordCheck(context.database, context.session, costType, range.month);
        transaction.commit();
        // The menus were loaded before the change and still hold the old state; without this the
        // reply would show them as they were before the block.
        for (MonthMenu &menu : menus)
            menu.releaseState = flag;
    } else {
        menus = loadMenus();
        context.sessions.recordCheck(context.database, context.session, costType, range.month);
    }

    // Together with reportPacket() below this splits the menus in two: each one is in exactly one
    // of the packets.
    DataPacket cleared = ReleasePackets::clearedLayout();
    for (const MonthMenu &menu : menus) {
        if (menu.cleared())
            ReleasePackets::appendClearedRow(cleared, menu);
    }
    // The client tells the packets apart by position: element 0 has the menus that are not
    // cleared, element 1 the cleared ones.
    return Variant::fromArray(
        {reportPacket(menus, range.month, true), Variant::fromPacket(cleared)});
}

// An empty packet passes here and is refused in release(), after the flag and date have been
// checked.
Variant Exec_Liberacao(CallContext &context, const QList<Variant> &args)
{
    QList<QPair<QString, QString>> pairs;
    addPacketMenus(args[0], QStringLiteral("serviços"), pairs);
    return release(context, pairs, args[1], args[3], QStringLiteral("Exec_Liberacao"));
}

// Joins both packets into one list, so that all their menus are released or blocked in one
// transaction, or none. A menu present in both is handled once.
Variant Exec_LiberacaoTodos(CallContext &context, const QList<Variant> &args)
{
    QList<QPair<QString, QString>> pairs;
    addPacketMenus(args[0], QStringLiteral("serviços liberados"), pairs);
    addPacketMenus(args[1], QStringLiteral("cardápios do log"), pairs);
    return release(context, pairs, args[2], args[4], QStringLiteral("Exec_LiberacaoTodos"));
}

// Reads only: it takes no lock and records no check, so running the report does not open the way
// to a release. A selection without menus gives an empty packet, not a refusal as in
// Verif_RestricaoCusto.
Variant Exec_Relatorio(CallContext &context, const QList<Variant> &args)
{
    const MonthRange range = monthRange(args[2], args[3]);
    // Called only for its refusal of an invalid flag; the value does not affect the report.
    flagArg(args[4]);
    const int costType = costTypeArg(context, args[6]);
    const QString central = centralArg(context, args[7]);
    const MenuScope scope = selectionScope(context, args[0], args[1], central);
    const std::vector<MonthMenu> menus = MonthMenus::load(context.database, context.dialect, scope,
                                                          costType, range.first, range.last);
    return reportPacket(menus, range.month, false);
}

} // namespace ReleaseService
