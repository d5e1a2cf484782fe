// The figures that the database keeps for the cost check, after writes that other systems make
// to items, costs and restrictions in any order: the check must still find what the item rows
// say, worked out row by row.

#include "MenuCostOracle.h"
#include "ServerTestFixture.h"

#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <functional>

namespace {

// The pair that identifies a menu in the item, restriction and figure tables; the day or month
// comes on top of it.
struct Menu
{
    QString branch;
    QString service;
};

} // namespace

// Changes the tables directly, then compares the server's report with the row-by-row oracle in
// expectOracle. The random helpers all draw from m_random, so one seed fixes the whole sequence of
// writes and checks.
class MonthFiguresTest : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the login and the queries would run on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        m_token = loginAs(QStringLiteral("ADMIN"));
        // Only branches under '0100' are taken, because that is the central expectOracle passes to
        // both the oracle and the report; a write to another central's menu would not show in
        // either.
        for (const QVariantList &row : database().rows(QStringLiteral(
                 "SELECT S.CDFILIAL, S.CDSERVFILI FROM SERVFILI S JOIN FILIAL F ON F.CDFILIAL = "
                 "S.CDFILIAL WHERE F.CDFILCENTPME = '0100' ORDER BY 1, 2")))
            m_menus.push_back({row[0].toString(), row[1].toString()});
        for (const QVariantList &row :
             database().rows(QStringLiteral("SELECT CDITEM FROM ITEMCARD ORDER BY 1")))
            m_items << row[0].toString();
        // Items that no cost list knows yet.
        m_items << QStringLiteral("ITNOVO1") << QStringLiteral("ITNOVO2");
        // The random picks and front() index into this list, which an empty one would not allow.
        ASSERT_FALSE(m_menus.empty());
    }

    // The tables of kept figures: SQLite counts days from the item rows themselves.
    QStringList figureTables()
    {
        QStringList tables = {QStringLiteral("RESUMOMESCARD"), QStringLiteral("RESUMOMESCUSTO")};
        if (database().isPostgres())
            tables << QStringLiteral("RESUMODIACARD");
        return tables;
    }

    // The report of the month for the northern central against the oracle: every menu, its
    // cost, its restriction and whether an item had no cost.
    // until: the last day checked (a part of the month), or the month's own last day.
    // named: the menus the selection names as service keys, in this order and repeats included;
    // none names every service.
    void expectOracle(QDate month, int costType, QDate until = QDate(),
                      const std::vector<Menu> &named = {})
    {
        // An invalid date, the default, stands for the whole month.
        const QDate last = until.isValid() ? until : lastDay(month);
        SCOPED_TRACE(month.toString(Qt::ISODate).toStdString() + " to "
                     + last.toString(Qt::ISODate).toStdString() + " cost type "
                     + std::to_string(costType));
        // The report is compared with this list by position, so both must have the same order and
        // not merely the same menus.
        std::vector<ExpectedMenu> expected =
            expectedMenus(database(), QStringLiteral("0100"), costType, month, last);
        QString services = QStringLiteral("T");
        if (!named.empty()) {
            QStringList keys;
            // A key is the branch padded with blanks to four characters, followed directly by the
            // service: branch '12' with service '7' gives '12  7' in quotes. The keys are then
            // joined with commas into one selection.
            for (const Menu &menu : named)
                keys << QLatin1Char('\'') + menu.branch.leftJustified(4, QLatin1Char(' '))
                        + menu.service + QLatin1Char('\'');
            services = keys.join(QLatin1Char(','));
            // Filters the oracle's list instead of building one from the names, so a menu named
            // twice is still expected once, and in the oracle's order, not in the order named.
            std::erase_if(expected, [&named](const ExpectedMenu &menu) {
                return std::none_of(named.cbegin(), named.cend(), [&menu](const Menu &key) {
                    return key.branch == menu.branch && key.service == menu.service;
                });
            });
        }
        const HttpAnswer answer =
            client().release(m_token, QStringLiteral("Exec_Relatorio"),
                             {text(QStringLiteral("T")), text(services), date(month), date(last),
                              text(QStringLiteral("S")), text(QStringLiteral("ADMIN")),
                              integer(costType), text(QStringLiteral("0100"))});
        const DataPacket report = payloadPacket(answer);
        // The loop below reads both sides by the same index, so a different count has to end the
        // comparison here. The assertion leaves only this helper; the calling test goes on.
        ASSERT_EQ(report.rowCount(), int(expected.size()));
        for (int row = 0; row < report.rowCount(); ++row) {
            const ExpectedMenu &menu = expected[size_t(row)];
            SCOPED_TRACE((menu.branch + QLatin1Char('/') + menu.service).toStdString());
            EXPECT_EQ(cellText(report, row, QStringLiteral("CDFILIAL")), menu.branch);
            EXPECT_EQ(cellText(report, row, QStringLiteral("CDSERVFILI")), menu.service);
            // Allows a difference of a few units in the last place, since the kept totals and the
            // oracle may add the same products in another order. The figures streamed after it are
            // queried only when the comparison fails.
            EXPECT_DOUBLE_EQ(cellNumber(report, row, QStringLiteral("CUSTO")), menu.cost)
                << debugFigures(menu, month, costType).toStdString();
            EXPECT_EQ(cellText(report, row, QStringLiteral("IDRESTRICAO")),
                      menu.restricted ? QStringLiteral("S") : QStringLiteral("N"));
            EXPECT_EQ(report.value(row, report.fieldIndex(QStringLiteral("IDZERADO"))).toInt(),
                      menu.zeroCostItem ? 1 : 0);
        }
    }

    // Puts the kept figures beside the same four worked out from the item rows: days, items, total
    // cost and items with a cost. A correct menu therefore prints two matching groups of four
    // numbers. The second group alone appears when the month has no row in RESUMOMESCARD, and a
    // NULL prints as 0. It covers the whole month even when the failed check covered only a part.
    QString debugFigures(const ExpectedMenu &menu, QDate month, int costType)
    {
        QStringList out;
        // The LEFT JOIN keeps the day and item counts in the output when there is no total for
        // this cost type.
        for (const QVariantList &row : database().rows(
                 QStringLiteral("SELECT A.NRDIAS, A.NRITENS, K.VRTOTAL, K.NRCOMCUSTO FROM "
                                "RESUMOMESCARD A LEFT JOIN RESUMOMESCUSTO K ON K.CDFILIAL = "
                                "A.CDFILIAL AND K.CDSERVFILI = A.CDSERVFILI AND K.DTMES = A.DTMES "
                                "AND K.NRTIPOCUSTO = ? WHERE A.CDFILIAL = ? AND A.CDSERVFILI = ? "
                                "AND A.DTMES = ?"),
                 {costType, menu.branch, menu.service, day(month)}))
            for (const QVariant &v : row)
                out << QString::number(v.toDouble(), 'g', 17);
        // COUNT(C.VRCUSTO) skips items without a cost while COUNT(*) includes them, so the two
        // differ exactly when a cost is missing.
        for (const QVariantList &row : database().rows(
                 QStringLiteral("SELECT COUNT(DISTINCT M.DTCARDAPIO), COUNT(*), SUM(M.QTITEM * "
                                "C.VRCUSTO), COUNT(C.VRCUSTO) FROM ITEMCARDAPIO M LEFT JOIN "
                                "CUSTOITEM C ON C.CDITEM = M.CDITEM AND C.NRTIPOCUSTO = ? WHERE "
                                "M.CDFILIAL = ? AND M.CDSERVFILI = ? AND M.DTCARDAPIO >= ? AND "
                                "M.DTCARDAPIO <= ?"),
                 {costType, menu.branch, menu.service, day(month), day(lastDay(month))}))
            for (const QVariant &v : row)
                out << QString::number(v.toDouble(), 'g', 17);
        return out.join(QLatin1Char(' '));
    }

    // bounded(n) yields 0 to n - 1, so every item can be drawn, including the two without a cost.
    QString randomItem() { return m_items[m_random.bounded(int(m_items.size()))]; }
    const Menu &randomMenu() { return m_menus[size_t(m_random.bounded(int(m_menus.size())))]; }
    // Days of this month and the next, and the edges of the months around them.
    QDate randomDay()
    {
        // In one draw of eight the day before the month is taken, in another the month's last day,
        // and otherwise a day anywhere in it. With March as the current month, case 0 gives the
        // end of February or 31 March, so writes also land just outside the checked months and on
        // the border between them.
        const QDate month = thisMonth().addMonths(m_random.bounded(2));
        switch (m_random.bounded(8)) {
        case 0:
            return month.addDays(-1);
        case 1:
            return lastDay(month);
        default:
            return month.addDays(m_random.bounded(month.daysInMonth()));
        }
    }
    // Full-precision values: no cost lands on a half cent, so the sums' order cannot matter.
    double randomValue(double scale) { return 0.05 + m_random.generateDouble() * scale; }
    // Dates are bound as yyyy-MM-dd text, whichever database is in use.
    QVariant day(QDate value) const { return value.toString(Qt::ISODate); }

    // An existing item row, or nothing.
    QVariantList randomItemRow()
    {
        // Picks the menu first and then one of its rows, so a menu with few rows is hit as often
        // as one with many. A menu without rows gives an empty list, which callers must test
        // before binding it.
        const Menu &menu = randomMenu();
        // The column order is a contract: the writes below append this row to their values, and
        // their WHERE clauses name branch, day, service and item in the same order. The ORDER BY
        // makes a drawn index mean the same row when a seed is replayed.
        const QList<QVariantList> rows = database().rows(
            QStringLiteral("SELECT CDFILIAL, DTCARDAPIO, CDSERVFILI, CDITEM FROM ITEMCARDAPIO "
                           "WHERE CDFILIAL = ? AND CDSERVFILI = ? ORDER BY DTCARDAPIO, CDITEM"),
            {menu.branch, menu.service});
        if (rows.isEmpty())
            return {};
        QVariantList row = rows[m_random.bounded(int(rows.size()))];
        // Brings the day back to the text form used for binding, whatever type the driver
        // returned.
        row[1] = day(dayOf(row[1]));
        return row;
    }
    static QDate dayOf(const QVariant &value)
    {
        // A driver may return a date or text. The first ten characters drop a time part, so
        // '2026-03-05T00:00:00' is read as 2026-03-05.
        return value.metaType().id() == QMetaType::QDate
            ? value.toDate()
            : QDate::fromString(value.toString().left(10), Qt::ISODate);
    }

    // The writes other systems make, each a statement that may touch many figures.
    QList<std::function<void()>> writes()
    {
        // Nothing is drawn while the list is built; each function makes its draws when it is
        // called. The values stand in braced lists, which C++ evaluates from left to right, so
        // their draws come in a fixed order. Adding, removing or reordering entries changes what
        // an old seed replays.
        return {
            [this] {
                // The quantity lies between 0.05 and 3.05. When the menu already has the item on
                // that day, the statement does nothing, and the figures must not move either.
                const Menu &menu = randomMenu();
                database().exec(
                    QStringLiteral("INSERT INTO ITEMCARDAPIO (CDFILIAL, DTCARDAPIO, "
                                   "CDSERVFILI, CDITEM, QTITEM) VALUES (?, ?, ?, ?, ?) "
                                   "ON CONFLICT DO NOTHING"),
                    {menu.branch, day(randomDay()), menu.service, randomItem(), randomValue(3)});
            },
            [this] {
                // The same four values that came from randomItemRow fill the four placeholders.
                const QVariantList row = randomItemRow();
                if (!row.isEmpty())
                    database().exec(QStringLiteral("DELETE FROM ITEMCARDAPIO WHERE CDFILIAL = ? "
                                                   "AND DTCARDAPIO = ? AND CDSERVFILI = ? AND "
                                                   "CDITEM = ?"),
                                    row);
            },
            [this] {
                // The new quantity goes in front of the key, matching SET before WHERE.
                const QVariantList row = randomItemRow();
                if (!row.isEmpty())
                    database().exec(QStringLiteral("UPDATE ITEMCARDAPIO SET QTITEM = ? WHERE "
                                                   "CDFILIAL = ? AND DTCARDAPIO = ? AND "
                                                   "CDSERVFILI = ? AND CDITEM = ?"),
                                    QVariantList {randomValue(3)} + row);
            },
            // A key update: the row moves to another day, item or menu (or is refused as a
            // duplicate, which must change nothing).
            [this] {
                // The new menu and item are drawn independently of the old ones, so the move can
                // cross branches and months, and figures on both sides have to follow. tryExec is
                // used because a clash with an existing key is an expected outcome here.
                const QVariantList row = randomItemRow();
                const Menu &menu = randomMenu();
                if (!row.isEmpty())
                    database().tryExec(
                        QStringLiteral("UPDATE ITEMCARDAPIO SET CDFILIAL = ?, CDSERVFILI = ?, "
                                       "DTCARDAPIO = ?, CDITEM = ? WHERE CDFILIAL = ? AND "
                                       "DTCARDAPIO = ? AND CDSERVFILI = ? AND CDITEM = ?"),
                        QVariantList {menu.branch, menu.service, day(randomDay()), randomItem()}
                            + row);
            },
            // A whole day of a menu goes away.
            [this] {
                // The drawn day may have no rows, in which case the statement deletes nothing.
                const Menu &menu = randomMenu();
                database().exec(QStringLiteral("DELETE FROM ITEMCARDAPIO WHERE CDFILIAL = ? AND "
                                               "CDSERVFILI = ? AND DTCARDAPIO = ?"),
                                {menu.branch, menu.service, day(randomDay())});
            },
            // Every day of an item, in every menu.
            [this] {
                // One statement that reaches many menus and months at once. Doubling is exact in
                // binary floating point, so it adds no rounding of its own.
                database().exec(QStringLiteral("UPDATE ITEMCARDAPIO SET QTITEM = QTITEM * 2 "
                                               "WHERE CDITEM = ?"),
                                {randomItem()});
            },
            [this] {
                // Cost types run from 1 to 3. The upsert covers both a cost that appears, for
                // instance the first one of ITNOVO1, and a cost that changes.
                database().exec(QStringLiteral("INSERT INTO CUSTOITEM (CDITEM, NRTIPOCUSTO, "
                                               "VRCUSTO) VALUES (?, ?, ?) ON CONFLICT (CDITEM, "
                                               "NRTIPOCUSTO) DO UPDATE SET VRCUSTO = "
                                               "excluded.VRCUSTO"),
                                {randomItem(), 1 + m_random.bounded(3), randomValue(8)});
            },
            [this] {
                // Items in menus lose their cost here but stay in the item rows, so the check has
                // to report them as without cost.
                database().exec(QStringLiteral("DELETE FROM CUSTOITEM WHERE CDITEM = ? AND "
                                               "NRTIPOCUSTO = ?"),
                                {randomItem(), 1 + m_random.bounded(3)});
            },
            // A cost moves to another item or type.
            [this] {
                // The target item and type may already have a cost, so a refusal is tolerated.
                // Without a matching source row, nothing is updated.
                database().tryExec(
                    QStringLiteral("UPDATE CUSTOITEM SET CDITEM = ?, NRTIPOCUSTO "
                                   "= ? WHERE CDITEM = ? AND NRTIPOCUSTO = ?"),
                    {randomItem(), 1 + m_random.bounded(3), randomItem(), 1 + m_random.bounded(3)});
            },
            [this] {
                // The item need not be on the menu; a restriction may come before the item row
                // that it applies to.
                const Menu &menu = randomMenu();
                database().exec(QStringLiteral("INSERT INTO RESTRITEM (CDFILIAL, CDSERVFILI, "
                                               "CDITEM) VALUES (?, ?, ?) ON CONFLICT DO NOTHING"),
                                {menu.branch, menu.service, randomItem()});
            },
            [this] {
                // Lifts all restrictions of one menu in a single statement.
                const Menu &menu = randomMenu();
                database().exec(QStringLiteral("DELETE FROM RESTRITEM WHERE CDFILIAL = ? AND "
                                               "CDSERVFILI = ?"),
                                {menu.branch, menu.service});
            },
            [this] {
                // Sets every restriction of the menu to the same item, so a menu with two of them
                // would end with equal rows; tryExec allows for that being refused.
                const Menu &menu = randomMenu();
                database().tryExec(QStringLiteral("UPDATE RESTRITEM SET CDITEM = ? WHERE "
                                                  "CDFILIAL = ? AND CDSERVFILI = ?"),
                                   {randomItem(), menu.branch, menu.service});
            },
            [this] {
                const Menu &menu = randomMenu();
                // Inserts a value for a menu that has none and replaces it for one that has, with
                // something between 0.05 and 40.05.
                database().exec(
                    QStringLiteral("INSERT INTO RESTRCONTRATO (CDFILIAL, CDSERVFILI, "
                                   "VRTETOCUSTO) VALUES (?, ?, ?) ON CONFLICT (CDFILIAL, "
                                   "CDSERVFILI) DO UPDATE SET VRTETOCUSTO = excluded.VRTETOCUSTO"),
                    {menu.branch, menu.service, randomValue(40)});
            },
            [this] {
                const Menu &menu = randomMenu();
                database().exec(QStringLiteral("DELETE FROM RESTRCONTRATO WHERE CDFILIAL = ? AND "
                                               "CDSERVFILI = ?"),
                                {menu.branch, menu.service});
            },
        };
    }

    // The ADMIN login made in SetUp, used for each report call.
    QString m_token;
    std::vector<Menu> m_menus;
    QStringList m_items;
    // Only the random-writes test seeds it; the other tests make no draws.
    QRandomGenerator m_random;
};

