/*
 * Checks with two queries that the branch exists and that the operator has a row for it, then
 * returns the branch name. Each failed check raises, so the second query runs only for a known
 * branch.
 */
#include "data/ValidaFilial.h"

#include "data/TADOIBQuery.h"
#include "errors/HostError.h"

#include "core/Field.h"

QString ValidaFilial(const QString &branchCode, const QString &operador, bool show)
{
    TADOIBQuery branch;
    branch.setObjectName(QStringLiteral("qryValidaFilial"));
    branch.SQL() << QStringLiteral("SELECT") << QStringLiteral("   NMFILIAL")
                 << QStringLiteral("FROM") << QStringLiteral("   FILIAL") << QStringLiteral("WHERE")
                 << QStringLiteral("   CDFILIAL = :P_CDFILIAL");
    // The text must be filled in first: setParam raises for a name that no text holds.
    branch.setParam(QStringLiteral("P_CDFILIAL"), branchCode);
    branch.Open();
    if (branch.IsEmpty())
        MensErro(QStringLiteral("Filial não cadastrada."), show);
    // A row is certain here, since the empty case has already raised.
    const QString name = branch.FieldByName(QStringLiteral("NMFILIAL")).AsString();

    TADOIBQuery right;
    right.setObjectName(QStringLiteral("qryOperFilial"));
    right.SQL() << QStringLiteral("SELECT") << QStringLiteral("   CDFILIAL")
                << QStringLiteral("FROM") << QStringLiteral("   OPERFILIAL")
                << QStringLiteral("WHERE") << QStringLiteral("   CDOPERADOR = :P_CDOPERADOR AND")
                << QStringLiteral("   CDFILIAL = :P_CDFILIAL");
    right.setParam(QStringLiteral("P_CDOPERADOR"), operador);
    right.setParam(QStringLiteral("P_CDFILIAL"), branchCode);
    right.Open();
    if (right.IsEmpty())
        MensErro(QStringLiteral("Operador sem permissão para a filial."), show);
    return name;
}
