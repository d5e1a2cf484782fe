#pragma once

#include "release_history_export.h"

#include "forms/TfrmDadosGerRel.h"

#include <functional>

// The report of the release history (CDP31402): the history screen's list as it shows it, its
// filter and its order. Before each output the screen may complete the list.
class RELEASE_HISTORY_EXPORT TfrmRelHistLiberacao : public TfrmDadosGerRel
{
    Q_OBJECT

public:
    explicit TfrmRelHistLiberacao(QWidget *parent = nullptr);

    // Runs before every output; a failure there stops the output.
    void setBeforeOutput(std::function<void()> beforeOutput);

    void sbtPrintClick(QObject *sender) override;
    void sbtPreviewClick(QObject *sender) override;
    void sbtSalvarComoClick(QObject *sender) override;
    void mnuSalvarTextoClick(QObject *sender) override;

private:
    void prepare();

    std::function<void()> m_beforeOutput;
};