// Runs up to 12 batches of 25 writes, 300 in all, and compares three reports after each: this
// month, the next one and a part of this month. The part is always shorter than the month: with 31
// days the draw is 0 to 29, so its last day is the 1st to the 30th.
TEST_F(MonthFiguresTest, theCheckFindsWhatTheItemRowsSayAfterAnyWrites)
{
    // MONTH_FIGURES_SEED replays a failed run.
    bool given = false;
    // A variable that is unset or not a number leaves given false, and a fresh seed is taken.
    const quint32 replayed = qEnvironmentVariable("MONTH_FIGURES_SEED").toUInt(&given);
    const quint32 seed = given ? replayed : QRandomGenerator::global()->generate();
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Must come before the first write. The draws also depend on the length of the current month
    // and on the starting rows, so a seed repeats a run exactly only within the same month.
    m_random.seed(seed);
    const QList<std::function<void()>> all = writes();
    // Compares the starting data first, so that a difference already there is not blamed on a
    // write.
    expectOracle(thisMonth(), 1);
    // Stops at the first batch that fails, as later ones would only repeat the difference and hide
    // where it arose.
    for (int batch = 0; batch < 12 && !HasFailure(); ++batch) {
        SCOPED_TRACE("batch " + std::to_string(batch));
        for (int write = 0; write < 25; ++write)
            all[m_random.bounded(int(all.size()))]();
        // The cost type is drawn anew for each report, from 1 to 3.
        expectOracle(thisMonth(), 1 + m_random.bounded(3));
        expectOracle(thisMonth().addMonths(1), 1 + m_random.bounded(3));
        // A part of a month is summed from the item rows themselves.
        expectOracle(thisMonth(), 1 + m_random.bounded(3),
                     thisMonth().addDays(m_random.bounded(thisMonth().daysInMonth() - 1)));
    }
}

