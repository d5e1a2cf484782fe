/*
 * Times the server's checks, blocks and releases, and the parts of a release, as ratios to bare
 * SQL or to an earlier form of the query. Each pair goes through runPaired as work, baseline and
 * two steps that put the flags back where the pair writes; printFigures sets the ratio beside its
 * goal. Where two forms of an aggregate are compared, their rows are matched first, so that both
 * are known to give the same answer. The functions that write leave the central's release flags
 * changed in the shared database.
 */
#include "BenchPaths.h"

#include "BenchData.h"
#include "BenchQueries.h"
#include "PairedTiming.h"

#include "appserver/MonthMenus.h"
#include "appserver/ReleaseRecorder.h"
#include "appserver/SessionStore.h"
#include "appserver/SqlExecution.h"
#include "appserver/WriteTransaction.h"

#include "core/DataPacket.h"

#include <stdexcept>
#include <string>

namespace {

// Reads a statement to its last row, so that the whole answer is in the timing. An empty answer
// throws, because a ratio over nothing read would mean nothing.
void readAll(const QSqlDatabase &database, const MonthMenus::Statement &statement)
{
    if (BenchQueries::rows(database, statement).empty())
        throw std::runtime_error("empty answer");
}

// The scope of a whole central: no service is named and allServices keeps its default. serverPaths
// and releaseParts build scopes that name the menus one by one instead.
MenuScope centralScope(const QString &central, const QString &operatorCode)
{
    MenuScope scope;
    scope.central = central;
    scope.operatorCode = operatorCode;
    return scope;
}

} // namespace

