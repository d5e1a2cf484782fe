// The confirm and print actions of the button panel.

#include "Cli_cdp31400.h"
#include "Cli_cdp31401.h"

#include "errors/HostError.h"
#include "net/TNetConnection.h"

// Both actions check the choices first, as they will once release, block and the print request
// are in; what follows the check is not part of this version and says so rather than doing
// nothing.
void TfrmLiberaCardProd::sbtConfirmaClick(QObject *sender)
{
    Q_UNUSED(sender)
    if (!netLibCardProd->Connected())
        netLibCardProd->Open();
    boVisibleGrbCard = false;
    ValidaDados();
    throw EHostError(QStringLiteral(
        "A liberação e o bloqueio de cardápios não estão disponíveis nesta versão."));
}

void TfrmLiberaCardProd::sbtImprimirClick(QObject *sender)
{
    Q_UNUSED(sender)
    if (!netLibCardProd->Connected())
        netLibCardProd->Open();
    boVisibleGrbCard = true;
    ValidaDados();
    throw EHostError(QStringLiteral("A impressão não está disponível nesta versão."));
}