// Menus named by key, one of them twice, are each checked once, as their rows say.
TEST_F(MonthFiguresTest, menusNamedByKeyAreCheckedOnceEach)
{
    // With fewer than two menus, back() and front() would be the same one and the list would no
    // longer mix a repeat with a different menu.
    ASSERT_GE(m_menus.size(), size_t(2));
    const std::vector<Menu> named = {m_menus.back(), m_menus.front(), m_menus.back()};
    expectOracle(thisMonth(), 1, QDate(), named);
    // addDays(9) from the 1st gives the 10th, so this covers the first ten days, with the same
    // names.
    expectOracle(thisMonth(), 2, thisMonth().addDays(9), named);
}

// A menu whose rows all go away leaves the check, and comes back whole with new rows.
TEST_F(MonthFiguresTest, aMenuEmptiedAndRefilledIsCheckedAsItsRowsSay)
{
    // Only this month's rows are deleted; the menu's other months stay.
    const Menu menu = m_menus.front();
    database().exec(QStringLiteral("DELETE FROM ITEMCARDAPIO WHERE CDFILIAL = ? AND CDSERVFILI = ? "
                                   "AND DTCARDAPIO >= ? AND DTCARDAPIO <= ?"),
                    {menu.branch, menu.service, day(thisMonth()), day(lastDay(thisMonth()))});
    expectOracle(thisMonth(), 1);
    // Four rows on three days, the 1st, 4th and 10th, since two items share offset 3: a day count
    // that simply counted rows would give 4. ITNOVO1 adds an item without a cost.
    const QList<QPair<int, QString>> rows = {
        {0, m_items[0]}, {3, m_items[1]}, {3, m_items[2]}, {9, QStringLiteral("ITNOVO1")}};
    for (const auto &[offset, item] : rows)
        database().exec(QStringLiteral("INSERT INTO ITEMCARDAPIO (CDFILIAL, DTCARDAPIO, "
                                       "CDSERVFILI, CDITEM, QTITEM) VALUES (?, ?, ?, ?, 1.5)"),
                        {menu.branch, day(thisMonth().addDays(offset)), menu.service, item});
    expectOracle(thisMonth(), 1);
    // No write separates this from the check before, so the refilled rows must be right for
    // another cost type too.
    expectOracle(thisMonth(), 3);
}

