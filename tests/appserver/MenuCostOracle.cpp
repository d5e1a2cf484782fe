/*
 * Works out the cost check's expected result straight from the tables. For each service of each
 * branch of a central it reads the item rows between two days, sums quantity times cost in whole
 * millionths, divides by the number of distinct days and holds the average against the target and
 * the ceiling. A service without item rows in the range is left out. The result is ordered by
 * branch and service, so it can be paired with report rows by position.
 */
#include "MenuCostOracle.h"

#include <QMap>
#include <QSet>

#include <cmath>

namespace {

double cents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// Each quantity times cost in whole millionths; the average to the cent, a half cent up.
qint64 millionths(double amount)
{
    return std::llround(amount * 1000000.0);
}

// A cent is 10000 millionths, so dividing by days * 10000 gives cents per day, and adding half the
// divisor first rounds a half up: 1235000 over one day is (1235000 + 5000) / 10000 = 124, or 1.24.
// The sign is taken off before, so -1235000 gives -1.24. days must be above zero.
double averageCents(qint64 totalMillionths, qint64 days)
{
    const qint64 divisor = days * 10000;
    const qint64 magnitude = totalMillionths < 0 ? -totalMillionths : totalMillionths;
    const qint64 whole = (magnitude + divisor / 2) / divisor;
    return double(totalMillionths < 0 ? -whole : whole) / 100.0;
}

} // namespace

std::vector<ExpectedMenu> expectedMenus(ServerDatabase &database, const QString &central,
                                        int costType, QDate month, QDate lastDay)
{
    const QString first = month.toString(Qt::ISODate);
    const QString last =
        (lastDay.isValid() ? lastDay : QDate(month.year(), month.month(), month.daysInMonth()))
            .toString(Qt::ISODate);
    QMap<QString, double> itemCost;
    for (const QVariantList &row : database.rows(
             QStringLiteral("SELECT CDITEM, VRCUSTO FROM CUSTOITEM WHERE NRTIPOCUSTO = ?"),
             {costType}))
        itemCost.insert(row[0].toString(), row[1].toDouble());

    std::vector<ExpectedMenu> menus;
    const auto branches = database.rows(
        QStringLiteral("SELECT CDFILIAL FROM FILIAL WHERE CDFILCENTPME = ? ORDER BY CDFILIAL"),
        {central});
    for (const QVariantList &branchRow : branches) {
        const QString branch = branchRow[0].toString();
        const auto services = database.rows(
            QStringLiteral(
                "SELECT CDSERVFILI FROM SERVFILI WHERE CDFILIAL = ? ORDER BY CDSERVFILI"),
            {branch});
        for (const QVariantList &serviceRow : services) {
            ExpectedMenu menu;
            menu.branch = branch;
            menu.service = serviceRow[0].toString();
            QSet<QString> excluded;
            for (const QVariantList &row :
                 database.rows(QStringLiteral("SELECT CDITEM FROM RESTRITEM WHERE CDFILIAL = ? AND "
                                              "CDSERVFILI = ?"),
                               {branch, menu.service}))
                excluded.insert(row[0].toString());
            // A set, so several items on one day count as one day: the average is per day with
            // items, not per calendar day.
            QSet<QString> days;
            qint64 total = 0;
            bool usesExcluded = false;
            for (const QVariantList &row : database.rows(
                     QStringLiteral("SELECT DTCARDAPIO, CDITEM, QTITEM FROM ITEMCARDAPIO WHERE "
                                    "CDFILIAL = ? AND CDSERVFILI = ? AND DTCARDAPIO >= ? AND "
                                    "DTCARDAPIO <= ?"),
                     {branch, menu.service, first, last})) {
                days.insert(row[0].toString());
                const QString item = row[1].toString();
                // An item without a cost row for this type adds nothing to the sum, but its day
                // still counts. A cost row of 0 does not set the flag.
                if (itemCost.contains(item))
                    total += millionths(row[2].toDouble() * itemCost.value(item));
                else
                    menu.zeroCostItem = true;
                usesExcluded = usesExcluded || excluded.contains(item);
            }
            if (days.isEmpty())
                continue;
            menu.cost = averageCents(total, days.size());
            const QVariant target = database.scalar(
                QStringLiteral("SELECT VRMETA FROM METACUSTO WHERE CDFILIAL = ? AND CDSERVFILI = ? "
                               "AND NRTIPOCUSTO = ?"),
                {branch, menu.service, costType});
            if (!target.isNull())
                menu.target = target.toDouble();
            const QVariant ceiling = database.scalar(
                QStringLiteral("SELECT VRTETOCUSTO FROM RESTRCONTRATO WHERE CDFILIAL = ? AND "
                               "CDSERVFILI = ?"),
                {branch, menu.service});
            // A missing target puts the menu outside, while a missing ceiling restricts nothing. A
            // cost equal to the rounded limit passes both.
            menu.outside = !menu.target || menu.cost > cents(*menu.target);
            menu.restricted =
                usesExcluded || (!ceiling.isNull() && menu.cost > cents(ceiling.toDouble()));
            menus.push_back(menu);
        }
    }
    return menus;
}
