/*
 * Supplies the report screen's texts, each with the key that code asks for, such as LIBCARD for
 * the caption.
 */
#include "release_report/ReportMessages.h"

QStringList reportScreenMessages()
{
    // The text after the bar may change, but a key must stay equal to the one its callers use. In
    // Arq_Rel_Err the first %s takes the report code and the second the directory, so their order
    // matters.
    return {
        QStringLiteral("Arq_Rel_Err|O arquivo contendo a definição do relatório de código '%s' "
                       "não foi encontrado no diretório '%s'."),
        QStringLiteral("NovoCaption|Título do relatório"),
        QStringLiteral("NovoPrompt|Informe o título do relatório:"),
        QStringLiteral("PROC_DADOS|Processando dados no servidor..."),
        QStringLiteral("LIBCARD|Liberação de cardápio"),
        QStringLiteral("LOGCARD|Log de cardápios não liberados"),
        QStringLiteral("LIB_OK|Liberação realizada com sucesso."),
        QStringLiteral("CONF_LIB|O cardápio será liberado para produção. Confirma operação?"),
        QStringLiteral("CONF_CARD_RES_MET|Existem cardápios fora da meta ou com restrição "
                       "contratual. Deseja liberá-los?"),
        QStringLiteral("SERV_N_LIB|Não há serviço para ser liberado."),
        QStringLiteral("CAR_INF|Tipo de visualização de cardápio deve ser informado."),
    };
}