// A table emptied at once (TRUNCATE on PostgreSQL fires no row trigger) leaves no figure of it.
TEST_F(MonthFiguresTest, anEmptiedTableLeavesNoneOfItsFigures)
{
    // SQLite has no TRUNCATE statement, so a DELETE without WHERE takes its place there.
    const QString empty =
        database().isPostgres() ? QStringLiteral("TRUNCATE ") : QStringLiteral("DELETE FROM ");
    // The item rows are still there during both rounds, so the report still has menus to compare
    // while first the restrictions and then the costs are gone.
    for (const QString &table : {QStringLiteral("RESTRITEM"), QStringLiteral("CUSTOITEM")}) {
        SCOPED_TRACE(table.toStdString());
        database().exec(empty + table);
        expectOracle(thisMonth(), 1);
    }
    // The items go last, and the kept tables are then counted directly, because a report without
    // menus could not show a figure row left behind.
    database().exec(empty + QStringLiteral("ITEMCARDAPIO"));
    for (const QString &table : figureTables()) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(database().count(table), 0);
    }
}

// A menu whose item rows all go, row by row, keeps no figure rows: none with nothing left to count.
TEST_F(MonthFiguresTest, aMenuWhoseItemsAllGoKeepsNoFigureRows)
{
    // Unlike the emptied month above, this removes the menu's rows in every month, so no month may
    // keep a figure for it.
    const Menu &menu = m_menus.front();
    database().exec(
        QStringLiteral("DELETE FROM ITEMCARDAPIO WHERE CDFILIAL = ? AND CDSERVFILI = ?"),
        {menu.branch, menu.service});
    for (const QString &table : figureTables()) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(database()
                      .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CDFILIAL = ? AND "
                                             "CDSERVFILI = ?")
                                  .arg(table),
                              {menu.branch, menu.service})
                      .toInt(),
                  0);
    }
    // The remaining menus must be unaffected.
    expectOracle(thisMonth(), 1);
}

