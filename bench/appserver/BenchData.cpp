/*
 * Fills a database with one month of made-up menus for the benchmarks. fill() writes items and
 * costs first, then centrals with their branches, services and limits, while collecting the menu
 * rows in memory so that their insertion order can be chosen. Everything goes through prepared
 * Inserters inside one WriteTransaction, and maintenance statements follow the commit. A fixed
 * seed and arithmetic on the indexes vary the data without making it differ from run to run.
 */
#include "BenchData.h"

#include "appserver/SqlDialect.h"
#include "appserver/SqlExecution.h"
#include "appserver/WriteTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <memory>
#include <random>
#include <tuple>

namespace {

constexpr int itemCount = 400;
constexpr int unusedItems = 20; // priced, never on a menu: the cleared central's exclusions
// Six codes, so servicesPerBranch must not exceed 6. None is longer than the 5 characters of
// CDSERVFILI.
const QStringList serviceCodes = {QStringLiteral("1"),     QStringLiteral("ALM"),
                                  QStringLiteral("JANTA"), QStringLiteral("CE"),
                                  QStringLiteral("LANCH"), QStringLiteral("S9")};
const QStringList nameWords = {QStringLiteral("NORTE"),    QStringLiteral("SUL"),
                               QStringLiteral("HOSPITAL"), QStringLiteral("ESCOLA ESTADUAL"),
                               QStringLiteral("FÁBRICA"),  QStringLiteral("CENTRO"),
                               QStringLiteral("AÇÚCAR"),   QStringLiteral("PORTO")};

// Codes of varied length, unique by their last part.
QString itemCode(int index)
{
    return QString(index % 6, QLatin1Char('X')) + QLatin1Char('I')
        + QString::number(index, 36).toUpper();
}

QString variedName(const QString &kind, int index)
{
    QString name = kind + QLatin1Char(' ') + nameWords[index % nameWords.size()];
    if (index % 3 == 0)
        name += QLatin1Char(' ') + nameWords[(index / 3) % nameWords.size()];
    // 30 is the size of NMFILIAL, the shortest of the name columns filled here. The cut may take
    // digits off the number, so only codes are unique, not names. Index 3 of ITEM gives "ITEM
    // ESCOLA ESTADUAL SUL 3".
    return (name + QLatin1Char(' ') + QString::number(index)).left(30);
}

// One prepared INSERT that is run again for each row, which spares parsing the SQL thousands of
// times. Values are bound by position, so they must come in the order of the placeholders and in
// the same number.
class Inserter
{
public:
    Inserter(const QSqlDatabase &database, const QString &sql)
        : m_query(database)
    {
        if (!m_query.prepare(sql))
            throw DatabaseError(QStringLiteral("bench data: ") + sql, m_query.lastError().text());
    }
    void operator()(const QVariantList &values)
    {
        // Each exec resets the binding position, so the next row starts at the first placeholder
        // again.
        for (const QVariant &value : values)
            m_query.addBindValue(value);
        if (!m_query.exec())
            throw DatabaseError(QStringLiteral("bench data"), m_query.lastError().text());
    }

private:
    QSqlQuery m_query;
};

// A row of ITEMCARDAPIO held in memory until all rows exist and can be shuffled or sorted.
struct ItemRow
{
    QString branch;
    QVariant day;
    QString service;
    QString item;
    double quantity;
};

} // namespace

