/*
 * Supplies the texts that the screen's constructor loads into msgPadrao, from which its methods
 * fetch them by key.
 */
#include "release_history/HistoryMessages.h"

// Callers pass these keys literally to Msg, so a key changed here must be changed there too. In
// the two TOTAL texts updateTotal replaces %d as plain text: 25 visible rows give "25 alterações".
QStringList historyScreenMessages()
{
    return {
        QStringLiteral("CENTRAL_N_CAD|Central não cadastrada."),
        QStringLiteral("CENTRAL_INF|Central deve ser informada."),
        QStringLiteral("MES_INF|Mês deve ser informado."),
        QStringLiteral("FILIAL_SEM_CENTRAL|Filial não está ligada a uma central. O cadastro deve "
                       "ser realizado na matriz."),
        QStringLiteral("AGREGADAS|Filial Agregada"),
        QStringLiteral("AGREG_N_CAD|Não há filial agregada cadastrada."),
        QStringLiteral("AGREG_INF|Filial agregada deve ser informada."),
        QStringLiteral("SERVICO|Serviço"),
        QStringLiteral("SERV_N_CAD|Não há serviço cadastrado."),
        QStringLiteral("SERV_INF|Serviço deve ser informado."),
        QStringLiteral("PROC_DADOS|Processando dados no servidor..."),
        QStringLiteral("SEM_HIST|Não há alterações registradas para a escolha."),
        QStringLiteral("CONSULTE|Consulte o histórico antes de imprimir."),
        QStringLiteral("TOTAL|%d alterações"),
        QStringLiteral("TOTAL_MAIS|%d alterações (role para ver mais)"),
    };
}
