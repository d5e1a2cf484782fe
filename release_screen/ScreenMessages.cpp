/*
 * Builds the fixed list of Portuguese texts of the release screen, each entry a key and its text
 * parted by a bar. The confirm action asks msgPadrao for keys such as CONF_LIB, LOGCARD and
 * LIB_OK, so renaming a key here means changing its callers as well.
 */
#include "release_screen/ScreenMessages.h"

QStringList releaseScreenMessages()
{
    // The bar ends the key, so a key cannot contain one. Where an entry spans two source lines the
    // adjacent literals join into one string, and the space before the break is part of the text.
    return {
        QStringLiteral("CENTRAL_N_CAD|Central não cadastrada."),
        QStringLiteral("CENTRAL_INF|Central deve ser informada."),
        QStringLiteral("SERVICO|Serviço"),
        QStringLiteral("N_HA_CARD_CAD|Não há cardápio cadastrado."),
        QStringLiteral("SERV_INF|Serviço deve ser informado."),
        QStringLiteral("DATA_INF|Data deve ser informada."),
        QStringLiteral("PROC_DADOS|Processando dados no servidor..."),
        QStringLiteral("LOGCARD|Log de cardápios não liberados"),
        QStringLiteral("AGREGADAS|Filial Agregada"),
        QStringLiteral("AGREG_N_CAD|Não há filial agregada cadastrada."),
        QStringLiteral("AGREG_INF|Filial agregada deve ser informada."),
        QStringLiteral("LIB_OK|Liberação realizada com sucesso."),
        QStringLiteral("SERV_N_CAD|Não há serviço cadastrado."),
        QStringLiteral("CARD_PADR|O sistema não utiliza cardápio padronizado."),
        QStringLiteral("FILIAL_SEM_CENTRAL|Filial não está ligada a uma central. O cadastro deve "
                       "ser realizado na matriz."),
        QStringLiteral("CONF_LIB|O cardápio será liberado para produção. Confirma operação?"),
        QStringLiteral("CONF_N_LIB|O cardápio será bloqueado para produção. Confirma operação?"),
        QStringLiteral("DTREF_ATU|A data de referência para custo será atualizada com a data "
                       "atual."),
        QStringLiteral("OPER_N_PERMISSAO|Operador não tem permissão para cancelar liberação do "
                       "cardápio para produção."),
        QStringLiteral("NAO_LIB|Bloqueio realizado com sucesso."),
        QStringLiteral("NTIPO_CUST|Não há tipo de custo parametrizado."),
    };
}
