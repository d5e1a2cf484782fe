// The cost breakdown of one menu against the check of that menu alone, and the release
// history's first page of a month of 100,000 changes against a bare indexed SELECT of the same
// page; the HTTP server in the benchmark's process, its database a temporary SQLite file.
// Usage: bench_appserver_breakdown [runs]

#include "BenchCaller.h"
#include "BenchData.h"
#include "PairedTiming.h"

#include "appserver/CostBreakdown.h"
#include "appserver/DatabaseConnections.h"
#include "appserver/DemoData.h"
#include "appserver/HttpServer.h"
#include "appserver/Log.h"
#include "appserver/ReleaseHistory.h"
#include "appserver/ReleaseService.h"
#include "appserver/SchemaMigrations.h"
#include "appserver/ServiceRegistry.h"
#include "appserver/SessionStore.h"
#include "appserver/SqlExecution.h"
#include "appserver/WriteTransaction.h"

#include "core/DataPacket.h"
#include "core/Variant.h"
#include "core/VariantJson.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {

// The same code that BenchCaller logs in with; the two have to change together.
const QString benchOperator = QStringLiteral("BENCH");
constexpr int historyChanges = 100000;
// The title of the history's figures spells out 100 rows, so it has to follow a change here.
constexpr int pageRows = 100;

// Dates travel in the encoding of variantToJson, the counterpart of the decoding that BenchCaller
// does.
nlohmann::json dateJson(QDate day)
{
    return variantToJson(Variant::fromDate(day));
}

// The central's menu whose breakdown is timed: its first branch's first service.
QPair<QString, QString> firstMenu(const QSqlDatabase &database, const QString &central)
{
    // The ORDER BY makes the choice the same on every run of the benchmark.
    QSqlQuery query = runQuery(database,
                               QStringLiteral("SELECT S.CDFILIAL, S.CDSERVFILI FROM SERVFILI S"
                                              " JOIN FILIAL F ON F.CDFILIAL = S.CDFILIAL"
                                              " WHERE F.CDFILCENTPME = ?"
                                              " ORDER BY S.CDFILIAL, S.CDSERVFILI LIMIT 1"),
                               {central}, QStringLiteral("bench menu"));
    if (!query.next())
        throw std::runtime_error("the central has no service");
    return {query.value(0).toString(), query.value(1).toString()};
}

