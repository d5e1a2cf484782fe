/*
 * Builds and runs the bare SQL that the benchmarks hold the server against. Three functions only
 * build a statement, its text and its parameters in matching order; rows runs one and collects the
 * answer, and sameAggregate compares two such answers. The write functions run at once, each in a
 * write transaction of its own, on one central's release rows of BenchData::month. They share one
 * UPDATE, so the two write floors differ by the audit rows alone.
 */
#include "BenchQueries.h"

#include "BenchData.h"
#include "appserver/SqlDialect.h"
#include "appserver/SqlExecution.h"
#include "appserver/WriteTransaction.h"

#include <QDateTime>
#include <QSqlRecord>

#include <cmath>

namespace BenchQueries {

MonthMenus::Statement previousAggregate(const SqlDialect &dialect, const MenuScope &scope,
                                        int costType, QDate firstDay, QDate lastDay)
{
    // The filter's text uses the aliases F and M of the statement below, so an alias has to be
    // renamed in both places.
    const SqlFilter filter =
        scopeFilter(dialect, scope, QStringLiteral("F"), QStringLiteral("M.CDFILIAL"),
                    QStringLiteral("M.CDSERVFILI"));
    MonthMenus::Statement statement;
    // The LEFT JOINs keep items without a cost or an exclusion: one of quantity 2 without a cost
    // adds 0 to VRTOTAL and 1 to NRSEMCUSTO. DISTINCT makes the 12 items of one day count as one
    // day. SQLite keeps the tables of a CROSS JOIN in the written order, so the branches are read
    // before the items.
    statement.sql =
        QStringLiteral("SELECT M.CDFILIAL, M.CDSERVFILI,"
                       " SUM(M.QTITEM * COALESCE(C.VRCUSTO, 0)) AS VRTOTAL,"
                       " COUNT(DISTINCT M.DTCARDAPIO) AS NRDIAS,"
                       " SUM(CASE WHEN C.VRCUSTO IS NULL THEN 1 ELSE 0 END) AS NRSEMCUSTO,"
                       " SUM(CASE WHEN R.CDITEM IS NULL THEN 0 ELSE 1 END) AS NREXCLUIDOS"
                       " FROM FILIAL F CROSS JOIN ITEMCARDAPIO M"
                       " LEFT JOIN CUSTOITEM C ON C.CDITEM = M.CDITEM AND C.NRTIPOCUSTO = ?"
                       " LEFT JOIN RESTRITEM R ON R.CDFILIAL = M.CDFILIAL"
                       " AND R.CDSERVFILI = M.CDSERVFILI AND R.CDITEM = M.CDITEM"
                       " WHERE M.CDFILIAL = F.CDFILIAL AND M.DTCARDAPIO >= ? AND M.DTCARDAPIO <= ?")
        + filter.sql + QStringLiteral(" GROUP BY M.CDFILIAL, M.CDSERVFILI");
    // Bound by position: the cost type in the join, the two days, then the filter's own values,
    // because its text is appended after them.
    statement.params << costType << SqlDialect::dateParam(firstDay)
                     << SqlDialect::dateParam(lastDay);
    statement.params += filter.params;
    return statement;
}

MonthMenus::Statement centralFigures(const QString &central, int costType)
{
    MonthMenus::Statement statement;
    // A menu without a row of counts in A is left out. Without a K row for the cost type, the
    // total is 0 and all items count as lacking a cost; with 372 items of which 370 have one, 2
    // remain. A menu without an L row has a null flag.
    statement.sql = QStringLiteral(
        "SELECT F.CDFILIAL, S.CDSERVFILI, COALESCE(K.VRTOTAL, 0), A.NRDIAS,"
        " A.NRITENS - COALESCE(K.NRCOMCUSTO, 0), A.NREXCLUIDOS, L.IDCARDLIBAGRE"
        " FROM FILIAL F CROSS JOIN SERVFILI S CROSS JOIN RESUMOMESCARD A"
        " LEFT JOIN RESUMOMESCUSTO K ON K.CDFILIAL = A.CDFILIAL AND K.CDSERVFILI = A.CDSERVFILI"
        " AND K.DTMES = A.DTMES AND K.NRTIPOCUSTO = ?"
        " LEFT JOIN LIBCARDMES L ON L.CDFILIAL = A.CDFILIAL AND L.CDSERVFILI = A.CDSERVFILI"
        " AND L.DTMES = A.DTMES"
        " WHERE F.CDFILCENTPME = ? AND S.CDFILIAL = F.CDFILIAL AND A.CDFILIAL = S.CDFILIAL"
        " AND A.CDSERVFILI = S.CDSERVFILI AND A.DTMES = ?");
    statement.params << costType << central << SqlDialect::dateParam(BenchData::month);
    return statement;
}

MonthMenus::Statement plainScan(const QString &central, QDate firstDay, QDate lastDay)
{
    MonthMenus::Statement statement;
    // Without a GROUP BY the answer is one row, even when no item matches.
    statement.sql = QStringLiteral(
        "SELECT COUNT(*), SUM(M.QTITEM) FROM FILIAL F CROSS JOIN SERVFILI S"
        " CROSS JOIN ITEMCARDAPIO M WHERE S.CDFILIAL = F.CDFILIAL AND F.CDFILCENTPME = ?"
        " AND M.CDFILIAL = S.CDFILIAL AND M.CDSERVFILI = S.CDSERVFILI"
        " AND M.DTCARDAPIO >= ? AND M.DTCARDAPIO <= ?");
    statement.params << central << SqlDialect::dateParam(firstDay)
                     << SqlDialect::dateParam(lastDay);
    return statement;
}

std::vector<QVariantList> rows(const QSqlDatabase &database, const MonthMenus::Statement &statement)
{
    // The query is read once from front to back and its values are copied, so the result outlives
    // it.
    QSqlQuery query =
        runForwardQuery(database, statement.sql, statement.params, QStringLiteral("bench"));
    std::vector<QVariantList> result;
    const int columns = query.record().count();
    while (query.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int column = 0; column < columns; ++column)
            row << query.value(column);
        result.push_back(std::move(row));
    }
    return result;
}

