/*
 * Matches the code exactly, case included; any other code becomes its own subject, with a general
 * cancellation text.
 */
#include "remote/AuthorizationKinds.h"

AuthorizationKindTexts authorizationKindTexts(const QString &code)
{
    if (code == QLatin1String("LIBERACAO_CARDAPIO"))
        return {QStringLiteral("liberação de cardápios fora da meta ou com restrição contratual"),
                QStringLiteral("Autorização cancelada: nenhum cardápio foi liberado.")};
    return {code, QStringLiteral("Autorização cancelada.")};
}
