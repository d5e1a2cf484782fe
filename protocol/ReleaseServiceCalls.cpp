/*
 * Translates typed C++ calls into a method name and a positional argument list, and sends them all
 * through callReleaseService. Nothing is checked or converted on the way back: the raw result is
 * returned. Because arguments are matched by position, the order inside each list is part of the
 * protocol and may differ from one method to the next. Arguments wrapped in byRef can be rewritten
 * during the call.
 */
#include "protocol/ReleaseServiceCalls.h"

#include "protocol/ReleaseServiceSeam.h"

#include "net/TNetConnection.h"

Variant getAutorizacao(TNetConnection &conn, const QString &code)
{
    return callReleaseService(conn, QStringLiteral("getAutorizacao"), {code});
}

Variant getMesCard(TNetConnection &conn, const QString &central, QString &servicos,
                   QString &filiais)
{
    return callReleaseService(conn, QStringLiteral("getMesCard"),
                              {central, byRef(servicos), byRef(filiais)});
}

Variant getMesCard(TNetConnection &conn, const QString &central, QString &servicos,
                   const QString &filial)
{
    // Sends the same method name as the other form; only the third argument differs, a plain value
    // here, so the caller's branch code cannot be changed.
    return callReleaseService(conn, QStringLiteral("getMesCard"),
                              {central, byRef(servicos), filial});
}

Variant getPesqServ(TNetConnection &conn, QString &filiais, const QString &central)
{
    // The branches come first and the central second, the reverse of getMesCard.
    return callReleaseService(conn, QStringLiteral("getPesqServ"), {byRef(filiais), central});
}

Variant Verif_RestricaoCusto(TNetConnection &conn, QString &filiais, QString &servicos,
                             QDate firstDay, QDate lastDay, const QString &flag,
                             const QString &operador, int costType, const QString &central)
{
    // The central goes last here. The cast fixes the cost type as a 32-bit integer argument.
    return callReleaseService(conn, QStringLiteral("Verif_RestricaoCusto"),
                              {byRef(filiais), byRef(servicos), firstDay, lastDay, flag, operador,
                               qint32(costType), central});
}

Variant Exec_Liberacao(TNetConnection &conn, const Variant &packet, QDate firstDay,
                       const QString &operador, QString &flag)
{
    // The flag is both input and output, so a caller that reuses the variable should set it again
    // before the next call.
    return callReleaseService(conn, QStringLiteral("Exec_Liberacao"),
                              {packet, firstDay, operador, byRef(flag)});
}

Variant Exec_LiberacaoTodos(TNetConnection &conn, const Variant &cleared, const Variant &log,
                            QDate firstDay, const QString &operador, QString &flag)
{
    // Both packets are Variants, so swapping them would still compile: the cleared services go
    // first, the log second.
    return callReleaseService(conn, QStringLiteral("Exec_LiberacaoTodos"),
                              {cleared, log, firstDay, operador, byRef(flag)});
}

Variant Exec_Relatorio(TNetConnection &conn, QString &filiais, QString &servicos, QDate firstDay,
                       QDate lastDay, const QString &operador, int costType, const QString &central)
{
    // The same argument order as Verif_RestricaoCusto, with the fixed "S" in the place of its
    // flag.
    return callReleaseService(conn, QStringLiteral("Exec_Relatorio"),
                              {byRef(filiais), byRef(servicos), firstDay, lastDay,
                               QStringLiteral("S"), operador, qint32(costType), central});
}

Variant getHistLiberacao(TNetConnection &conn, const QString &central, const QString &filiais,
                         const QString &servicos, QDate firstDay, const QString &autor,
                         const QString &acao, qint32 belowLog, qint32 pageRows,
                         const QString &operador)
{
    // Nothing goes by reference, so the caller's filters survive for the next page. If the lowest
    // log number received was 120, passing 120 as belowLog continues below it. belowLog and
    // pageRows share a type, so a swap would go unnoticed by the compiler.
    return callReleaseService(
        conn, QStringLiteral("getHistLiberacao"),
        {central, filiais, servicos, firstDay, autor, acao, belowLog, pageRows, operador});
}

Variant getDetalheCusto(TNetConnection &conn, const QString &filial, const QString &servico,
                        QDate firstDay, int costType, const QString &operador)
{
    // Takes a single branch and service by value, where the cost check takes lists by reference.
    return callReleaseService(conn, QStringLiteral("getDetalheCusto"),
                              {filial, servico, firstDay, qint32(costType), operador});
}