// Changes of the month spread over the central's menus, as the release and the block record
// them.
void fillHistory(const QSqlDatabase &database, const QString &central)
{
    QList<QPair<QString, QString>> menus;
    QSqlQuery query = runQuery(database,
                               QStringLiteral("SELECT S.CDFILIAL, S.CDSERVFILI FROM SERVFILI S"
                                              " JOIN FILIAL F ON F.CDFILIAL = S.CDFILIAL"
                                              " WHERE F.CDFILCENTPME = ?"),
                               {central}, QStringLiteral("bench menus"));
    while (query.next())
        menus << qMakePair(query.value(0).toString(), query.value(1).toString());
    if (menus.isEmpty())
        throw std::runtime_error("the central has no menus");
    const SqlDialect dialect = SqlDialect::forDatabase(database);
    // One transaction for all the rows: on SQLite, a commit for each of 100,000 inserts would take
    // far longer than the benchmark itself.
    WriteTransaction transaction(database, dialect);
    // Prepared once and executed for each change. The 13 values are bound by position, so the
    // addBindValue calls below have to keep the order of the column list.
    QSqlQuery insert(database);
    insert.prepare(QStringLiteral(
        "INSERT INTO LOGLIBCARD (DTLOG, CDOPERADOR, CDFILIAL, CDSERVFILI, DTMES, IDACAO,"
        " IDCARDLIBANT, VRCUSTOLIBANT, VRCUSTOLIB, NRTIPOCUSTO, IDFORAMETA, CDSUPERVISOR,"
        " DSMETODO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QDateTime start = BenchData::month.startOfDay();
    for (int change = 0; change < historyChanges; ++change) {
        // Goes round the menus in turn: with 1200 of them, change 1200 is back at the first, and
        // each menu gets 83 or 84 of the 100,000 changes.
        const auto &menu = menus[change % menus.size()];
        // Changes 0 and 1 are releases, 2 is a block, 3 and 4 are releases again: a third of the
        // history is blocks.
        const bool block = change % 3 == 2;
        // At 20 seconds apart, the last change (99,999) falls 1,999,980 seconds after the start, a
        // little over 23 days, so the whole history stays inside the month.
        insert.addBindValue(SqlDialect::timestampParam(start.addSecs(change * 20)));
        insert.addBindValue(benchOperator);
        insert.addBindValue(menu.first);
        insert.addBindValue(menu.second);
        insert.addBindValue(SqlDialect::dateParam(BenchData::month));
        insert.addBindValue(block ? QStringLiteral("B") : QStringLiteral("L"));
        // The flag before the change is the opposite of the one it sets: a block finds "S", a
        // release finds "N".
        insert.addBindValue(block ? QStringLiteral("S") : QStringLiteral("N"));
        insert.addBindValue(4.25);
        insert.addBindValue(4.5);
        insert.addBindValue(1);
        insert.addBindValue(QStringLiteral("N"));
        // Binds NULL: no supervisor took part in the change.
        insert.addBindValue(QVariant());
        insert.addBindValue(QStringLiteral("Exec_Liberacao"));
        if (!insert.exec())
            throw std::runtime_error("history row not written");
    }
    transaction.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Log::setLevel(LogLevel::Warning);
    // At least 3 runs, and 15 without an argument. Text that is not a number becomes 0 in atoi and
    // so also gives 3.
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    // Declared before the connections, so it is destroyed after them, and the database file is
    // removed only once they are gone.
    QTemporaryDir dir;
    DatabaseSettings settings;
    settings.path = dir.filePath(QStringLiteral("bench.db"));
    DatabaseConnections connections(settings);
    const QSqlDatabase database = connections.forCurrentThread();
    const QString central = BenchData::centralCode(0);
    qint64 itemRows = 0;
    try {
        // The tables have to exist before anything is filled in.
        SchemaMigrations::migrate(database);
        // A single central is also the last one, whose menus are all cleared. Its 200 branches x 6
        // services x 31 days x 12 items give 446,400 item rows.
        itemRows = BenchData::fill(database, {200}, benchOperator);
        // The code and the password have to be those that BenchCaller posts to /login, or its
        // constructor throws.
        DemoData::createOperator(database, benchOperator, benchOperator,
                                 QStringLiteral("bench-password"), 100000);
        // The history's readers: by default the first group of "LRCD".
        runQuery(database,
                 QStringLiteral("INSERT INTO GRUPOPER (CDGRUPOPER, NMGRUPOPER) VALUES ('B1', 'B')"),
                 {}, QStringLiteral("bench group"));
        runQuery(database,
                 QStringLiteral("INSERT INTO AUTORIZGRUPO (CDAUTORIZ, CDGRUPOPER, NRORDEM)"
                                " VALUES ('LRCD', 'B1', 1)"),
                 {}, QStringLiteral("bench guard"));
        // Membership links the operator to the group that the row above put under "LRCD"; the
        // three inserts work only together.
        runQuery(database,
                 QStringLiteral("INSERT INTO OPERGRUPOP (CDGRUPOPER, CDOPERADOR) VALUES ('B1', ?)"),
                 {benchOperator}, QStringLiteral("bench member"));
        // Comes after the fill, because it reads the central's menus from the database.
        fillHistory(database, central);
    } catch (const std::exception &error) {
        // The server's thread does not exist yet, so returning at once leaves nothing to stop.
        std::fprintf(stderr, "bench data: %s\n", error.what());
        return 1;
    }
    std::printf("SQLite, in-process server; a central of 200 branches x %d services x %d days x "
                "%d items (%lld item rows), %d changes in its month's history; %d runs\n\n",
                BenchData::servicesPerBranch, BenchData::month.daysInMonth(),
                BenchData::itemsPerDay, itemRows, historyChanges, runs);

    ServerConfig config;
    config.database = settings;
    ServiceRegistry registry;
    registry.addObject(ReleaseService::objectName, ReleaseService::methods());
    // A second registration under the same object name: the history and the breakdown are called
    // as methods of the release service.
    registry.addObject(ReleaseService::objectName,
                       {ReleaseHistory::method({}), CostBreakdown::method()});
    const SessionStore sessions(config.sessionTtlSeconds, config.passwordIterations);
    HttpServer server(config, connections, sessions, registry);
    // Port 0 lets the system choose a free port, which bind returns. Binding before the thread
    // starts means that the port is known when the caller is built.
    const int port = server.bind(QStringLiteral("127.0.0.1"), 0);
    // listen blocks, so it has a thread of its own. The thread holds server by reference, so
    // server must live until the join.
    std::thread serving([&server] { server.listen(); });
    // Carries a failure past the stop and the join below. Returning from the catch block would
    // destroy a thread that is still joinable, which ends the program.
    int status = 0;
    try {
        BenchCaller caller(port);
        const auto menu = firstMenu(database, central);
        const std::string branch = menu.first.toStdString();
        // The check takes its menus as quoted keys, the branch padded to 4 characters and followed
        // by the service: branch Y1 and service 07 give 'Y1  07'. A branch code of 4 or more
        // characters gets no padding.
        const std::string key = (QStringLiteral("'") + menu.first.leftJustified(4, QLatin1Char(' '))
                                 + menu.second + QStringLiteral("'"))
                                    .toStdString();
        // Both are written by the timed steps through their references and hold the last run's
        // numbers, to be tested after the timing.
        int items = 0;
        int checked = 0;
        PairedSteps breakdown;
        // The second element of the payload is the packet of item rows. Decoding it is part of the
        // timed work, as it is for the check's packets.
        breakdown.work = [&] {
            items = caller
                        .call("getDetalheCusto",
                              {branch, menu.second.toStdString(), dateJson(BenchData::month),
                               variantToJson(Variant::fromInt(1)), benchOperator.toStdString()})
                        .toArray()
                        .value(1)
                        .toPacket()
                        .rowCount();
        };
        // The branch is passed in quotes and the key names one service, which narrows the check to
        // the one menu that the breakdown reads.
        breakdown.baseline = [&] {
            const QList<Variant> parts =
                caller
                    .call("Verif_RestricaoCusto",
                          {"'" + branch + "'", key, dateJson(BenchData::month),
                           dateJson(BenchData::lastDay()), "S", benchOperator.toStdString(),
                           variantToJson(Variant::fromInt(1)), central.toStdString()})
                    .toArray();
            // The menu may land in either of the first two packets, so their rows are added: the
            // sum has to be 1 wherever it lands.
            checked = parts.value(0).toPacket().rowCount() + parts.value(1).toPacket().rowCount();
        };
        printHeader();
        const PairedFigures breakdownFigures = runPaired(runs, breakdown);
        // Tested before the figures are printed, so that a fast but empty answer is not shown as a
        // result.
        if (items == 0 || checked != 1)
            throw std::runtime_error("the breakdown or the check did not see the menu");
        printFigures("getDetalheCusto of one menu / Verif_RestricaoCusto of that menu",
                     breakdownFigures, "<= 2x");
        std::printf("(the breakdown's answer: %d item rows; the check's: 1 menu row)\n", items);

        int pageSize = 0;
        int barePage = 0;
        PairedSteps history;
        history.work = [&] {
            pageSize =
                caller
                    .call("getHistLiberacao",
                          {central.toStdString(), "T", "T", dateJson(BenchData::month), "", "",
                           variantToJson(Variant::fromInt(0)),
                           variantToJson(Variant::fromInt(pageRows)), benchOperator.toStdString()})
                    .toPacket()
                    .rowCount();
        };
        // The same page's rows by the month's index, with nothing joined or checked.
        auto barePageQuery = [&] {
            // Runs directly on the main thread's connection, without HTTP, and takes its page size
            // from the same constant as the service call.
            QSqlQuery query = runQuery(
                database,
                QStringLiteral("SELECT L.NRLOG, L.DTLOG, L.CDOPERADOR, L.IDACAO, L.CDFILIAL,"
                               " L.CDSERVFILI, L.DTMES, L.IDCARDLIBANT, L.VRCUSTOLIB,"
                               " L.NRTIPOCUSTO, L.IDFORAMETA, L.CDSUPERVISOR FROM LOGLIBCARD L"
                               " WHERE L.DTMES = ? ORDER BY L.NRLOG DESC LIMIT ?"),
                {SqlDialect::dateParam(BenchData::month), pageRows},
                QStringLiteral("bare history page"));
            // Set back on every run, since the loop adds to it; otherwise a second run would end
            // at 200 and fail the test below.
            barePage = 0;
            while (query.next())
                ++barePage;
        };
        history.baseline = barePageQuery;
        const PairedFigures historyFigures = runPaired(runs, history);
        // Both sides must give a full page, or the two times would cover different amounts of
        // rows.
        if (pageSize != pageRows || barePage != pageRows)
            throw std::runtime_error("the history page is not full");
        printFigures("getHistLiberacao first page (100 rows) / bare indexed SELECT ... LIMIT",
                     historyFigures, "<= 2x");
        // The work carries an HTTP exchange that the floor lacks: the same floor with the
        // server's /ping on the same connection beside it.
        PairedSteps historyOverHttp;
        // The same step as before, and the floor reuses the same SELECT, so the two printed ratios
        // differ by the added exchange.
        historyOverHttp.work = history.work;
        historyOverHttp.baseline = [&] {
            barePageQuery();
            caller.ping();
        };
        const PairedFigures overHttpFigures = runPaired(runs, historyOverHttp);
        printFigures("getHistLiberacao first page / the same SELECT plus a /ping", overHttpFigures,
                     "(extra)");
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench failed: %s\n", error.what());
        status = 1;
    }
    // The caller ended with the try block, which closed its kept-alive connection. stop has to
    // come before join, because the thread ends only when listen returns.
    server.stop();
    serving.join();
    return status;
}
