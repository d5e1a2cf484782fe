/*
 * Looks up a row of the data source in a modal list and moves the dataset to it. A click runs
 * execute under the event guard, while direct callers get its failures themselves. The row is
 * moved before the focus and OnAfterPesq, so that handlers already see the picked row.
 */
#include "components/TBtnPesquisa.h"

#include "components/ComponentDialogs.h"
#include "components/ListDialogRequest.h"
#include "data/TDataSource.h"
#include "dialogs/DialogLayer.h"
#include "dialogs/ModalResult.h"
#include "errors/EventGuard.h"
#include "errors/HostError.h"

TBtnPesquisa::TBtnPesquisa(QWidget *parent)
    : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this] { runGuarded([this] { execute(); }); });
}

bool TBtnPesquisa::execute()
{
    bool flag = true;
    // Without a handler the flag stays true and the lookup goes on.
    if (OnBeforePesq)
        OnBeforePesq(this, flag);
    if (!flag)
        return false;
    if (!m_dataSource)
        MensErro(QStringLiteral("O botão de pesquisa %1 não tem fonte de dados.").arg(objectName()),
                 false);
    // Opened only after OnBeforePesq, which can therefore still prepare the source.
    if (!m_dataSource->isOpen())
        m_dataSource->open();
    if (m_dataSource->rowCount() == 0)
        MensErro(m_emptyError.isEmpty() ? QStringLiteral("Não há registro para pesquisar.")
                                        : m_emptyError,
                 true);

    registerComponentDialogs();
    DialogRequest request = listRequest(DialogKind::Lookup, *m_dataSource, m_title, m_emptyError);
    request.parent = window();
    // The list starts where the dataset stands, which the before-search event may have set.
    if (const int current = m_dataSource->currentRow(); current > 0)
        request.extra.insert(QLatin1String(ListDialogExtra::CurrentRow), current);
    const DialogAnswer answer = DialogLayer::ask(request);
    // The answer is checked against the source as it is now, after the list has closed.
    if (answer.result != mrOk || answer.row < 0 || answer.row >= m_dataSource->rowCount())
        return false;
    m_dataSource->setCurrentRow(answer.row);
    if (m_associate && m_associate->isEnabled())
        m_associate->setFocus(Qt::OtherFocusReason);
    if (OnAfterPesq)
        OnAfterPesq(this);
    return true;
}