// Adds the server's command line to the fixture. The commands run as a separate process on the
// database that the running server uses.
class MonthFiguresRebuildTest : public MonthFiguresTest
{
protected:
    // The server's program run as an administrator would, on the server's database.
    int runCommand(const QStringList &words, QString *errors)
    {
        // The caller gives only the command's words; the options that select the database are
        // appended here.
        QStringList arguments = words;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A null postgres() means the server runs on an SQLite file, so its path is all the
        // command needs.
        if (!server().postgres()) {
            arguments << QStringLiteral("--db") << server().databasePath();
        } else {
            arguments << QStringLiteral("--db-driver") << QStringLiteral("QPSQL")
                      << QStringLiteral("--db-host") << server().postgres()->host()
                      << QStringLiteral("--db-port") << QString::number(server().postgres()->port())
                      << QStringLiteral("--db-name") << server().databaseName()
                      << QStringLiteral("--db-user") << server().postgres()->user();
            // libpq reads PGPASSWORD from the environment, so the password does not appear among
            // the arguments.
            environment.insert(QStringLiteral("PGPASSWORD"), server().postgres()->password());
        }
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(AppServerProcess::serverBinary(), arguments);
        // Returns -1 for a program that did not start, crashed or ran longer than 60 seconds,
        // which cannot be taken for the exit codes 0 and 1 the tests expect. The errors text is
        // left untouched in that case.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        *errors = QString::fromUtf8(process.readAllStandardError());
        return process.exitCode();
    }

