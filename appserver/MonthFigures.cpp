/*
 * Keeps monthly totals of menu days, items, exclusions and costs in step with the rows they come
 * from, by means of triggers, and recounts one month on request. The step functions write the SQL
 * for a row that enters, leaves or changes; watchedTables ties them to their source tables, and
 * the trigger builders wrap them for SQLite or PostgreSQL. migration creates, fills and arms the
 * tables, and itemStepsMigration then replaces the item steps. These return statements for the
 * caller to run in order; rebuild runs its own. Increments and fillStatements must agree, since a
 * rebuild replaces the result of one with the other.
 */
#include "appserver/MonthFigures.h"

#include "appserver/SqlExecution.h"

namespace {

// Writers of costs and restrictions read the item rows, writers of items read the costs and
// restrictions: on PostgreSQL, where they may run at once, each side waits for the other's
// transactions to end so that neither adds figures from rows it could not see yet.
constexpr int figuresLockKey = 31402;

// The first day of the month stands for the whole month in DTMES. On SQLite the date is text: its
// first eight characters hold the year, the month and both dashes, and 01 completes them. On
// PostgreSQL date_trunc gives a timestamp, hence the cast back to a date.
QString monthOf(const SqlDialect &dialect, const QString &day)
{
    return dialect.isSqlite() ? QStringLiteral("substr(%1, 1, 8) || '01'").arg(day)
                              : QStringLiteral("CAST(date_trunc('month', %1) AS date)").arg(day);
}

// Adds the deltas of the proposed row to the kept one. Amounts are whole millionths, so the
// increments add up to exactly what a sum afresh gives.
const QString menuUpsert =
    QStringLiteral(" ON CONFLICT (CDFILIAL, CDSERVFILI, DTMES) DO UPDATE SET"
                   " NRDIAS = RESUMOMESCARD.NRDIAS + excluded.NRDIAS,"
                   " NRITENS = RESUMOMESCARD.NRITENS + excluded.NRITENS,"
                   " NREXCLUIDOS = RESUMOMESCARD.NREXCLUIDOS + excluded.NREXCLUIDOS");
// The conflict columns are the table's whole primary key. A delta of 0 leaves its column as it is,
// which the steps below use to move one figure without the other.
const QString costUpsert =
    QStringLiteral(" ON CONFLICT (CDFILIAL, CDSERVFILI, DTMES, NRTIPOCUSTO) DO UPDATE SET"
                   " VRTOTAL = RESUMOMESCUSTO.VRTOTAL + excluded.VRTOTAL,"
                   " NRCOMCUSTO = RESUMOMESCUSTO.NRCOMCUSTO + excluded.NRCOMCUSTO");

// One item row (NEW or OLD) entering or leaving its menu's figures. dayTable: a day's entries
// are counted in RESUMODIACARD; otherwise the item rows' own key tells whether the day has
// others, which is exact where each row's trigger runs as the row is written (SQLite).
QStringList itemSteps(const SqlDialect &dialect, const QString &row, bool adding, bool dayTable)
{
    const QString month = monthOf(dialect, row + QStringLiteral(".DTCARDAPIO"));
    // The sign goes in front of each amount, so the same statements serve both directions: the
    // last item of a day leaves with -1 day and -1 item, and with -1 exclusion if it is
    // restricted.
    const QString sign = adding ? QString() : QStringLiteral("-");
    const QString one = sign + QLatin1Char('1');
    const QString dayKey = QStringLiteral("CDFILIAL = %1.CDFILIAL AND CDSERVFILI = %1.CDSERVFILI"
                                          " AND DTCARDAPIO = %1.DTCARDAPIO")
                               .arg(row);
    // The day counts once its first item arrives and goes with its last one.
    const QString dayChanges = dayTable
        ? QStringLiteral("(SELECT NRITENS FROM RESUMODIACARD WHERE %1) = %2")
              .arg(dayKey, adding ? QStringLiteral("1") : QStringLiteral("0"))
        : QStringLiteral("NOT EXISTS (SELECT 1 FROM ITEMCARDAPIO D WHERE D.CDFILIAL = %1.CDFILIAL"
                         " AND D.DTCARDAPIO = %1.DTCARDAPIO AND D.CDSERVFILI = %1.CDSERVFILI%2)")
              .arg(row, adding ? QStringLiteral(" AND D.CDITEM <> %1.CDITEM").arg(row) : QString());
    // The day's own step must come first, since dayChanges reads the count it leaves: 1 after an
    // insert means a new day, 0 after a removal means the day is gone. PostgreSQL needs this
    // counter because its AFTER row triggers run once the whole statement is written: two items
    // inserted together on a new day would each find the other in ITEMCARDAPIO and neither would
    // count the day, while the counter goes to 1, then 2, and counts it once.
    QStringList steps;
    if (dayTable && adding)
        steps << QStringLiteral("INSERT INTO RESUMODIACARD (CDFILIAL, CDSERVFILI, DTCARDAPIO,"
                                " NRITENS) VALUES (%1.CDFILIAL, %1.CDSERVFILI, %1.DTCARDAPIO, 1)"
                                " ON CONFLICT (CDFILIAL, CDSERVFILI, DTCARDAPIO) DO UPDATE SET"
                                " NRITENS = RESUMODIACARD.NRITENS + 1")
                     .arg(row);
    else if (dayTable)
        steps << QStringLiteral("UPDATE RESUMODIACARD SET NRITENS = NRITENS - 1 WHERE ") + dayKey;
    // The exclusion is looked up as the restrictions stand now; one that comes later reaches this
    // item through restrictionRowSteps.
    steps << QStringLiteral("INSERT INTO RESUMOMESCARD (CDFILIAL, CDSERVFILI, DTMES, NRDIAS,"
                            " NRITENS, NREXCLUIDOS) VALUES (%1.CDFILIAL, %1.CDSERVFILI, %2,"
                            " %3CASE WHEN %4 THEN 1 ELSE 0 END, %5,"
                            " %3CASE WHEN EXISTS (SELECT 1 FROM RESTRITEM X"
                            " WHERE X.CDFILIAL = %1.CDFILIAL AND X.CDSERVFILI = %1.CDSERVFILI"
                            " AND X.CDITEM = %1.CDITEM) THEN 1 ELSE 0 END)")
                 .arg(row, month, sign, dayChanges, one)
            + menuUpsert;
    // One proposed row for each cost of the item; an item without costs selects nothing and leaves
    // the table alone. NRCOMCUSTO counts the item rows behind a total, so an empty total can be
    // told from one that merely sums to zero.
    steps << QStringLiteral("INSERT INTO RESUMOMESCUSTO (CDFILIAL, CDSERVFILI, DTMES, NRTIPOCUSTO,"
                            " VRTOTAL, NRCOMCUSTO) SELECT %1.CDFILIAL, %1.CDSERVFILI, %2,"
                            " C.NRTIPOCUSTO, %3%5, %4 FROM CUSTOITEM C"
                            " WHERE C.CDITEM = %1.CDITEM")
                 .arg(row, month, sign, one,
                      dialect.millionths(row + QStringLiteral(".QTITEM * C.VRCUSTO")))
            + costUpsert;
    // Only a removal can bring a count down to 0. Emptied rows go because a fresh fill would not
    // make them and rebuild counts the rows of RESUMOMESCARD as menus. The day's row is deleted
    // only now, after the month step has read its 0.
    if (!adding) {
        const QString monthKey =
            QStringLiteral("CDFILIAL = %1.CDFILIAL AND CDSERVFILI = %1.CDSERVFILI AND DTMES = %2")
                .arg(row, month);
        if (dayTable)
            steps
                << QStringLiteral("DELETE FROM RESUMODIACARD WHERE %1 AND NRITENS = 0").arg(dayKey);
        steps << QStringLiteral("DELETE FROM RESUMOMESCARD WHERE %1 AND NRITENS = 0").arg(monthKey)
              << QStringLiteral("DELETE FROM RESUMOMESCUSTO WHERE %1 AND NRCOMCUSTO = 0")
                     .arg(monthKey);
    }
    return steps;
}

// Fits the RowSteps signature, with the days counted through RESUMODIACARD.
QStringList itemRowSteps(const SqlDialect &dialect, const QString &row, bool adding)
{
    return itemSteps(dialect, row, adding, true);
}

// Takes the place of itemRowSteps in sqliteItemTriggers, for a database without RESUMODIACARD.
QStringList itemRowStepsWithoutDays(const SqlDialect &dialect, const QString &row, bool adding)
{
    return itemSteps(dialect, row, adding, false);
}

// One cost (NEW or OLD) entering or leaving the figures of every menu that has its item.
QStringList costRowSteps(const SqlDialect &dialect, const QString &row, bool adding)
{
    const QString month = monthOf(dialect, QStringLiteral("M.DTCARDAPIO"));
    const QString sign = adding ? QString() : QStringLiteral("-");
    // An item on 20 days of a month gives one proposed row with NRCOMCUSTO 20, not twenty rows
    // with 1. PostgreSQL needs this grouping, because ON CONFLICT DO UPDATE refuses to change the
    // same row twice in one statement. If no menu has the item there is no group, and nothing is
    // written.
    return {QStringLiteral("INSERT INTO RESUMOMESCUSTO (CDFILIAL, CDSERVFILI, DTMES, NRTIPOCUSTO,"
                           " VRTOTAL, NRCOMCUSTO) SELECT M.CDFILIAL, M.CDSERVFILI, %2,"
                           " %1.NRTIPOCUSTO, %3SUM(%4), %3COUNT(*)"
                           " FROM ITEMCARDAPIO M WHERE M.CDITEM = %1.CDITEM"
                           " GROUP BY M.CDFILIAL, M.CDSERVFILI, %2")
                .arg(row, month, sign,
                     dialect.millionths(QStringLiteral("M.QTITEM * %1.VRCUSTO").arg(row)))
            + costUpsert};
}

// One excluded item (NEW or OLD) of a branch's service, over every month of that menu.
QStringList restrictionRowSteps(const SqlDialect &dialect, const QString &row, bool adding)
{
    const QString month = monthOf(dialect, QStringLiteral("M.DTCARDAPIO"));
    const QString sign = adding ? QString() : QStringLiteral("-");
    // Days and items are proposed as 0, so the upsert moves NREXCLUIDOS alone. A restriction on an
    // item that the menu never serves finds no rows and changes nothing.
    return {QStringLiteral("INSERT INTO RESUMOMESCARD (CDFILIAL, CDSERVFILI, DTMES, NRDIAS,"
                           " NRITENS, NREXCLUIDOS) SELECT M.CDFILIAL, M.CDSERVFILI, %2, 0, 0,"
                           " %3COUNT(*) FROM ITEMCARDAPIO M WHERE M.CDITEM = %1.CDITEM"
                           " AND M.CDFILIAL = %1.CDFILIAL AND M.CDSERVFILI = %1.CDSERVFILI"
                           " GROUP BY M.CDFILIAL, M.CDSERVFILI, %2")
                .arg(row, month, sign)
            + menuUpsert};
}

// A quantity that changes in place: only the cost sums move.
QStringList itemQuantitySteps(const SqlDialect &dialect)
{
    // Each product becomes millionths before the subtraction, so the number taken out is the very
    // one that was added earlier. From quantity 3 to 5 at a cost of 2.5, the step adds 12500000 -
    // 7500000 = 5000000. The count's delta is 0, since the item has as many costs as before.
    return {QStringLiteral("INSERT INTO RESUMOMESCUSTO (CDFILIAL, CDSERVFILI, DTMES, NRTIPOCUSTO,"
                           " VRTOTAL, NRCOMCUSTO) SELECT NEW.CDFILIAL, NEW.CDSERVFILI, %1,"
                           " C.NRTIPOCUSTO, %2 - %3, 0 FROM CUSTOITEM C"
                           " WHERE C.CDITEM = NEW.CDITEM")
                .arg(monthOf(dialect, QStringLiteral("NEW.DTCARDAPIO")),
                     dialect.millionths(QStringLiteral("NEW.QTITEM * C.VRCUSTO")),
                     dialect.millionths(QStringLiteral("OLD.QTITEM * C.VRCUSTO")))
            + costUpsert};
}

// A price that changes in place, in one pass over the item's rows.
QStringList costValueSteps(const SqlDialect &dialect)
{
    const QString month = monthOf(dialect, QStringLiteral("M.DTCARDAPIO"));
    // The difference is taken row by row and then summed per menu and month: a cost that goes from
    // 2 to 3, on rows with quantities 4 and 6, adds 4000000 + 6000000 in one upsert.
    return {QStringLiteral("INSERT INTO RESUMOMESCUSTO (CDFILIAL, CDSERVFILI, DTMES, NRTIPOCUSTO,"
                           " VRTOTAL, NRCOMCUSTO) SELECT M.CDFILIAL, M.CDSERVFILI, %1,"
                           " NEW.NRTIPOCUSTO, SUM(%2 - %3), 0"
                           " FROM ITEMCARDAPIO M WHERE M.CDITEM = NEW.CDITEM"
                           " GROUP BY M.CDFILIAL, M.CDSERVFILI, %1")
                .arg(month, dialect.millionths(QStringLiteral("M.QTITEM * NEW.VRCUSTO")),
                     dialect.millionths(QStringLiteral("M.QTITEM * OLD.VRCUSTO")))
            + costUpsert};
}

using RowSteps = QStringList (*)(const SqlDialect &, const QString &, bool);
using ValueSteps = QStringList (*)(const SqlDialect &);

// A source table whose rows feed the figures, with what the trigger builders need to watch it.
// steps serves rows that appear, vanish or change key, called with NEW or OLD as the row's name;
// valueSteps serves an update of the value column and is null when value is empty.
struct WatchedTable
{
    QString table;
    QStringList keys;
    QString value; // empty: every column is a key
    RowSteps steps;
    ValueSteps valueSteps; // an update that keeps the keys
    bool readsItems; // takes the figures' lock exclusively
    QStringList onTruncate; // PostgreSQL's TRUNCATE fires no row trigger
};

// ITEMCARDAPIO must stay first: postgresItemFunction and sqliteItemTriggers take front() for the
// item table, and triggers skips it with mid(1). The names go into the SQL as they stand, so keys
// and value must be real columns of the table.
const QList<WatchedTable> &watchedTables()
{
    static const QList<WatchedTable> tables = {
        {QStringLiteral("ITEMCARDAPIO"),
         {QStringLiteral("CDFILIAL"), QStringLiteral("DTCARDAPIO"), QStringLiteral("CDSERVFILI"),
          QStringLiteral("CDITEM")},
         QStringLiteral("QTITEM"),
         itemRowSteps,
         itemQuantitySteps,
         false,
         {QStringLiteral("DELETE FROM RESUMODIACARD"), QStringLiteral("DELETE FROM RESUMOMESCARD"),
          QStringLiteral("DELETE FROM RESUMOMESCUSTO")}},
        {QStringLiteral("CUSTOITEM"),
         {QStringLiteral("CDITEM"), QStringLiteral("NRTIPOCUSTO")},
         QStringLiteral("VRCUSTO"),
         costRowSteps,
         costValueSteps,
         true,
         {QStringLiteral("DELETE FROM RESUMOMESCUSTO")}},
        {QStringLiteral("RESTRITEM"),
         {QStringLiteral("CDFILIAL"), QStringLiteral("CDSERVFILI"), QStringLiteral("CDITEM")},
         QString(),
         restrictionRowSteps,
         nullptr,
         true,
         {QStringLiteral("UPDATE RESUMOMESCARD SET NREXCLUIDOS = 0")}},
    };
    return tables;
}

// The steps come without a closing semicolon, and a trigger body needs one after each statement,
// the last included.
QString body(const QStringList &steps)
{
    return steps.join(QStringLiteral("; ")) + QLatin1Char(';');
}

// The outer parentheses let callers put NOT in front of the whole test. It compares with a plain
// <>, so it relies on key columns that hold no NULL.
QString keysChange(const WatchedTable &watched)
{
    QStringList terms;
    for (const QString &key : watched.keys)
        terms << QStringLiteral("OLD.%1 <> NEW.%1").arg(key);
    return QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QStringList sqliteTriggers(const SqlDialect &dialect, const WatchedTable &watched)
{
    // itemStepsMigration and dropTriggers spell out the same names, _RESUMO_ with INS, DEL, UPD or
    // VAL; a new suffix here must be added there too.
    const QString name = watched.table + QStringLiteral("_RESUMO");
    QStringList statements = {
        QStringLiteral("CREATE TRIGGER %1_INS AFTER INSERT ON %2 BEGIN %3 END")
            .arg(name, watched.table, body(watched.steps(dialect, QStringLiteral("NEW"), true))),
        QStringLiteral("CREATE TRIGGER %1_DEL AFTER DELETE ON %2 BEGIN %3 END")
            .arg(name, watched.table, body(watched.steps(dialect, QStringLiteral("OLD"), false))),
        QStringLiteral("CREATE TRIGGER %1_UPD AFTER UPDATE ON %2 WHEN %3 BEGIN %4 %5 END")
            .arg(name, watched.table, keysChange(watched),
                 body(watched.steps(dialect, QStringLiteral("OLD"), false)),
                 body(watched.steps(dialect, QStringLiteral("NEW"), true))),
    };
    // _UPD and _VAL test opposite conditions, so a changed row is handled by one of them and not
    // counted twice. When key and value change together, _UPD does it all: OLD leaves with the old
    // value and NEW enters with the new one.
    if (watched.valueSteps)
        statements << QStringLiteral("CREATE TRIGGER %1_VAL AFTER UPDATE OF %2 ON %3 WHEN NOT %4"
                                     " BEGIN %5 END")
                          .arg(name, watched.value, watched.table, keysChange(watched),
                               body(watched.valueSteps(dialect)));
    return statements;
}

QStringList postgresTriggers(const SqlDialect &dialect, const WatchedTable &watched)
{
    const QString function = QStringLiteral("RESUMO_") + watched.table;
    // Item writers share the lock and can run side by side; a writer of costs or restrictions
    // takes it alone. Either way it is held until the transaction ends, not just until the trigger
    // returns.
    const QString lock = watched.readsItems ? QStringLiteral("pg_advisory_xact_lock")
                                            : QStringLiteral("pg_advisory_xact_lock_shared");
    // One function serves all three events. An update that keeps the keys runs the value steps and
    // returns; one that changes them falls through both of the next tests, so OLD leaves and NEW
    // enters. A table without value steps gets NULL;, which does nothing. The arg calls fill the
    // lowest numbers left, so their order matters: names first, then the lock key, then the SQL
    // bodies.
    return {
        QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                       " PERFORM %2(%3);"
                       " IF TG_OP = 'UPDATE' AND NOT %4 THEN %5 RETURN NULL; END IF;"
                       " IF TG_OP <> 'INSERT' THEN %6 END IF;"
                       " IF TG_OP <> 'DELETE' THEN %7 END IF;"
                       " RETURN NULL; END $$")
            .arg(function, lock)
            .arg(figuresLockKey)
            .arg(keysChange(watched),
                 watched.valueSteps ? body(watched.valueSteps(dialect)) : QStringLiteral("NULL;"),
                 body(watched.steps(dialect, QStringLiteral("OLD"), false)),
                 body(watched.steps(dialect, QStringLiteral("NEW"), true))),
        QStringLiteral("CREATE TRIGGER %1_RESUMO AFTER INSERT OR UPDATE OR DELETE ON %1"
                       " FOR EACH ROW EXECUTE FUNCTION %2()")
            .arg(watched.table, function),
        QStringLiteral("CREATE FUNCTION %1_LIMPA() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                       " PERFORM pg_advisory_xact_lock(%2); %3 RETURN NULL; END $$")
            .arg(function)
            .arg(figuresLockKey)
            .arg(body(watched.onTruncate)),
        QStringLiteral("CREATE TRIGGER %1_RESUMO_LIMPA AFTER TRUNCATE ON %1"
                       " FOR EACH STATEMENT EXECUTE FUNCTION %2_LIMPA()")
            .arg(watched.table, function),
    };
}

// PostgreSQL's function for the item rows from version 7: each step hands the counts it leaves
// to the next (RETURNING ... INTO), so a day's count is not read back and a row emptied is
// deleted only when one was, instead of every step looking again.
QString postgresItemFunction(const SqlDialect &dialect)
{
    // Finds the month row of NEW or OLD, and all of that month's cost rows, as NRTIPOCUSTO is not
    // part of it.
    auto monthKey = [&](const QString &row) {
        return QStringLiteral(
                   "CDFILIAL = %1.CDFILIAL AND CDSERVFILI = %1.CDSERVFILI AND DTMES = %2")
            .arg(row, monthOf(dialect, row + QStringLiteral(".DTCARDAPIO")));
    };
    auto dayKey = [](const QString &row) {
        return QStringLiteral("CDFILIAL = %1.CDFILIAL AND CDSERVFILI = %1.CDSERVFILI"
                              " AND DTCARDAPIO = %1.DTCARDAPIO")
            .arg(row);
    };
    // The month's row and its cost rows, with the day's count left in dayItems.
    auto monthSteps = [&](const QString &row, bool adding) {
        // The day step must have run first in the same function: dayItems is read here as 1 for a
        // day just begun, or 0 for a day just emptied.
        const QString sign = adding ? QString() : QStringLiteral("-");
        const QString one = sign + QLatin1Char('1');
        const QString month = monthOf(dialect, row + QStringLiteral(".DTCARDAPIO"));
        // The month's row is a single one, so its count goes straight into monthItems. The cost
        // upsert can return several rows, one per cost type, and INTO keeps one row; the WITH
        // gathers them so that bool_or can tell whether any reached 0. For an item without costs
        // bool_or sees no rows and gives NULL, which COALESCE turns into false.
        return QStringLiteral(
                   "INSERT INTO RESUMOMESCARD (CDFILIAL, CDSERVFILI, DTMES, NRDIAS, NRITENS,"
                   " NREXCLUIDOS) VALUES (%1.CDFILIAL, %1.CDSERVFILI, %2,"
                   " %3CASE WHEN dayItems = %4 THEN 1 ELSE 0 END, %5,"
                   " %3CASE WHEN EXISTS (SELECT 1 FROM RESTRITEM X WHERE X.CDFILIAL = %1.CDFILIAL"
                   " AND X.CDSERVFILI = %1.CDSERVFILI AND X.CDITEM = %1.CDITEM) THEN 1 ELSE 0"
                   " END)")
                   .arg(row, month, sign, adding ? QStringLiteral("1") : QStringLiteral("0"), one)
            + menuUpsert
            + QStringLiteral(" RETURNING NRITENS INTO monthItems;"
                             " WITH K AS (INSERT INTO RESUMOMESCUSTO (CDFILIAL, CDSERVFILI, DTMES,"
                             " NRTIPOCUSTO, VRTOTAL, NRCOMCUSTO) SELECT %1.CDFILIAL, %1.CDSERVFILI,"
                             " %2, C.NRTIPOCUSTO, %3%4, %5 FROM CUSTOITEM C"
                             " WHERE C.CDITEM = %1.CDITEM")
                  .arg(row, month, sign,
                       dialect.millionths(row + QStringLiteral(".QTITEM * C.VRCUSTO")), one)
            + costUpsert
            + QStringLiteral(" RETURNING NRCOMCUSTO) SELECT COALESCE(bool_or(NRCOMCUSTO = 0),"
                             " false) INTO costEmptied FROM K;");
    };
    // Take a month with two items on one day and one on another. Removing the single one leaves
    // dayItems at 0, so that day's row is deleted and NRDIAS goes from 2 to 1; NRITENS goes from 3
    // to 2, so monthItems is 2 and the month's row stays. The day's row can be deleted before the
    // month steps because they read the variable, not the table.
    const QString removing =
        QStringLiteral("UPDATE RESUMODIACARD SET NRITENS = NRITENS - 1 WHERE %1"
                       " RETURNING NRITENS INTO dayItems;"
                       " IF dayItems = 0 THEN DELETE FROM RESUMODIACARD WHERE %1; END IF; ")
            .arg(dayKey(QStringLiteral("OLD")))
        + monthSteps(QStringLiteral("OLD"), false)
        + QStringLiteral(" IF monthItems = 0 THEN DELETE FROM RESUMOMESCARD WHERE %1; END IF;"
                         " IF costEmptied THEN DELETE FROM RESUMOMESCUSTO WHERE %1"
                         " AND NRCOMCUSTO = 0; END IF;")
              .arg(monthKey(QStringLiteral("OLD")));
    // An addition cannot empty a row, so monthItems and costEmptied are set on this path but not
    // tested afterwards.
    const QString adding =
        QStringLiteral("INSERT INTO RESUMODIACARD (CDFILIAL, CDSERVFILI, DTCARDAPIO, NRITENS)"
                       " VALUES (NEW.CDFILIAL, NEW.CDSERVFILI, NEW.DTCARDAPIO, 1)"
                       " ON CONFLICT (CDFILIAL, CDSERVFILI, DTCARDAPIO) DO UPDATE SET"
                       " NRITENS = RESUMODIACARD.NRITENS + 1 RETURNING NRITENS INTO dayItems; ")
        + monthSteps(QStringLiteral("NEW"), true);
    const WatchedTable &items = watchedTables().front();
    // The name is the one postgresTriggers gives the item table's function, so the trigger already
    // attached to it runs the new body without being made again. The lock must stay the shared one
    // that the first version takes.
    return QStringLiteral("CREATE OR REPLACE FUNCTION RESUMO_ITEMCARDAPIO() RETURNS trigger"
                          " LANGUAGE plpgsql AS $$ DECLARE dayItems integer;"
                          " monthItems integer; costEmptied boolean; BEGIN"
                          " PERFORM pg_advisory_xact_lock_shared(%1);"
                          " IF TG_OP = 'UPDATE' AND NOT %2 THEN %3 RETURN NULL; END IF;"
                          " IF TG_OP <> 'INSERT' THEN %4 END IF;"
                          " IF TG_OP <> 'DELETE' THEN %5 END IF;"
                          " RETURN NULL; END $$")
        .arg(figuresLockKey)
        .arg(keysChange(items), body(items.valueSteps(dialect)), removing, adding);
}

// The triggers as version 6 made them.
QStringList firstTriggers(const SqlDialect &dialect)
{
    // Built from the same watchedTables as the later triggers: a change to an entry or its steps
    // also changes what migration installs, which must still fit the tables as they are at that
    // point, RESUMODIACARD included.
    QStringList statements;
    for (const WatchedTable &watched : watchedTables())
        statements += dialect.isSqlite() ? sqliteTriggers(dialect, watched)
                                         : postgresTriggers(dialect, watched);
    return statements;
}

// SQLite's triggers on the item rows from version 7, which count days without RESUMODIACARD.
QStringList sqliteItemTriggers(const SqlDialect &dialect)
{
    // A copy, so that changing its steps does not touch the shared static list.
    WatchedTable items = watchedTables().front();
    items.steps = itemRowStepsWithoutDays;
    return sqliteTriggers(dialect, items);
}

// The figures of the item rows that the condition selects (on M), from scratch; dayTable: with
// RESUMODIACARD's counts of each day.
QStringList fillStatements(const SqlDialect &dialect, const QString &condition, bool dayTable)
{
    const QString month = monthOf(dialect, QStringLiteral("M.DTCARDAPIO"));
    const QString dayMonth = monthOf(dialect, QStringLiteral("D.DTCARDAPIO"));
    // The condition is reused on RESUMODIACARD by renaming its alias, so it may name only columns
    // that both tables have, such as DTCARDAPIO, and must not contain M. in any other role.
    const QString dayCondition =
        QString(condition).replace(QStringLiteral("M."), QStringLiteral("D."));
    QStringList statements;
    // The inserts are plain, so rows for the selected months must be gone beforehand or the
    // primary key stops them. The day table is filled first because the month is summed from it:
    // days with 3 and 2 items give COUNT(*) 2 and SUM 5. Without it, the distinct dates of the
    // item rows give the same two figures.
    if (dayTable)
        statements << QStringLiteral(
                          "INSERT INTO RESUMODIACARD (CDFILIAL, CDSERVFILI, DTCARDAPIO,"
                          " NRITENS) SELECT M.CDFILIAL, M.CDSERVFILI, M.DTCARDAPIO, COUNT(*)"
                          " FROM ITEMCARDAPIO M WHERE %1"
                          " GROUP BY M.CDFILIAL, M.CDSERVFILI, M.DTCARDAPIO")
                          .arg(condition)
                   << QStringLiteral(
                          "INSERT INTO RESUMOMESCARD (CDFILIAL, CDSERVFILI, DTMES, NRDIAS,"
                          " NRITENS, NREXCLUIDOS) SELECT D.CDFILIAL, D.CDSERVFILI, %1,"
                          " COUNT(*), SUM(D.NRITENS), 0 FROM RESUMODIACARD D WHERE %2"
                          " GROUP BY D.CDFILIAL, D.CDSERVFILI, %1")
                          .arg(dayMonth, dayCondition);
    else
        statements << QStringLiteral("INSERT INTO RESUMOMESCARD (CDFILIAL, CDSERVFILI, DTMES,"
                                     " NRDIAS, NRITENS, NREXCLUIDOS) SELECT M.CDFILIAL,"
                                     " M.CDSERVFILI, %1, COUNT(DISTINCT M.DTCARDAPIO), COUNT(*), 0"
                                     " FROM ITEMCARDAPIO M WHERE %2"
                                     " GROUP BY M.CDFILIAL, M.CDSERVFILI, %1")
                          .arg(month, condition);
    // The exclusions come as an upsert because the month's row was made just above with
    // NREXCLUIDOS 0; run earlier, this statement would leave rows for that plain insert to collide
    // with. Each statement in the result holds the condition once, so a caller binds the same
    // parameters to every one.
    return statements
        + QStringList {
            QStringLiteral(
                "INSERT INTO RESUMOMESCARD (CDFILIAL, CDSERVFILI, DTMES, NRDIAS, NRITENS,"
                " NREXCLUIDOS) SELECT M.CDFILIAL, M.CDSERVFILI, %1, 0, 0, COUNT(*)"
                " FROM ITEMCARDAPIO M JOIN RESTRITEM X ON X.CDFILIAL = M.CDFILIAL"
                " AND X.CDSERVFILI = M.CDSERVFILI AND X.CDITEM = M.CDITEM WHERE %2"
                " GROUP BY M.CDFILIAL, M.CDSERVFILI, %1")
                    .arg(month, condition)
                + menuUpsert,
            QStringLiteral(
                "INSERT INTO RESUMOMESCUSTO (CDFILIAL, CDSERVFILI, DTMES, NRTIPOCUSTO,"
                " VRTOTAL, NRCOMCUSTO) SELECT M.CDFILIAL, M.CDSERVFILI, %1, C.NRTIPOCUSTO,"
                " SUM(%3), COUNT(*) FROM ITEMCARDAPIO M"
                " JOIN CUSTOITEM C ON C.CDITEM = M.CDITEM WHERE %2"
                " GROUP BY M.CDFILIAL, M.CDSERVFILI, %1, C.NRTIPOCUSTO")
                .arg(month, condition, dialect.millionths(QStringLiteral("M.QTITEM * C.VRCUSTO"))),
        };
}

} // namespace

namespace MonthFigures {

QStringList migration(const SqlDialect &dialect)
{
    // SQLite keeps a table by its key alone when told: one tree to update per write, not two.
    // The codes take any length: they come from tables that another tool may have widened.
    const QString byKey = dialect.isSqlite() ? QStringLiteral(" WITHOUT ROWID") : QString();
    // The order counts: the tables come before the statements that fill them and the triggers that
    // write to them.
    QStringList statements = {
        QStringLiteral("CREATE TABLE RESUMODIACARD ("
                       " CDFILIAL varchar NOT NULL,"
                       " CDSERVFILI varchar NOT NULL,"
                       " DTCARDAPIO date NOT NULL,"
                       " NRITENS integer NOT NULL,"
                       " PRIMARY KEY (CDFILIAL, CDSERVFILI, DTCARDAPIO))")
            + byKey,
        QStringLiteral("CREATE TABLE RESUMOMESCARD ("
                       " CDFILIAL varchar NOT NULL,"
                       " CDSERVFILI varchar NOT NULL,"
                       " DTMES date NOT NULL,"
                       " NRDIAS integer NOT NULL,"
                       " NRITENS integer NOT NULL,"
                       " NREXCLUIDOS integer NOT NULL,"
                       " PRIMARY KEY (CDFILIAL, CDSERVFILI, DTMES))")
            + byKey,
        QStringLiteral("CREATE TABLE RESUMOMESCUSTO ("
                       " CDFILIAL varchar NOT NULL,"
                       " CDSERVFILI varchar NOT NULL,"
                       " DTMES date NOT NULL,"
                       " NRTIPOCUSTO integer NOT NULL,"
                       " VRTOTAL bigint NOT NULL," // millionths
                       " NRCOMCUSTO integer NOT NULL,"
                       " PRIMARY KEY (CDFILIAL, CDSERVFILI, DTMES, NRTIPOCUSTO))")
            + byKey,
        // Costs and restrictions reach the menus that have an item through this one. The check
        // of a whole month no longer reads the item rows, so the index by menu goes: a part of
        // a month is read by the primary key, and every write pays for one index, as before.
        QStringLiteral("CREATE INDEX ITEMCARDAPIO_ITEM ON ITEMCARDAPIO (CDITEM, CDFILIAL,"
                       " CDSERVFILI, DTCARDAPIO, QTITEM)"),
        QStringLiteral("DROP INDEX ITEMCARDAPIO_SERVICO"),
    };
    // A condition that holds for every row, so the whole history is counted; it has no
    // placeholders, so these statements need no parameters.
    statements += fillStatements(dialect, QStringLiteral("1 = 1"), true);
    statements += firstTriggers(dialect);
    return statements;
}

QStringList itemStepsMigration(const SqlDialect &dialect)
{
    // Replacing the function's body is enough here: the triggers and RESUMODIACARD stay.
    if (!dialect.isSqlite())
        return {postgresItemFunction(dialect)};
    // SQLite cannot replace a trigger, so the old ones are dropped before the same names are
    // created again. VAL goes too, although its text stays the same, because sqliteTriggers
    // returns all four. They must go before the table, since the old bodies write to
    // RESUMODIACARD.
    QStringList statements;
    for (const char *event : {"INS", "DEL", "UPD", "VAL"})
        statements
            << QStringLiteral("DROP TRIGGER ITEMCARDAPIO_RESUMO_%1").arg(QLatin1String(event));
    statements << QStringLiteral("DROP TABLE RESUMODIACARD");
    return statements + sqliteItemTriggers(dialect);
}

QStringList triggers(const SqlDialect &dialect)
{
    // The order matters: firstTriggers creates the item function with a plain CREATE, which would
    // fail if the newer one were already there, and the replacement then gives it the current
    // body. The statements expect none of the triggers to exist, as after dropTriggers.
    if (!dialect.isSqlite())
        return firstTriggers(dialect) + itemStepsMigration(dialect);
    // The item table's value trigger did not change; the others are version 7's.
    QStringList statements = sqliteItemTriggers(dialect);
    for (const WatchedTable &watched : watchedTables().mid(1))
        statements += sqliteTriggers(dialect, watched);
    return statements;
}

QStringList dropTriggers(const SqlDialect &dialect)
{
    // There is no IF EXISTS, so the statements fail when a trigger or function is absent: they fit
    // a database where the full set is installed.
    QStringList statements;
    for (const WatchedTable &watched : watchedTables()) {
        if (dialect.isSqlite()) {
            for (const char *event : {"INS", "DEL", "UPD", "VAL"}) {
                // RESTRITEM has no value steps and so never got a _VAL trigger to drop.
                if (QLatin1String(event) != QLatin1String("VAL") || watched.valueSteps)
                    statements << QStringLiteral("DROP TRIGGER %1_RESUMO_%2")
                                      .arg(watched.table, QLatin1String(event));
            }
        } else {
            // CASCADE takes along the triggers that call each function, so they need no statement
            // of their own.
            statements
                << QStringLiteral("DROP FUNCTION RESUMO_%1() CASCADE").arg(watched.table)
                << QStringLiteral("DROP FUNCTION RESUMO_%1_LIMPA() CASCADE").arg(watched.table);
        }
    }
    return statements;
}

// Replaces the figures of the month that contains the given day with a fresh count, and returns
// how many branch and service pairs have items in it. Call it inside a transaction: readers then
// never see the month half built, and on PostgreSQL the lock lasts only as long as the
// transaction.
int rebuild(const QSqlDatabase &database, const SqlDialect &dialect, QDate month)
{
    // Any day of the month will do; the first one is both the DTMES key and the start of the
    // range. addMonths carries December over into January of the next year.
    const QDate first(month.year(), month.month(), 1);
    const QVariant firstParam = SqlDialect::dateParam(first);
    const QVariant nextParam = SqlDialect::dateParam(first.addMonths(1));
    // Taken alone, not shared, so the recount waits for writers of items, costs and restrictions
    // to finish and holds back new ones. The triggers take the same key.
    if (!dialect.isSqlite())
        runQuery(database, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(figuresLockKey),
                 {}, QStringLiteral("bloqueio do resumo mensal"));
    const QString purpose = QStringLiteral("reconstrução do resumo mensal");
    // The day table is keyed by day and needs a range, the next month's first day left out; the
    // month tables match on DTMES alone.
    if (hasDayTable(dialect))
        runQuery(
            database,
            QStringLiteral("DELETE FROM RESUMODIACARD WHERE DTCARDAPIO >= ? AND DTCARDAPIO < ?"),
            {firstParam, nextParam}, purpose);
    // The old rows must go before the fill, whose plain inserts would otherwise hit the primary
    // key.
    runQuery(database, QStringLiteral("DELETE FROM RESUMOMESCARD WHERE DTMES = ?"), {firstParam},
             purpose);
    runQuery(database, QStringLiteral("DELETE FROM RESUMOMESCUSTO WHERE DTMES = ?"), {firstParam},
             purpose);
    // The condition has two placeholders and stands once in each statement, so the same two
    // parameters fit them all.
    for (const QString &statement :
         fillStatements(dialect, QStringLiteral("M.DTCARDAPIO >= ? AND M.DTCARDAPIO < ?"),
                        hasDayTable(dialect)))
        runQuery(database, statement, {firstParam, nextParam}, purpose);
    // The primary key allows one row per branch, service and month, so the rows of this DTMES are
    // the menus. A month without items has none and gives 0.
    QSqlQuery count =
        runQuery(database, QStringLiteral("SELECT COUNT(*) FROM RESUMOMESCARD WHERE DTMES = ?"),
                 {firstParam}, purpose);
    return count.next() ? count.value(0).toInt() : 0;
}

} // namespace MonthFigures
