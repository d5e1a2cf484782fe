/*
 * Builds the SQL of five lookups and sets up the query objects that run them. Each text function
 * returns one statement as a list of lines, and the matching define function hands that list to
 * the query before adding a field for each selected column. Field names repeat the column names,
 * so a change to a select list has to be made in both places. Nothing is opened here; parameters
 * such as P_CDFILIAL are left for the caller to fill before opening.
 */
#include "release_screen/LocalQueries.h"

#include "data/TADOIBQuery.h"

QStringList qryCentralText()
{
    return {QStringLiteral("SELECT"),
            QStringLiteral("   CDFILIAL,"),
            QStringLiteral("   NMFILIAL"),
            QStringLiteral("FROM"),
            QStringLiteral("   FILIAL"),
            QStringLiteral("WHERE"),
            QStringLiteral("   IDFILCENTPME = 'S'"),
            QStringLiteral("ORDER BY"),
            QStringLiteral("   CDFILIAL")};
}

QStringList qryAgregadasText()
{
    // P_CDFILIAL is the central's code here, matched against the central recorded on each branch.
    // A central that no branch refers to gives an empty result, which ValidaDados refuses when all
    // branches are chosen.
    return {QStringLiteral("SELECT"),
            QStringLiteral("   CDFILIAL,"),
            QStringLiteral("   NMFILIAL"),
            QStringLiteral("FROM"),
            QStringLiteral("   FILIAL"),
            QStringLiteral("WHERE"),
            QStringLiteral("   CDFILCENTPME = :P_CDFILIAL"),
            QStringLiteral("ORDER BY"),
            QStringLiteral("   CDFILIAL")};
}

QStringList qryPesqCentralText()
{
    // FILIAL is joined to itself: F is the branch asked for and FF the row of its central. If
    // branch 0012 has central 0003, the result is 0003 with the name of 0003. A branch whose
    // central is null or has no row of its own gives no row at all.
    return {QStringLiteral("SELECT"),
            QStringLiteral("   F.CDFILCENTPME,"),
            QStringLiteral("   FF.NMFILIAL"),
            QStringLiteral("FROM"),
            QStringLiteral("   FILIAL F,"),
            QStringLiteral("   FILIAL FF"),
            QStringLiteral("WHERE"),
            QStringLiteral("   F.CDFILIAL = :P_CDFILIAL AND"),
            QStringLiteral("   F.CDFILCENTPME = FF.CDFILIAL")};
}

QStringList qryParamGeralText()
{
    return {QStringLiteral("SELECT"), QStringLiteral("   IDUTCARDPADR"),
            QStringLiteral("FROM"),   QStringLiteral("   PARAMGERAL"),
            QStringLiteral("WHERE"),  QStringLiteral("   CDPARGERAL = '0001'")};
}

QStringList qryGrupOperText()
{
    // Both selected columns are also the filter, so the result tells only whether the pair exists.
    return {QStringLiteral("SELECT"),
            QStringLiteral("   CDGRUPOPER,"),
            QStringLiteral("   CDOPERADOR"),
            QStringLiteral("FROM"),
            QStringLiteral("   OPERGRUPOP"),
            QStringLiteral("WHERE"),
            QStringLiteral("   CDGRUPOPER = :P_CDGRUPOPER AND"),
            QStringLiteral("   CDOPERADOR = :P_CDOPERADOR")};
}

void defineQryCentral(TADOIBQuery &query)
{
    query.setSQL(qryCentralText());
    query.addStringField(QStringLiteral("CDFILIAL"), 4, QStringLiteral("Código"), 6, true);
    query.addStringField(QStringLiteral("NMFILIAL"), 30, QStringLiteral("Nome"), 50);
}

void defineQryAgregadas(TADOIBQuery &query)
{
    // One list serves all four settings, so an edit to the text function reaches every one of
    // them.
    const QStringList text = qryAgregadasText();
    query.setSQL(text);
    query.setSQL_ORACLE(text);
    query.setSQL_MSSQL(text);
    query.setSQL_IB(text);
    query.addStringField(QStringLiteral("CDFILIAL"), 4, QStringLiteral("Código"), 6, true);
    query.addStringField(QStringLiteral("NMFILIAL"), 30, QStringLiteral("Nome"), 45);
}

void defineQryPesqCentral(TADOIBQuery &query)
{
    query.setSQL(qryPesqCentralText());
    query.addStringField(QStringLiteral("CDFILCENTPME"), 4, QString(), 6);
    query.addStringField(QStringLiteral("NMFILIAL"), 30);
}

void defineQryParamGeral(TADOIBQuery &query)
{
    query.setSQL(qryParamGeralText());
    query.addStringField(QStringLiteral("IDUTCARDPADR"), 1);
}

void defineQryGrupOper(TADOIBQuery &query)
{
    const QStringList text = qryGrupOperText();
    query.setSQL(text);
    query.setSQL_ORACLE(text);
    query.setSQL_MSSQL(text);
    query.addStringField(QStringLiteral("CDGRUPOPER"), 2, QString(), 0, true);
    query.addStringField(QStringLiteral("CDOPERADOR"), 12, QString(), 0, true);
}
