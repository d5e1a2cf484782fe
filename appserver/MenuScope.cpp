#include "appserver/MenuScope.h"

#include "appserver/MethodRefusal.h"

#include "core/EchoedText.h"
#include "core/SelectionString.h"

namespace {

Selection parse(const QString &selection, int maxKeyLength, const QString &what)
{
    try {
        Selection parsed = parseSelection(selection, maxKeyLength);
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

QString placeholders(qsizetype count, const QString &one)
{
    QStringList list;
    list.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        list << one;
    return list.join(QStringLiteral(", "));
}

} // namespace

QPair<QString, QString> splitServiceKey(const QString &key)
{
    if (key.size() < 5 || key.size() > 9)
        throw MethodRefusal(
            MethodRefusal::InvalidValue,
            QStringLiteral("Chave de serviço inválida: \"%1\".").arg(echoedText(key)));
    return {key.left(4).trimmed(), key.mid(4)};
}

void setBranchSelection(MenuScope &scope, const QString &selection)
{
    const Selection parsed = parse(selection, 4, QStringLiteral("filiais"));
    scope.allBranches = parsed.all;
    scope.branches = parsed.codes;
}

void setServiceSelection(MenuScope &scope, const QString &selection)
{
    const Selection parsed = parse(selection, 9, QStringLiteral("serviços"));
    scope.allServices = parsed.all;
    scope.services.clear();
    for (const QString &key : parsed.codes)
        scope.services << splitServiceKey(key);
}

SqlFilter scopeFilter(const MenuScope &scope, const QString &branchAlias,
                      const QString &branchColumn, const QString &serviceColumn)
{
    SqlFilter filter;
    if (scope.central) {
        filter.sql += QStringLiteral(" AND %1.CDFILCENTPME = ?").arg(branchAlias);
        filter.params << *scope.central;
    }
    if (!scope.allBranches) {
        filter.sql +=
            QStringLiteral(" AND %1 IN (%2)")
                .arg(branchColumn, placeholders(scope.branches.size(), QStringLiteral("?")));
        for (const QString &code : scope.branches)
            filter.params << code;
    }
    if (!scope.allServices) {
        filter.sql += QStringLiteral(" AND (%1, %2) IN (VALUES %3)")
                          .arg(branchColumn, serviceColumn,
                               placeholders(scope.services.size(), QStringLiteral("(?, ?)")));
        for (const auto &service : scope.services)
            filter.params << service.first << service.second;
    }
    filter.sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM OPERFILIAL O WHERE O.CDOPERADOR = ? "
                                 "AND (O.CDFILIAL = %1.CDFILIAL OR O.CDFILIAL = "
                                 "%1.CDFILCENTPME))")
                      .arg(branchAlias);
    filter.params << scope.operatorCode;
    return filter;
}
