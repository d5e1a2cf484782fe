// The cost check on the figures that the database keeps, against reading the menus it answers
// for; the writes to the item table with the triggers that keep them, against the same writes on
// the schema without them; the rebuild of a month, against today's aggregate of it. Interleaved
// run by run on one machine.
// Usage: bench_appserver_figures [runs] [--postgres] [--checks-only | --writes-only]

#include "BenchData.h"
#include "BenchQueries.h"
#include "PairedTiming.h"
#include "PostgresInstance.h"

#include "appserver/Log.h"
#include "appserver/MonthFigures.h"
#include "appserver/MonthMenus.h"
#include "appserver/SchemaMigrations.h"
#include "appserver/SqlExecution.h"
#include "appserver/WriteTransaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// The same code goes to BenchData::fill and into each MenuScope built here, so the menus are asked
// for with the operator code that the data was loaded with.
const QString benchOperator = QStringLiteral("BENCH");

// Hands out migrated databases of one kind, SQLite or PostgreSQL, chosen once at construction. It
// owns what they live in, a temporary directory or a server instance, so it has to outlive all
// work on them; main declares it before any handle for that reason.
class Databases
{
public:
    explicit Databases(bool postgres)
    {
        if (postgres) {
            m_postgres = std::make_unique<PostgresInstance>();
            if (!m_postgres->isRunning())
                throw std::runtime_error("PostgreSQL did not start: "
                                         + m_postgres->errorString().toStdString());
        }
    }

