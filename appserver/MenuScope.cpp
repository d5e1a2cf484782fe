/*
 * Turns branch and service selections into a MenuScope, and a scope into the SQL that picks its
 * menus. The setters parse the text and raise MethodRefusal for a bad one; scopeFilter then writes
 * WHERE terms and pairsSource a FROM item. Both use positional placeholders, so text and
 * parameters grow together and must be bound in the order they were appended.
 */
#include "appserver/MenuScope.h"

#include "appserver/JsonRows.h"
#include "appserver/MethodRefusal.h"

#include "core/EchoedText.h"
#include "core/SelectionString.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

Selection parse(const QString &selection, int maxKeyLength, const QString &what)
{
    try {
        Selection parsed = parseSelection(selection, maxKeyLength);
        // Exactly maxSelectionKeys codes still pass; one more is refused. The handler below
        // catches SelectionError, so this refusal leaves with its own text.
        if (parsed.codes.size() > maxSelectionKeys)
            throw MethodRefusal(MethodRefusal::InvalidValue,
                                QStringLiteral("Seleção de %1 com mais de %2 itens.")
                                    .arg(what)
                                    .arg(maxSelectionKeys));
        return parsed;
    } catch (const SelectionError &error) {
        throw MethodRefusal(MethodRefusal::InvalidValue,
                            QStringLiteral("Seleção de %1 inválida: %2")
                                .arg(what, QString::fromUtf8(error.what())));
    }
}

// The whole list as one bound value: a statement with thousands of parameters costs more to
// prepare than to run (SQLite looks each named parameter up in a list).
QString jsonText(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Writes each pair as one row, branch first: the SQL reads the branch at index 0 and the service
// at index 1.
QString pairsText(const QList<QPair<QString, QString>> &pairs, bool once)
{
    JsonRows rows;
    QSet<QPair<QString, QString>> seen;
    for (const auto &pair : pairs) {
        if (once) {
            if (seen.contains(pair))
                continue;
            seen.insert(pair);
        }
        rows.beginRow();
        rows.add(pair.first);
        rows.add(pair.second);
    }
    return rows.text();
}

} // namespace

QPair<QString, QString> splitServiceKey(const QString &key)
{
    // Four characters of branch plus one to five of service. A shorter branch code comes padded to
    // four, so "12  345" gives ("12", "345"); the service part is not trimmed.
    if (key.size() < 5 || key.size() > 9)
        throw MethodRefusal(
            MethodRefusal::InvalidValue,
            QStringLiteral("Chave de serviço inválida: \"%1\".").arg(echoedText(key)));
    return {key.left(4).trimmed(), key.mid(4)};
}

void setBranchSelection(MenuScope &scope, const QString &selection)
{
    // Parsing comes first, so a refused selection leaves the scope as it was.
    const Selection parsed = parse(selection, 4, QStringLiteral("filiais"));
    scope.allBranches = parsed.all;
    scope.branches = parsed.codes;
}

void setServiceSelection(MenuScope &scope, const QString &selection)
{
    // 9 is the longest key that splitServiceKey takes.
    const Selection parsed = parse(selection, 9, QStringLiteral("serviços"));
    scope.allServices = parsed.all;
    scope.services.clear();
    for (const QString &key : parsed.codes)
        scope.services << splitServiceKey(key);
}

SqlFilter scopeFilter(const SqlDialect &dialect, const MenuScope &scope, const QString &branchAlias,
                      const QString &branchColumn, const QString &serviceColumn)
{
    SqlFilter filter;
    if (scope.central) {
        filter.sql += QStringLiteral(" AND %1.CDFILCENTPME = ?").arg(branchAlias);
        filter.params << *scope.central;
    }
    if (!scope.allBranches) {
        filter.sql += dialect.isSqlite()
            ? QStringLiteral(" AND %1 IN (SELECT value FROM json_each(?))").arg(branchColumn)
            : QStringLiteral(" AND %1 IN (SELECT json_array_elements_text(CAST(? AS json)))")
                  .arg(branchColumn);
        // An empty list becomes [], which no branch matches: the filter then selects nothing
        // rather than everything.
        filter.params << jsonText(QJsonArray::fromStringList(scope.branches));
    }
    if (!scope.allServices) {
        filter.sql += dialect.isSqlite()
            ? QStringLiteral(" AND (%1, %2) IN (SELECT json_extract(value, '$[0]'),"
                             " json_extract(value, '$[1]') FROM json_each(?))")
                  .arg(branchColumn, serviceColumn)
            // jsonb is parsed once; a json value again by each ->>.
            : QStringLiteral(" AND (%1, %2) IN (SELECT P.value ->> 0, P.value ->> 1"
                             " FROM jsonb_array_elements(CAST(? AS jsonb)) P)")
                  .arg(branchColumn, serviceColumn);
        // Repeats may stay: IN gives the same answer however often a pair is listed.
        filter.params << pairsText(scope.services, false);
    }
    // The one term added for every scope, even with all branches and services open.
    filter.sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM OPERFILIAL O WHERE O.CDOPERADOR = ? "
                                 "AND (O.CDFILIAL = %1.CDFILIAL OR O.CDFILIAL = "
                                 "%1.CDFILCENTPME))")
                      .arg(branchAlias);
    filter.params << scope.operatorCode;
    return filter;
}

// Reads scope.services alone; the central, the branch list and the operator are left to
// scopeFilter. The placeholder stands in the FROM, so these parameters go before those of the
// WHERE terms.
SqlSource pairsSource(const SqlDialect &dialect, const MenuScope &scope)
{
    SqlSource source;
    source.sql = dialect.isSqlite()
        ? QStringLiteral("(SELECT json_extract(value, '$[0]') AS CDFILIAL,"
                         " json_extract(value, '$[1]') AS CDSERVFILI FROM json_each(?)) P")
        : QStringLiteral("(SELECT E.value ->> 0 AS CDFILIAL, E.value ->> 1 AS CDSERVFILI"
                         " FROM jsonb_array_elements(CAST(? AS jsonb)) E) P");
    // A pair named twice would bring its menu twice.
    source.params << pairsText(scope.services, true);
    return source;
}
