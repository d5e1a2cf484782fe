/*
 * Puts one step in front of four output actions of the base report form: the stored callback runs
 * first, then the base action with the same sender. If the callback throws, the base action is not
 * reached and nothing is output from a list that could not be completed.
 */
#include "release_history/TfrmRelHistLiberacao.h"

namespace {

constexpr int heightWithTitle = 96;

} // namespace

TfrmRelHistLiberacao::TfrmRelHistLiberacao(QWidget *parent)
    : TfrmDadosGerRel(parent)
{
    setObjectName(QStringLiteral("TfrmRelHistLiberacao"));
    setScreenCode(QStringLiteral("CDP31402"));
    setReportCode(QStringLiteral("CDP31402"));
    setCaption(QStringLiteral("Histórico de liberações"));
    setFormHeight(heightWithTitle);
}

void TfrmRelHistLiberacao::setBeforeOutput(std::function<void()> beforeOutput)
{
    m_beforeOutput = std::move(beforeOutput);
}

void TfrmRelHistLiberacao::prepare()
{
    // Calling an empty std::function throws, so a report without a callback goes straight to its
    // output.
    if (m_beforeOutput)
        m_beforeOutput();
}

void TfrmRelHistLiberacao::sbtPrintClick(QObject *sender)
{
    prepare();
    TfrmDadosGerRel::sbtPrintClick(sender);
}

void TfrmRelHistLiberacao::sbtPreviewClick(QObject *sender)
{
    prepare();
    TfrmDadosGerRel::sbtPreviewClick(sender);
}

void TfrmRelHistLiberacao::sbtSalvarComoClick(QObject *sender)
{
    prepare();
    TfrmDadosGerRel::sbtSalvarComoClick(sender);
}

void TfrmRelHistLiberacao::mnuSalvarTextoClick(QObject *sender)
{
    prepare();
    TfrmDadosGerRel::mnuSalvarTextoClick(sender);
}
