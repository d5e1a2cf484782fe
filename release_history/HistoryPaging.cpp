// The pages of the history as the list scrolls, and the list's own filter and order.

#include "release_history/TfrmHistLiberacao.h"

#include "core/ClientDataSet.h"
#include "core/DataPacket.h"
#include "layouts/RowLayouts.h"
#include "protocol/ReleaseServiceCalls.h"

#include "busy/BusyIndicator.h"
#include "context/LoginContext.h"
#include "errors/HostError.h"
#include "messages/MessageDlg.h"
#include "net/CheckResultServ.h"
#include "net/TNetConnection.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

namespace {

// Every page of the same query has the same fields; anything else is not this query's page.
void appendPage(DataPacket &rows, const DataPacket &page)
{
    if (page.fields() != rows.fields())
        throw EHostError(QStringLiteral("O servidor devolveu o histórico com outras colunas."));
    rows.reserveRows(rows.rowCount() + page.rowCount());
    for (int row = 0; row < page.rowCount(); ++row) {
        QList<QVariant> values;
        values.reserve(page.fieldCount());
        for (int column = 0; column < page.fieldCount(); ++column)
            values.append(page.value(row, column));
        rows.appendRow(values);
    }
}

// The log number the next page starts below. Pages run down the log's numbers, every row below
// the one before: a page that does not would be fetched again and again, or show rows twice.
qint32 lastLogOf(const DataPacket &page, qint32 below)
{
    const int column = page.fieldIndex(QStringLiteral("NRLOG"));
    qint32 last = below;
    for (int row = 0; row < page.rowCount(); ++row) {
        const qint32 log = column < 0 ? 0 : page.value(row, column).toInt();
        if (log <= 0 || (last != 0 && log >= last))
            throw EHostError(QStringLiteral("O servidor devolveu o histórico fora de ordem."));
        last = log;
    }
    return last;
}

} // namespace

void TfrmHistLiberacao::sbtConfirmaClick(QObject *sender)
{
    Q_UNUSED(sender)
    takeChoices();
    m_rows = packetLayout(histLiberacaoLayout());
    m_lastLog = 0;
    m_pages = 0;
    m_complete = false;
    showRows(m_rows);
    fetchNextPage();
    fillList();
    if (m_rows.rowCount() == 0)
        MessageDlg(msgPadrao->Msg(QStringLiteral("SEM_HIST")), mtInformation, mbOK, 0);
}

void TfrmHistLiberacao::fetchNextPage()
{
    if (m_complete || m_fetching)
        return;
    m_fetching = true;
    try {
        ActiveShowAvi(this, 1, msgPadrao->Msg(QStringLiteral("PROC_DADOS")));
        if (!netLibCardProd->Connected())
            netLibCardProd->setConnected(true);
        const Variant raw =
            getHistLiberacao(*netLibCardProd, m_central, m_filiaisQuery, m_servicosQuery, m_month,
                             m_author, m_action, m_lastLog, m_pageRows, Operador());
        const DataPacket page = CheckResultServ(raw, true, 0).toPacket();
        const qint32 last = lastLogOf(page, m_lastLog);
        appendPage(m_rows, page);
        m_lastLog = last;
        ++m_pages;
        // A short page is the last; a full one may be followed by nothing, which the next
        // fetch finds out.
        m_complete = page.rowCount() < m_pageRows;
        DeactiveShowAvi();
    } catch (...) {
        DeactiveShowAvi();
        // A refused first page leaves nothing to go on with; after a failed later page the list
        // still says more is at the server, and the next scroll or output asks again.
        if (m_pages == 0)
            m_complete = true;
        m_fetching = false;
        updateTotal();
        throw;
    }
    m_fetching = false;
    showRows(m_rows);
}

void TfrmHistLiberacao::fillList()
{
    // Rows that fill no more than the list leave nothing to scroll, so no scroll would ask for
    // the next page. The header knows the rows' height at once; the scroll bar only once the
    // view has laid itself out again.
    while (!m_complete && !m_fetching
           && grdHistorico->verticalHeader()->length() <= grdHistorico->viewport()->height())
        fetchNextPage();
}

void TfrmHistLiberacao::fetchAllPages()
{
    while (!m_complete)
        fetchNextPage();
}

void TfrmHistLiberacao::showRows(const DataPacket &rows)
{
    QScrollBar *scroll = grdHistorico->verticalScrollBar();
    const int position = scroll->value();
    const int current = cdsHistorico->Active() ? cdsHistorico->RecNo() : 0;
    {
        // Setting the rows resets the view; its scroll moves are not the user's.
        const QSignalBlocker quiet(scroll);
        cdsHistorico->setData(rows);
        if (current > 0 && current <= cdsHistorico->RecordCount())
            cdsHistorico->setRecNo(current);
        grdHistorico->resizeColumnsToContents();
        scroll->setValue(position);
    }
    updateTotal();
}

void TfrmHistLiberacao::grdHistoricoScrolled(int value)
{
    const QScrollBar *scroll = grdHistorico->verticalScrollBar();
    if (m_fetching || scroll->maximum() == 0 || value < scroll->maximum())
        return;
    // Under the list's filter a page may add no row that shows: the reader would stay at the
    // end with nothing to scroll to.
    const int shown = cdsHistorico->RecordCount();
    do
        fetchNextPage();
    while (!m_complete && cdsHistorico->RecordCount() == shown);
    fillList();
}

void TfrmHistLiberacao::edtFiltroChange(QObject *sender)
{
    Q_UNUSED(sender)
    applyListFilter();
    updateTotal();
    // Fewer rows show: the list asks for more until it is full again.
    fillList();
}

void TfrmHistLiberacao::applyListFilter()
{
    const QString value = edtFiltro->text().trimmed();
    if (value.isEmpty()) {
        cdsHistorico->setFiltered(false);
        return;
    }
    // The value is a literal of the filter: a quote in it is doubled, never ends it.
    QString literal = value;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    cdsHistorico->setFilter(
        QStringLiteral("%1 = '%2'").arg(cbbCampoFiltro->currentData().toString(), literal));
    cdsHistorico->setFiltered(true);
}

void TfrmHistLiberacao::cbbOrdemChange(QObject *sender)
{
    Q_UNUSED(sender)
    cdsHistorico->setIndexFieldNames(cbbOrdem->currentData().toString());
}

void TfrmHistLiberacao::updateTotal()
{
    const int shown = cdsHistorico->Active() ? cdsHistorico->RecordCount() : 0;
    const QString key = m_complete ? QStringLiteral("TOTAL") : QStringLiteral("TOTAL_MAIS");
    lblTotal->setText(msgPadrao->Msg(key).replace(QStringLiteral("%d"), QString::number(shown)));
}