namespace BenchPaths {

void aggregates(const QSqlDatabase &database, const std::vector<int> &branchCounts,
                const QString &operatorCode, int runs)
{
    // Entry c is the central that BenchData::fill wrote with that many branches, so the list has
    // to be the one given to fill.
    for (size_t c = 0; c < branchCounts.size(); ++c) {
        const QString central = BenchData::centralCode(int(c));
        const MenuScope scope = centralScope(central, operatorCode);
        const QDate first = BenchData::month;
        const QDate last = BenchData::lastDay();
        const auto aggregate = MonthMenus::aggregateStatement(SqlDialect::forDatabase(database),
                                                              scope, 1, first, last);
        const auto previous = BenchQueries::previousAggregate(SqlDialect::forDatabase(database),
                                                              scope, 1, first, last);
        const auto scan = BenchQueries::plainScan(central, first, last);
        // Read once outside the timing, both to compare the two forms and to put the number of
        // menus in the titles.
        const auto ours = BenchQueries::rows(database, aggregate);
        if (!BenchQueries::sameAggregate(ours, BenchQueries::rows(database, previous)))
            throw std::runtime_error("the check's aggregate differs from today's");
        const std::string size = std::to_string(branchCounts[c]) + " branches, "
            + std::to_string(ours.size()) + " menus";
        printFigures("check aggregate / today's aggregate, " + size,
                     runPaired(runs,
                               {[&] { readAll(database, aggregate); },
                                [&] { readAll(database, previous); },
                                {},
                                {}}),
                     "<= 0.60x");
        // The scan sums quantities without costs, exclusions or groups, so it is a floor and not
        // an equal answer, and its rows are not compared.
        printFigures(
            "check aggregate / plain scan of the item rows, " + size,
            runPaired(
                runs,
                {[&] { readAll(database, aggregate); }, [&] { readAll(database, scan); }, {}, {}}),
            "<= 3x");
    }
}

void serverPaths(const QSqlDatabase &database, const QString &central, const QString &operatorCode,
                 const Calls &calls, int runs)
{
    const QDate first = BenchData::month;
    const QDate last = BenchData::lastDay();
    // The check's floor: the same figures read by the central alone.
    const auto aggregate = BenchQueries::centralFigures(central, 1);
    // Commits the flag at once, so that a server working on another connection sees it in its next
    // call.
    auto setAll = [&](const char *flag) {
        BenchQueries::bareUpdate(database, central, QString::fromLatin1(flag));
    };
    printFigures("Verif_RestricaoCusto \"S\" / read of the month's figures",
                 runPaired(runs,
                           {[&] { calls.check(QStringLiteral("S")); },
                            [&] { readAll(database, aggregate); },
                            {},
                            {}}),
                 "(info)");

    // The block writes every menu in the check's transaction: each run starts released.
    printFigures("Verif_RestricaoCusto \"N\" (block, all menus) / figures read + UPDATE",
                 runPaired(runs,
                           {[&] { calls.check(QStringLiteral("N")); },
                            [&] {
                                // The floor does both jobs of a block: it reads the figures, then
                                // writes the flag.
                                readAll(database, aggregate);
                                setAll("N");
                            },
                            [&] { setAll("S"); },
                            [&] {
                                // Both sides leave the menus at "N", so each has its own reset to
                                // "S"; without it, later runs would start from menus already
                                // blocked.
                                setAll("S");
                            }}),
                 "(no goal)");

    // The release of every menu of the central from the cleared rows of a check, as the screen
    // sends them; each run starts blocked.
    const DataPacket cleared = calls.check(QStringLiteral("S")).toArray().value(1).toPacket();
    // The menus are named as (branch, service) pairs from the cleared rows. The same rows are sent
    // by every release below, so they are fetched only once.
    MenuScope releaseScope;
    releaseScope.operatorCode = operatorCode;
    releaseScope.allServices = false;
    // The columns are found by name, before the loop, so the packet's column order does not
    // matter.
    const int branchColumn = cleared.fieldIndex(QStringLiteral("CDFILIAL"));
    const int serviceColumn = cleared.fieldIndex(QStringLiteral("CDSERVFILI"));
    for (int row = 0; row < cleared.rowCount(); ++row)
        releaseScope.services << QPair<QString, QString>(
            cleared.value(row, branchColumn).toString(),
            cleared.value(row, serviceColumn).toString());
    const auto scoped = MonthMenus::aggregateStatement(SqlDialect::forDatabase(database),
                                                       releaseScope, 1, first, last);
    const auto previousScoped = BenchQueries::previousAggregate(SqlDialect::forDatabase(database),
                                                                releaseScope, 1, first, last);
    const auto scopedRows = BenchQueries::rows(database, scoped);
    // One aggregate row is expected per cleared row; for 200 branches of 6 services both numbers
    // would be 1200. A menu named twice or without items in the month would make them differ.
    if (scopedRows.size() != size_t(cleared.rowCount()))
        throw std::runtime_error("not every menu of the central is cleared");
    if (!BenchQueries::sameAggregate(scopedRows, BenchQueries::rows(database, previousScoped)))
        throw std::runtime_error("the release's aggregate differs from today's");
    const std::string menus = std::to_string(cleared.rowCount()) + " menus";
    // The floor reads the same figures by the central, not by the server's list of menus.
    const auto figures = BenchQueries::centralFigures(central, 1);
    // centralFigures is not limited to the cleared rows, so equal numbers show that the check
    // cleared all the menus of the central that have kept figures. The floor's UPDATE goes by
    // central, and this is what makes it comparable to a release of the named rows.
    if (BenchQueries::rows(database, figures).size() != size_t(cleared.rowCount()))
        throw std::runtime_error("the floor reads other menus");
    auto blockAll = [&] {
        setAll("N");
    };
    // The release answers how many menus it changed. Any number other than the rows sent stops the
    // benchmark, so a partial release never enters the figures.
    auto releaseAll = [&] {
        if (calls.release(cleared) != cleared.rowCount())
            throw std::runtime_error("the release changed less");
    };
    // Both sides end with the menus released, so blockAll stands in both preparing places.
    printFigures("Exec_Liberacao (" + menus + ") / read of the month's figures + UPDATE",
                 runPaired(runs,
                           {releaseAll,
                            [&] {
                                readAll(database, figures);
                                setAll("S");
                            },
                            blockAll, blockAll}),
                 "<= 1.15x");
    // The audit rows are part of every release: the same floor with a bare insert of as many.
    printFigures("Exec_Liberacao (" + menus + ") / figures read + UPDATE + INSERT of the log",
                 runPaired(runs,
                           {releaseAll,
                            [&] {
                                // The read stays outside the transaction; the UPDATE and the log's
                                // INSERT share one.
                                readAll(database, figures);
                                BenchQueries::bareUpdateAndLog(database, central,
                                                               QStringLiteral("S"));
                            },
                            blockAll, blockAll}),
                 "(info)");
    printFigures(
        "  the release's read of the named menus / read of the figures by central",
        runPaired(runs,
                  {[&] {
                       // The statement is built inside the timed step, so naming the menus in SQL
                       // counts as work; the floor's statement was built beforehand.
                       readAll(database,
                               MonthMenus::keptFiguresStatement(SqlDialect::forDatabase(database),
                                                                releaseScope, 1, first));
                   },
                   [&] { readAll(database, figures); },
                   {},
                   {}}),
        "(part)");
    // The earlier aggregate sums the item rows at every read, while the floor takes sums kept per
    // month: at 12 items on 31 days, 372 item rows for a menu against one kept row of counts and
    // one of costs.
    printFigures("  today's aggregate of the named menus / read of the figures by central",
                 runPaired(runs,
                           {[&] { readAll(database, previousScoped); },
                            [&] { readAll(database, figures); },
                            {},
                            {}}),
                 "(info)");
}

// Takes the release apart without calling the server: first the load of the named menus, then the
// recording of all of them.
void releaseParts(const QSqlDatabase &database, const QString &central, const QString &operatorCode,
                  int runs)
{
    const QDate first = BenchData::month;
    const QDate last = BenchData::lastDay();
    const SqlDialect dialect = SqlDialect::forDatabase(database);
    MenuScope scope;
    scope.operatorCode = operatorCode;
    scope.allServices = false;
    // The aggregate of the whole central supplies the menus, its first two columns being branch
    // and service. They are then named one by one, as a release names them.
    for (const QVariantList &row : BenchQueries::rows(
             database,
             MonthMenus::aggregateStatement(SqlDialect::forDatabase(database),
                                            centralScope(central, operatorCode), 1, first, last)))
        scope.services << QPair<QString, QString>(row[0].toString(), row[1].toString());
    const auto scoped =
        MonthMenus::aggregateStatement(SqlDialect::forDatabase(database), scope, 1, first, last);
    printFigures("  MonthMenus::load of the named menus (as the release) / scoped aggregate",
                 runPaired(runs,
                           {[&] {
                                // A number of menus other than the number named throws, so only
                                // full loads are timed.
                                if (MonthMenus::load(database, dialect, scope, 1, first, last,
                                                     MonthMenus::Detail::Decision)
                                        .size()
                                    != size_t(scope.services.size()))
                                    throw std::runtime_error("menus missing");
                            },
                            [&] { readAll(database, scoped); },
                            {},
                            {}}),
                 "(part)");

    // The block has to come before the load: menus is loaded once and reused by each run, so the
    // flags it carries must be those that restore brings back.
    BenchQueries::bareUpdate(database, central, QStringLiteral("N"));
    const std::vector<MonthMenu> menus = MonthMenus::load(database, dialect, scope, 1, first, last);
    // Here only because the call context takes a session store; nobody logs in, and the session is
    // given just its operator code.
    const SessionStore sessions(3600, 100000);
    CallContext context {database, dialect, Session(), sessions};
    context.session.operatorCode = operatorCode;
    auto setAll = [&](const char *flag) {
        BenchQueries::bareUpdate(database, central, QString::fromLatin1(flag));
    };
    // Every menu was loaded blocked: each one changes.
    auto recordAll = [&] {
        // Opened and committed inside the timed step, as bareUpdate does, so that both sides pay
        // for a commit.
        WriteTransaction transaction(database, dialect);
        ReleaseRecorder::record(context, menus, first, ReleaseRecorder::releaseFlag, 1, QString(),
                                QStringLiteral("bench"));
        transaction.commit();
    };
    // menus is const and still says blocked after a run, so the database is set back to "N" to
    // agree with it.
    auto restore = [&] {
        setAll("N");
    };
    printFigures("  ReleaseRecorder::record of every menu / bare UPDATE",
                 runPaired(runs, {recordAll, [&] { setAll("S"); }, restore, restore}), "(part)");
    // The work is the same as in the pair above; only the floor grows, by the INSERT, so the gap
    // between the two ratios shows the weight of the log.
    printFigures(
        "  ReleaseRecorder::record of every menu / bare UPDATE + INSERT of the log",
        runPaired(runs,
                  {recordAll,
                   [&] { BenchQueries::bareUpdateAndLog(database, central, QStringLiteral("S")); },
                   restore, restore}),
        "(part)");
}

} // namespace BenchPaths