    // A text snapshot of the kept figures in a fixed order, one line per row, for comparison
    // before and after a command. Totals are rounded to thousandths, so a rebuilt sum that differs
    // only in its last bits still compares equal, while an added 7 moves the value by 7000. Rows
    // with NRCOMCUSTO at 0 are left out, so their presence or absence does not count as a
    // difference.
    QString figures()
    {
        QStringList state;
        QStringList queries = {
            QStringLiteral("SELECT CDFILIAL, CDSERVFILI, DTMES, NRDIAS, NRITENS, NREXCLUIDOS FROM "
                           "RESUMOMESCARD ORDER BY 1, 2, 3"),
            QStringLiteral(
                "SELECT CDFILIAL, CDSERVFILI, DTMES, NRTIPOCUSTO, ROUND(VRTOTAL * 1000), "
                "NRCOMCUSTO FROM RESUMOMESCUSTO WHERE NRCOMCUSTO > 0 ORDER BY 1, 2, 3, 4")};
        if (database().isPostgres())
            queries << QStringLiteral("SELECT CDFILIAL, CDSERVFILI, DTCARDAPIO, NRITENS FROM "
                                      "RESUMODIACARD ORDER BY 1, 2, 3");
        for (const QString &sql : queries) {
            for (const QVariantList &row : database().rows(sql)) {
                QStringList cells;
                for (const QVariant &cell : row)
                    cells << cell.toString();
                state << cells.join(QLatin1Char('|'));
            }
        }
        return state.join(QLatin1Char('\n'));
    }
};