    // The connection name is Qt's registry key and, on SQLite, the file name too, so each call
    // needs a name of its own: "kept" gives kept.db in the temporary directory. The schema is
    // brought up to date before the handle is returned, triggers included, which is why callers
    // that want none drop them afterwards.
    QSqlDatabase open(const QString &connection)
    {
        QSqlDatabase database;
        if (m_postgres) {
            database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            database.setHostName(m_postgres->host());
            database.setPort(m_postgres->port());
            database.setUserName(m_postgres->user());
            database.setPassword(m_postgres->password());
            database.setDatabaseName(m_postgres->createDatabase());
        } else {
            database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            database.setDatabaseName(m_dir.filePath(connection + QStringLiteral(".db")));
        }
        if (!database.open())
            throw std::runtime_error("cannot open " + connection.toStdString() + ": "
                                     + database.lastError().text().toStdString());
        // With a write-ahead log and NORMAL, SQLite syncs at checkpoints and not at each commit,
        // so the one-row transactions timed in writes() are not ruled by disk flushes. The
        // synchronous setting belongs to the connection, so it is set on every open.
        if (!m_postgres) {
            runStatement(database, QStringLiteral("PRAGMA journal_mode = WAL"), QString());
            runStatement(database, QStringLiteral("PRAGMA synchronous = NORMAL"), QString());
        }
        SchemaMigrations::migrate(database);
        return database;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PostgresInstance> m_postgres;
};

// Opens no transaction of its own: main sends VACUUM through here, which PostgreSQL refuses inside
// a transaction block.
void runAll(const QSqlDatabase &database, const QStringList &statements)
{
    for (const QString &statement : statements)
        runStatement(database, statement, QStringLiteral("bench"));
}

MenuScope centralScope(const QString &central)
{
    MenuScope scope;
    scope.central = central;
    scope.operatorCode = benchOperator;
    return scope;
}

// One row per menu of the central that the check answers for, with its names.
MonthMenus::Statement menuRows(const QString &central)
{
    // SQLite does not reorder the tables of a CROSS JOIN, so the branches stay the outer loop and
    // their services are looked up from them. The join condition stands in WHERE because
    // PostgreSQL takes no ON after CROSS JOIN. newItemRows reads columns 0 and 2 by position, so
    // their order matters.
    return {QStringLiteral("SELECT F.CDFILIAL, F.NMFILIAL, S.CDSERVFILI, S.NMSERVICO"
                           " FROM FILIAL F CROSS JOIN SERVFILI S WHERE S.CDFILIAL = F.CDFILIAL"
                           " AND F.CDFILCENTPME = ? ORDER BY F.CDFILIAL, S.CDSERVFILI"),
            {central}};
}

// The same rows in any order, cell by cell as text.
bool sameRows(const std::vector<QVariantList> &left, const std::vector<QVariantList> &right)
{
    // Text evens out the types that two queries give for one value: an integer 3 and a double 3.0
    // both become "3". Sorting then drops the row order but keeps duplicates, so a row found twice
    // on one side and once on the other still counts as a difference.
    auto texts = [](const std::vector<QVariantList> &rows) {
        QStringList lines;
        for (const QVariantList &row : rows) {
            QStringList cells;
            for (const QVariant &cell : row)
                cells << cell.toString();
            lines << cells.join(QLatin1Char('|'));
        }
        lines.sort();
        return lines;
    };
    return texts(left) == texts(right);
}

// An empty answer would be quick and make its ratio meaningless, so it ends the run instead of
// being timed.
void readAll(const QSqlDatabase &database, const MonthMenus::Statement &statement)
{
    if (BenchQueries::rows(database, statement).empty())
        throw std::runtime_error("empty answer");
}

// For each central, proves first that the kept figures are right and complete, then times them.
// All timed steps are reads that leave the state as it was, so the two preparation steps of each
// pair stay empty.
void checks(const QSqlDatabase &database, const std::vector<int> &branchCounts, int runs)
{
    const SqlDialect dialect = SqlDialect::forDatabase(database);
    const QDate first = BenchData::month;
    const QDate last = BenchData::lastDay();
    // The position in branchCounts names the central, so this must be the list that
    // BenchData::fill was given, in the same order: c = 1 is the central labelled with 200
    // branches.
    for (size_t c = 0; c < branchCounts.size(); ++c) {
        const QString central = BenchData::centralCode(int(c));
        const MenuScope scope = centralScope(central);
        const auto floor = menuRows(central);
        const auto kept = MonthMenus::keptFiguresStatement(dialect, scope, 1, first);
        const auto aggregate = MonthMenus::aggregateStatement(dialect, scope, 1, first, last);
        const auto keptRows = BenchQueries::rows(database, kept);
        // Compared before any timing, so that no ratio is printed for figures that disagree with
        // the item rows.
        if (!sameRows(keptRows, BenchQueries::rows(database, aggregate)))
            throw std::runtime_error("the kept figures differ from the aggregate");
        const size_t menus = BenchQueries::rows(database, floor).size();
        if (keptRows.size() != menus)
            throw std::runtime_error("a menu has no figures");
        const std::string size =
            std::to_string(branchCounts[c]) + " branches, " + std::to_string(menus) + " menus";
        printFigures(
            "the check (MonthMenus::load) / the menu rows, " + size,
            runPaired(runs,
                      {[&] {
                           // The count is checked inside the timed work, on every run, so a load
                           // that loses menus cannot pass as a fast one.
                           if (MonthMenus::load(database, dialect, scope, 1, first, last).size()
                               != menus)
                               throw std::runtime_error("menus missing");
                       },
                       [&] { readAll(database, floor); },
                       {},
                       {}}),
            "<= 5x");
        printFigures(
            "  its kept figures alone / the menu rows, " + size,
            runPaired(
                runs,
                {[&] { readAll(database, kept); }, [&] { readAll(database, floor); }, {}, {}}),
            "(part)");
        printFigures(
            "  the aggregate (a part of a month) / the menu rows, " + size,
            runPaired(
                runs,
                {[&] { readAll(database, aggregate); }, [&] { readAll(database, floor); }, {}, {}}),
            "(before)");
    }
}

// The work writes and commits on each run while its baseline only reads, so the ratio is printed
// for information and has no goal. No item row changes between runs, so each rebuild starts from
// the same items.
void rebuilds(const QSqlDatabase &database, int runs)
{
    const SqlDialect dialect = SqlDialect::forDatabase(database);
    // The central is left unset, unlike in centralScope, so that the aggregate spans the whole
    // month as the rebuild does.
    MenuScope everything;
    everything.operatorCode = benchOperator;
    const auto aggregate = MonthMenus::aggregateStatement(dialect, everything, 1, BenchData::month,
                                                          BenchData::lastDay());
    printFigures("figures rebuild of the month / today's aggregate of it (all centrals)",
                 runPaired(runs,
                           {[&] {
                                WriteTransaction transaction(database, dialect);
                                MonthFigures::rebuild(database, dialect, BenchData::month);
                                transaction.commit();
                            },
                            [&] { readAll(database, aggregate); },
                            {},
                            {}}),
                 "(info)");
}

// Item rows that no menu of the central has: an item never used, on days of its first menus.
QList<QVariantList> newItemRows(const QSqlDatabase &database, const QString &central)
{
    // Items that no menu uses cannot collide with a loaded row, so the inserts in writes() meet no
    // duplicate and the deletes take away nothing that was loaded.
    const auto items = BenchQueries::rows(
        database,
        {QStringLiteral("SELECT CDITEM FROM ITEMCARD I WHERE NOT EXISTS (SELECT 1 FROM"
                        " ITEMCARDAPIO M WHERE M.CDITEM = I.CDITEM) ORDER BY CDITEM"),
         {}});
    const auto menus = BenchQueries::rows(database, menuRows(central));
    if (items.empty() || menus.size() < 50)
        throw std::runtime_error("no unused item");
    QList<QVariantList> rows;
    // Gives 50 menus x 12 days = 600 rows. Each menu keeps one item on all its days, and the items
    // are reused in turn when there are fewer than 50: with 7 of them, menu 9 gets item 2. The
    // cells follow the column order of the insert, the four key columns first and the quantity
    // last.
    for (size_t menu = 0; menu < 50; ++menu) {
        for (int day = 0; day < 12; ++day)
            rows.push_back({menus[menu][0], SqlDialect::dateParam(BenchData::month.addDays(day)),
                            menus[menu][2], items[menu % items.size()][0], 0.75});
    }
    return rows;
}

// Writes all rows in one transaction with one prepared statement, so the triggers' cost is spread
// over the batch and a single commit. The params function turns a row into the values of that
// statement, in the order of its placeholders.
void writeRows(const QSqlDatabase &database, const QString &sql, const QList<QVariantList> &rows,
               const std::function<QVariantList(const QVariantList &)> &params)
{
    WriteTransaction transaction(database, SqlDialect::forDatabase(database));
    QSqlQuery query(database);
    if (!query.prepare(sql))
        throw std::runtime_error("prepare: " + query.lastError().text().toStdString());
    // After exec() Qt starts binding at the first placeholder again, so each row has to supply a
    // value for every placeholder.
    for (const QVariantList &row : rows) {
        for (const QVariant &value : params(row))
            query.addBindValue(value);
        if (!query.exec())
            throw std::runtime_error("write: " + query.lastError().text().toStdString());
    }
    transaction.commit();
}

// Times inserts, updates and deletes in that order, each step relying on the rows that the one
// before left in both databases; moving one means putting back the state it expects.
void writes(Databases &databases, int runs)
{
    // The same central on two databases: one as the schema is, one without what the figures
    // add (their triggers and the item index they reach the menus by).
    QElapsedTimer timer;
    const QSqlDatabase kept = databases.open(QStringLiteral("kept"));
    const QSqlDatabase today = databases.open(QStringLiteral("today"));
    const SqlDialect dialect = SqlDialect::forDatabase(kept);
    // Done before loading, so the two fills already differ by the cost of the triggers and the
    // index.
    runAll(today, MonthFigures::dropTriggers(dialect));
    // The replacement index ends in QTITEM, so changing a quantity has to maintain it too, and the
    // baseline of the update figures includes that work.
    runAll(today,
           {QStringLiteral("DROP INDEX ITEMCARDAPIO_ITEM"),
            QStringLiteral("CREATE INDEX ITEMCARDAPIO_SERVICO ON ITEMCARDAPIO (CDFILIAL,"
                           " CDSERVFILI, DTCARDAPIO, CDITEM, QTITEM)")});
    timer.start();
    const qint64 rows = BenchData::fill(kept, {200}, benchOperator);
    // restart() returns the milliseconds so far and begins the second measurement at once: 12500
    // becomes 12.5 s.
    const double keptFill = double(timer.restart()) / 1000.0;
    BenchData::fill(today, {200}, benchOperator);
    const double todayFill = double(timer.elapsed()) / 1000.0;
    std::printf("loading one central of 200 branches (%lld item rows, shuffled, one "
                "transaction): %.1f s with the triggers, %.1f s without (%.2fx), run once\n",
                rows, keptFill, todayFill, keptFill / todayFill);

    const QString central = BenchData::centralCode(0);
    // Taken from one database and written to both, which relies on the two fills giving the same
    // menus and leaving the same items unused.
    const QList<QVariantList> batch = newItemRows(kept, central);
    const QString insert = QStringLiteral("INSERT INTO ITEMCARDAPIO (CDFILIAL, DTCARDAPIO,"
                                          " CDSERVFILI, CDITEM, QTITEM) VALUES (?, ?, ?, ?, ?)");
    const QString remove = QStringLiteral("DELETE FROM ITEMCARDAPIO WHERE CDFILIAL = ? AND"
                                          " DTCARDAPIO = ? AND CDSERVFILI = ? AND CDITEM = ?");
    const QString update = QStringLiteral("UPDATE ITEMCARDAPIO SET QTITEM = ? WHERE CDFILIAL = ?"
                                          " AND DTCARDAPIO = ? AND CDSERVFILI = ? AND CDITEM = ?");
    auto all = [](const QVariantList &row) {
        return row;
    };
    auto key = [](const QVariantList &row) {
        return row.mid(0, 4);
    };
    auto quantity = [](const QVariantList &row) {
        // The UPDATE has its quantity placeholder before the key, so a row {branch, day, service,
        // item, 0.75} is bound as {1.25, branch, day, service, item}.
        return QVariantList {1.25} + row.mid(0, 4);
    };
    // The steps hold references to the database, the SQL text and the batch, so these must be
    // named variables that outlive runPaired; a temporary string here would dangle. Only params is
    // copied.
    auto on = [&](const QSqlDatabase &database, const QString &sql, auto params) {
        return [&database, &sql, &batch, params] {
            writeRows(database, sql, batch, params);
        };
    };
    const std::string size = std::to_string(batch.size()) + " item rows in one transaction";
    // The untimed delete before each insert clears the rows of the previous run, which would
    // otherwise break the key. On the first run it finds nothing, which is no error for a DELETE.
    printFigures("insert of " + size + " / the same without the figures",
                 runPaired(runs,
                           {on(kept, insert, all), on(today, insert, all), on(kept, remove, key),
                            on(today, remove, key)}),
                 "<= 2x");
    // Each database's last step above was an insert: the rows are there.
    printFigures("update of their quantities / the same without the figures",
                 runPaired(runs, {on(kept, update, quantity), on(today, update, quantity), {}, {}}),
                 "<= 2x");
    // The rows are still there after the updates, and the next pair inserts them before each timed
    // delete; without this removal its first insert would meet duplicates.
    writeRows(kept, remove, batch, key);
    writeRows(today, remove, batch, key);
    printFigures("delete of them / the same without the figures",
                 runPaired(runs,
                           {on(kept, remove, key), on(today, remove, key), on(kept, insert, all),
                            on(today, insert, all)}),
                 "<= 2x");
    // One row a transaction, as a system writing menus by hand would.
    const QList<QVariantList> single = batch.mid(0, 1);
    auto one = [&](const QSqlDatabase &database, const QString &sql, auto params) {
        return [&database, &sql, single, params] {
            writeRows(database, sql, single, params);
        };
    };
    // A single row is a short step, so it gets four times the runs, 44 by default, for a steadier
    // median. Here the commit is paid for each row instead of once per 600.
    printFigures("insert of one item row, committed / the same without the figures",
                 runPaired(runs * 4,
                           {one(kept, insert, all), one(today, insert, all), one(kept, remove, key),
                            one(today, remove, key)}),
                 "<= 2x");
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt's SQL drivers are plugins and need an application object before the first database is
    // opened.
    QCoreApplication app(argc, argv);
    Log::setLevel(LogLevel::Warning);
    int runs = 11;
    bool postgres = false;
    bool runChecks = true;
    bool runWrites = true;
    // Any other argument is read as the number of runs, raised to at least 3: "2" gives 3 and "25"
    // gives 25.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--postgres") == 0)
            postgres = true;
        else if (std::strcmp(argv[i], "--checks-only") == 0)
            runWrites = false;
        else if (std::strcmp(argv[i], "--writes-only") == 0)
            runChecks = false;
        else
            runs = std::max(3, std::atoi(argv[i]));
    }
    // Shared by the fill and checks(), which find a central by its position here. The heading
    // printed below spells these counts out, so it has to change with them.
    const std::vector<int> branchCounts = {50, 200, 800};
    try {
        Databases databases(postgres);
        // writes() opens and fills databases of its own, so this path skips loading the 1,050
        // branches that only the checks and the rebuild read.
        if (!runChecks) {
            printHeader();
            writes(databases, runs);
            return 0;
        }
        const QSqlDatabase database = databases.open(QStringLiteral("check"));
        const SqlDialect dialect = SqlDialect::forDatabase(database);
        // Loaded in bulk as a site would: without the triggers, then the month rebuilt.
        QElapsedTimer timer;
        timer.start();
        runAll(database, MonthFigures::dropTriggers(dialect));
        const qint64 itemRows = BenchData::fill(database, branchCounts, benchOperator);
        const double fill = double(timer.restart()) / 1000.0;
        // The triggers come back before the rebuild, and the rebuild supplies the figures of rows
        // loaded while there were none. Without it checks() would find the kept figures different
        // from the aggregate and stop.
        runAll(database, MonthFigures::triggers(dialect));
        {
            WriteTransaction transaction(database, dialect);
            MonthFigures::rebuild(database, dialect, BenchData::month);
            transaction.commit();
        }
        // What autovacuum would do before long: statistics, and PostgreSQL's visibility map.
        runAll(database,
               {dialect.isSqlite() ? QStringLiteral("ANALYZE")
                                   : QStringLiteral("VACUUM ANALYZE RESUMOMESCARD, RESUMOMESCUSTO,"
                                                    " RESUMODIACARD")});
        // Counts everything since the fill: recreating the triggers, the rebuild and the
        // statistics.
        const double rebuild = double(timer.elapsed()) / 1000.0;
        std::printf("%s; centrals of 50, 200, 800 branches x %d services x %d days x %d items "
                    "(%lld item rows, shuffled, loaded without the triggers in %.1f s, the month "
                    "rebuilt in %.1f s); %d runs\n\n",
                    postgres ? "PostgreSQL" : "SQLite", BenchData::servicesPerBranch,
                    BenchData::month.daysInMonth(), BenchData::itemsPerDay, itemRows, fill, rebuild,
                    runs);
        printHeader();
        checks(database, branchCounts, runs);
        // A rebuild covers all three centrals at once, so it gets a third of the runs but at least
        // 3: 11 gives 3, 60 gives 20.
        rebuilds(database, std::max(3, runs / 3));
        if (runWrites)
            writes(databases, runs);
    } catch (const std::exception &error) {
        // A failed comparison in checks() ends here as well as a database error, so a script can
        // tell from exit code 1 that the figures were wrong.
        std::fprintf(stderr, "bench failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