namespace BenchData {

QDate lastDay()
{
    return QDate(month.year(), month.month(), month.daysInMonth());
}

QString centralCode(int index)
{
    return QStringLiteral("ZC%1").arg(index);
}

qint64 fill(const QSqlDatabase &database, const std::vector<int> &branchCounts,
            const QString &operatorCode, bool keyOrder)
{
    // The fixed seed makes runs comparable: the same calls draw the same numbers.
    std::mt19937 random(20250101);
    // Declared before the Inserters, so when one of them throws, their queries are gone before the
    // rollback runs.
    WriteTransaction transaction(database, SqlDialect::forDatabase(database));
    // The only insert here that accepts rows already present, so cost types 1 and 2 may exist
    // beforehand.
    Inserter costType(database,
                      QStringLiteral("INSERT INTO TIPOCUSTO VALUES (?, ?) ON CONFLICT "
                                     "(NRTIPOCUSTO) DO NOTHING"));
    costType({1, QStringLiteral("CUSTO MÉDIO")});
    costType({2, QStringLiteral("ÚLTIMA COMPRA")});
    Inserter item(database, QStringLiteral("INSERT INTO ITEMCARD VALUES (?, ?)"));
    Inserter cost(database, QStringLiteral("INSERT INTO CUSTOITEM VALUES (?, ?, ?)"));
    for (int i = 0; i < itemCount + unusedItems; ++i) {
        item({itemCode(i), variedName(QStringLiteral("ITEM"), i)});
        // Skips items 7, 30, 53 and so on. The costs that are written stay between 0.35 and 8.10:
        // item 10 gets 0.35 + 59 / 40 = 1.825.
        if (i % 23 != 7) // a few items without a cost of type 1
            cost({itemCode(i), 1, 0.35 + double(i * 37 % 311) / 40.0});
        cost({itemCode(i), 2, 0.5 + double(i * 53 % 277) / 35.0});
    }

    Inserter branch(database, QStringLiteral("INSERT INTO FILIAL VALUES (?, ?, ?, ?)"));
    Inserter right(database, QStringLiteral("INSERT INTO OPERFILIAL VALUES (?, ?)"));
    Inserter service(database, QStringLiteral("INSERT INTO SERVFILI VALUES (?, ?, ?)"));
    Inserter target(database, QStringLiteral("INSERT INTO METACUSTO VALUES (?, ?, ?, ?)"));
    Inserter ceiling(database, QStringLiteral("INSERT INTO RESTRCONTRATO VALUES (?, ?, ?)"));
    Inserter excluded(database, QStringLiteral("INSERT INTO RESTRITEM VALUES (?, ?, ?)"));
    Inserter menu(database, QStringLiteral("INSERT INTO CARDAPIO VALUES (?, ?, ?)"));
    Inserter menuItem(database, QStringLiteral("INSERT INTO ITEMCARDAPIO VALUES (?, ?, ?, ?, ?)"));

    int total = 0;
    for (const int count : branchCounts)
        total += count;
    // Branch numbers in a shuffled order, so that the key order is not the insertion order.
    std::vector<int> numbers(static_cast<size_t>(total));
    for (int i = 0; i < total; ++i)
        numbers[size_t(i)] = i;
    // The numbers run across all centrals, so no two branches share one, whichever central they
    // belong to.
    std::shuffle(numbers.begin(), numbers.end(), random);

    std::vector<ItemRow> rows;
    std::vector<QVariantList> menus;
    size_t next = 0;
    for (size_t c = 0; c < branchCounts.size(); ++c) {
        const QString central = centralCode(int(c));
        // The last central is the cleared one. Its limits of 10000 are far above what twelve items
        // with quantities up to 4.0 and costs below 8.4 can add up to, and its exclusions name
        // items that are on no menu.
        const bool cleared = c + 1 == branchCounts.size();
        branch({central, variedName(QStringLiteral("CENTRAL"), int(c)), QStringLiteral("S"),
                QVariant()});
        // The operator gets a right to the central only; no rows are written for its branches.
        right({operatorCode, central});
        for (int b = 0; b < branchCounts[c]; ++b) {
            const int number = numbers[next++];
            // Base 36 keeps the code within CDFILIAL's 4 characters up to number 46655. The
            // leading Y keeps it apart from the centrals' ZC codes.
            const QString code = QLatin1Char('Y') + QString::number(number, 36).toUpper();
            branch(
                {code, variedName(QStringLiteral("FILIAL"), number), QStringLiteral("N"), central});
            for (int s = 0; s < servicesPerBranch; ++s) {
                const QString serviceCode = serviceCodes[s];
                service({code, serviceCode, variedName(QStringLiteral("SERVIÇO"), s * 7 + b)});
                // One target per cost type. Outside the cleared central they run from 30 to 69:
                // branch 2 with service 1 gets 30 + 17 = 47.
                for (int type = 1; type <= 2; ++type)
                    target({code, serviceCode, type,
                            cleared ? 10000.0 : 30.0 + double((b * 7 + s * 3) % 40)});
                if ((b + s) % 5 == 0)
                    ceiling({code, serviceCode, cleared ? 10000.0 : 55.0});
                // Cleared, this picks from items 400 to 419, which the menu rows below never reach
                // because they wrap at 400. Otherwise it may hit an item that is served.
                if ((b + s) % 11 == 0)
                    excluded({code, serviceCode,
                              itemCode(cleared ? itemCount + (b + s) % unusedItems
                                               : (b * 31 + s) % itemCount)});
                for (int d = 0; d < month.daysInMonth(); ++d) {
                    const QVariant day = SqlDialect::dateParam(month.addDays(d));
                    menus.push_back({code, serviceCode, day});
                    // Twelve different items a day, picked from the whole list.
                    const int first = int(random() % itemCount);
                    // The twelve items cannot repeat: 13 shares no factor with 400, and i * step
                    // is at most 11 * 31 = 341, so no two positions meet modulo 400. Starting at
                    // 390 with step 2 gives 390, 16, 42 and so on.
                    const int step = 1 + int(random() % 31);
                    for (int i = 0; i < itemsPerDay; ++i)
                        rows.push_back({code, day, serviceCode,
                                        itemCode((first + i * step * 13) % itemCount),
                                        0.25 * double(1 + random() % 16)});
                }
            }
        }
    }
    std::shuffle(menus.begin(), menus.end(), random);
    std::shuffle(rows.begin(), rows.end(), random);
    // Without keyOrder the shuffled order stays, so rows with neighbouring keys are inserted far
    // apart; with it they go in side by side.
    if (keyOrder) {
        // CARDAPIO's key is (branch, day, service), ITEMCARDAPIO's (branch, day, service, item).
        auto text = [](const QVariant &value) {
            return value.toString();
        };
        // A menu row holds branch, service, day, so index 2 is compared before index 1 to follow
        // the key.
        std::sort(menus.begin(), menus.end(), [&](const QVariantList &a, const QVariantList &b) {
            return std::make_tuple(text(a[0]), text(a[2]), text(a[1]))
                < std::make_tuple(text(b[0]), text(b[2]), text(b[1]));
        });
        std::sort(rows.begin(), rows.end(), [&](const ItemRow &a, const ItemRow &b) {
            return std::make_tuple(a.branch, text(a.day), a.service, a.item)
                < std::make_tuple(b.branch, text(b.day), b.service, b.item);
        });
    }
    for (const QVariantList &values : menus)
        menu(values);
    for (const ItemRow &row : rows)
        menuItem({row.branch, row.day, row.service, row.item, row.quantity});
    // Has to come before the VACUUM below, which PostgreSQL refuses inside a transaction.
    transaction.commit();
    // PostgreSQL reads a covering index alone only where its visibility map says so.
    if (!SqlDialect::forDatabase(database).isSqlite())
        runStatement(database, QStringLiteral("VACUUM ITEMCARDAPIO, CUSTOITEM"),
                     QStringLiteral("bench data"));
    // Gives the query planner statistics on the new rows, on both databases, so that its plans fit
    // the data.
    runStatement(database, QStringLiteral("ANALYZE"), QStringLiteral("bench data"));
    // Counts the ITEMCARDAPIO rows alone, not the menus or the master data.
    return qint64(rows.size());
}

} // namespace BenchData