// Figures gone wrong (as a bulk load with the triggers dropped would leave them) come right
// again for the month rebuilt, and only for it.
TEST_F(MonthFiguresRebuildTest, theRebuildCommandRecomputesTheMonthFromItsRows)
{
    // Taken before the damage, as the state that both rebuilds together must restore.
    const QString before = figures();
    const QVariant month = day(thisMonth());
    const QVariant next = day(thisMonth().addMonths(1));
    // Both months are damaged alike, so rebuilding one can be told from rebuilding both.
    database().exec(QStringLiteral("UPDATE RESUMOMESCUSTO SET VRTOTAL = VRTOTAL + 7 WHERE DTMES "
                                   "IN (?, ?)"),
                    {month, next});
    // NRDIAS = 1 also serves as a marker: the test later reads its maximum for the next month, and
    // 1 shows that the first rebuild left that month alone.
    database().exec(QStringLiteral("UPDATE RESUMOMESCARD SET NRDIAS = 1, NREXCLUIDOS = 0 WHERE "
                                   "DTMES IN (?, ?)"),
                    {month, next});
    if (database().isPostgres())
        database().exec(QStringLiteral("DELETE FROM RESUMODIACARD WHERE DTCARDAPIO = ?"), {month});
    const QString broken = figures();
    // If the updates had matched no rows, a command that does nothing would pass the final
    // comparison.
    ASSERT_NE(broken, before);

    QString errors;
    EXPECT_EQ(runCommand({QStringLiteral("figures"), QStringLiteral("rebuild"),
                          thisMonth().toString(QStringLiteral("yyyy-MM"))},
                         &errors),
              0)
        << errors.toStdString();
    // These would fail on the damaged totals, so they show that the month was recomputed, for two
    // cost types.
    expectOracle(thisMonth(), 1);
    expectOracle(thisMonth(), 3);
    // The next month was not asked for.
    EXPECT_EQ(database()
                  .scalar(QStringLiteral("SELECT MAX(NRDIAS) FROM RESUMOMESCARD WHERE "
                                         "DTMES = ?"),
                          {next})
                  .toInt(),
              1);
    // Rebuilds the second month as well, so that the whole snapshot can be compared with the first
    // one.
    EXPECT_EQ(runCommand({QStringLiteral("figures"), QStringLiteral("rebuild"),
                          thisMonth().addMonths(1).toString(QStringLiteral("yyyy-MM"))},
                         &errors),
              0)
        << errors.toStdString();
    EXPECT_EQ(figures(), before);
}

// Tries a month number out of range, a word, and a valid date followed by SQL text. Each must end
// with exit code 1 and the message on standard error.
TEST_F(MonthFiguresRebuildTest, aBadMonthIsRefusedAndChangesNothing)
{
    const QString before = figures();
    for (const QString &bad : {QStringLiteral("2026-13"), QStringLiteral("março"),
                               QStringLiteral("2026-03-01'; DELETE FROM ITEMCARDAPIO; --")}) {
        SCOPED_TRACE(bad.toStdString());
        QString errors;
        EXPECT_EQ(runCommand({QStringLiteral("figures"), QStringLiteral("rebuild"), bad}, &errors),
                  1);
        EXPECT_TRUE(errors.contains(QStringLiteral("Mês inválido"))) << errors.toStdString();
    }
    // Compared once after all three. Deleted item rows would show here too, since the kept figures
    // follow them.
    EXPECT_EQ(figures(), before);
}