bool sameAggregate(const std::vector<QVariantList> &left, const std::vector<QVariantList> &right)
{
    if (left.size() != right.size())
        return false;
    // Rows are matched by position: the same rows in another order count as different.
    for (size_t row = 0; row < left.size(); ++row) {
        if (left[row].size() != right[row].size())
            return false;
        for (qsizetype column = 0; column < left[row].size(); ++column) {
            const QVariant &a = left[row][column];
            const QVariant &b = right[row][column];
            // Column 2 is the total: 4250000 on the left becomes 4.25, which matches 4.2505 on the
            // right but not 4.252. The other columns must agree exactly, as text, so that a number
            // and its written form are equal.
            if (column == 2) {
                // The check's total in millionths, today's in currency units.
                const double x = a.toDouble() / 1e6;
                const double y = b.toDouble();
                if (std::abs(x - y) > 1e-3)
                    return false;
            } else if (a.toString() != b.toString()) {
                return false;
            }
        }
    }
    return true;
}

namespace {

// Opens no transaction, leaving that to the callers, so that the log's INSERT can share it. An
// UPDATE creates nothing: a menu without a release row for the month stays without one.
void updateRows(const QSqlDatabase &database, const QString &central, const QString &flag)
{
    runQuery(database,
             QStringLiteral("UPDATE LIBCARDMES SET IDCARDLIBAGRE = ?, DTAPROCARDFILI = ?,"
                            " CDOPERADOR = ? WHERE DTMES = ? AND CDFILIAL IN"
                            " (SELECT CDFILIAL FROM FILIAL WHERE CDFILCENTPME = ?)"),
             {flag, SqlDialect::timestampParam(QDateTime::currentDateTime()),
              QStringLiteral("BENCH"), SqlDialect::dateParam(BenchData::month), central},
             QStringLiteral("bench update"));
}

} // namespace

void bareUpdate(const QSqlDatabase &database, const QString &central, const QString &flag)
{
    WriteTransaction transaction(database, SqlDialect::forDatabase(database));
    updateRows(database, central, flag);
    transaction.commit();
}

void bareUpdateAndLog(const QSqlDatabase &database, const QString &central, const QString &flag)
{
    WriteTransaction transaction(database, SqlDialect::forDatabase(database));
    updateRows(database, central, flag);
    // Has to follow the UPDATE, because it copies the time and the operator just written. The
    // action 'L' and the earlier flag 'N' are constants, which fit a release of blocked menus
    // whatever flag is passed. VRCUSTOLIB serves as both the old and the new cost, as the UPDATE
    // does not touch it.
    runQuery(database,
             QStringLiteral("INSERT INTO LOGLIBCARD (DTLOG, CDOPERADOR, CDFILIAL, CDSERVFILI,"
                            " DTMES, IDACAO, IDCARDLIBANT, VRCUSTOLIBANT, VRCUSTOLIB, NRTIPOCUSTO,"
                            " IDFORAMETA, CDSUPERVISOR, DSMETODO)"
                            " SELECT L.DTAPROCARDFILI, L.CDOPERADOR, L.CDFILIAL, L.CDSERVFILI,"
                            " L.DTMES, 'L', 'N', L.VRCUSTOLIB, L.VRCUSTOLIB, L.NRTIPOCUSTO, 'N',"
                            " NULL, 'bench' FROM LIBCARDMES L WHERE L.DTMES = ? AND L.CDFILIAL IN"
                            " (SELECT CDFILIAL FROM FILIAL WHERE CDFILCENTPME = ?)"),
             {SqlDialect::dateParam(BenchData::month), central}, QStringLiteral("bench log"));
    transaction.commit();
}

} // namespace BenchQueries
