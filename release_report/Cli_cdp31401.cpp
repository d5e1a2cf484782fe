#include "Cli_cdp31401.h"

#include "Variant.h"

#include "errors/HostError.h"

#include <QWidget>

QPointer<QWidget> frmRelCardNLib;
bool boPrimVez = false;
bool boVisibleGrbCard = true;

namespace {

int unitInitCount = 0;

} // namespace

void CriaRelCardapio(bool boModoLog, const Variant &dados, const QString &stServicos,
                     quint16 wTipoCusto)
{
    Q_UNUSED(boModoLog);
    Q_UNUSED(dados);
    Q_UNUSED(stServicos);
    Q_UNUSED(wTipoCusto);
    // Refused openly rather than pretending: the report screen is not in this version.
    throw EHostError(QStringLiteral("Relatório CDP31401 não disponível nesta versão."));
}

void Cli_cdp31401_Initialization()
{
    ++unitInitCount;
}

void Cli_cdp31401_Finalization()
{
    if (unitInitCount > 0)
        --unitInitCount;
}
