/*
 * Prepares and reads the history of released menus for the tests. A month is released through the
 * release screen and its report, the history screen is opened for a central and a month, and its
 * rows are read as text. The same text is built straight from LOGLIBCARD, so a test can compare
 * the two lists. HistoryReportProbe waits for the modal history report, runs a test's action on it
 * and closes it.
 */
#include "HistoryFixture.h"

#include "OpenReportProbe.h"

#include "release_history/Cli_cdp31402.h"
#include "release_history/TfrmHistLiberacao.h"
#include "release_history/TfrmRelHistLiberacao.h"
#include "release_report/TfrmRelCardNLib.h"
#include "release_screen/Cli_cdp31400.h"

#include "core/ClientDataSet.h"
#include "core/Field.h"

#include "components/TButtonFlat.h"
#include "components/TDateEditPlus.h"
#include "dialogs/DialogLayer.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QLineEdit>
#include <QToolButton>

namespace {

// The one row format of listed() and audited(), which makes their lists comparable as they are.
// Log 7 by PLAN, a block of 0001/01 costing 8.5 with no supervisor, gives "7 PLAN Bloqueio 0001/01
// S>N 8.50 ", trailing blank included.
QString describe(const QString &log, const QString &author, const QString &action,
                 const QString &menu, const QString &before, const QString &after, double cost,
                 const QString &supervisor)
{
    return QStringLiteral("%1 %2 %3 %4 %5>%6 %7 %8")
        .arg(log, author, action, menu, before, after)
        .arg(cost, 0, 'f', 2)
        .arg(supervisor);
}

} // namespace

QDate HistoryTest::releasedMonth()
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 1);
}

bool HistoryTest::ensureReleased()
{
    // Released once per test process; a failed attempt leaves this false, so the next call tries
    // again.
    static bool released = false;
    if (released)
        return true;
    TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
    if (!screen)
        return false;
    screen->medCdCentral->setText(QStringLiteral("0100"));
    screen->depMesCard->lineEdit()->setText(releasedMonth().toString(QStringLiteral("MM/yyyy")));
    screen->rdgLiberaCardItems->button(0)->setChecked(true);
    dialogs().answerPreview();
    OpenReportProbe report([this](TfrmRelCardNLib &log) {
        dialogs().answerYes();
        DialogAnswer authorization;
        authorization.result = mrOk;
        authorization.text = QStringLiteral("SUP");
        authorization.secondText = server().demoPassword();
        dialogs().expect(DialogKind::Authorization, authorization);
        dialogs().answerOk();
        log.btnLiberar->click();
    });
    screen->sbtConfirma->click();
    screen->Close();
    processEvents();
    dialogs().clear();
    released = report.reportsShown() == 1 && !report.actionFailed()
        && audited(releasedMonth()).size() == centralMenus;
    return released;
}

TfrmHistLiberacao &HistoryTest::openHistory(const QString &central, QDate month)
{
    mdiArea();
    CriaHistLiberacao();
    processEvents();
    TfrmHistLiberacao *screen = frmHistLiberacao.data();
    if (!screen)
        throw std::runtime_error("the history screen did not open");
    // At a branch the screen has its central already.
    if (!central.isEmpty())
        screen->medCdCentral->setText(central);
    screen->depMesCard->lineEdit()->setText(month.toString(QStringLiteral("MM/yyyy")));
    return *screen;
}

QStringList HistoryTest::listed(TfrmHistLiberacao &screen)
{
    QStringList rows;
    TClientDataSet &data = *screen.cdsHistorico;
    const auto text = [&data](const char *field) {
        return data.FieldByName(QLatin1String(field))->AsString();
    };
    // Keeps the dataset's order, so a comparison checks the sorting too, and leaves the dataset
    // past its last row.
    for (data.First(); !data.Eof(); data.Next()) {
        rows << describe(text("NRLOG"), text("CDOPERADOR"), text("DSACAO"),
                         text("CDFILIAL") + QLatin1Char('/') + text("CDSERVFILI"),
                         text("IDCARDLIBANT"), text("IDCARDLIBAGRE"),
                         data.FieldByName(QStringLiteral("VRCUSTOLIB"))->AsFloat(),
                         text("CDSUPERVISOR"));
    }
    return rows;
}

QList<int> HistoryTest::listedLogs(TfrmHistLiberacao &screen)
{
    QList<int> logs;
    TClientDataSet &data = *screen.cdsHistorico;
    for (data.First(); !data.Eof(); data.Next())
        logs << data.FieldByName(QStringLiteral("NRLOG"))->AsInteger();
    return logs;
}

QStringList HistoryTest::audited(QDate month, const QString &where)
{
    QStringList rows;
    // The where text is pasted in as SQL and has to continue the condition, beginning with AND;
    // the month is bound to the question mark. A NULL earlier state becomes empty, so such a
    // release reads ">S".
    const QString sql =
        QStringLiteral("SELECT L.NRLOG, L.CDOPERADOR, L.IDACAO, L.CDFILIAL || '/' || L.CDSERVFILI,"
                       " COALESCE(L.IDCARDLIBANT, ''), L.VRCUSTOLIB, COALESCE(L.CDSUPERVISOR, '')"
                       " FROM LOGLIBCARD L JOIN FILIAL F ON F.CDFILIAL = L.CDFILIAL"
                       " WHERE F.CDFILCENTPME = '0100' AND L.DTMES = ? %1 ORDER BY L.NRLOG DESC");
    for (const QStringList &row : selectRows(sql.arg(where), {month.toString(Qt::ISODate)})) {
        // Anything but "B" is a release, and a supervisor makes it an authorised one; the state
        // afterwards, N or S, follows from the action.
        const bool block = row.value(2) == QLatin1String("B");
        const QString action = block ? QStringLiteral("Bloqueio")
            : row.value(6).isEmpty() ? QStringLiteral("Liberação")
                                     : QStringLiteral("Liberação autorizada");
        rows << describe(row.value(0), row.value(1), action, row.value(3), row.value(4),
                         block ? QStringLiteral("N") : QStringLiteral("S"), row.value(5).toDouble(),
                         row.value(6));
    }
    return rows;
}

HistoryReportProbe::HistoryReportProbe(Action action)
    : m_action(std::move(action))
{
    qApp->installEventFilter(this);
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &HistoryReportProbe::poll);
}

HistoryReportProbe::~HistoryReportProbe()
{
    qApp->removeEventFilter(this);
}

bool HistoryReportProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        if (auto *report = qobject_cast<TfrmRelHistLiberacao *>(watched); report && !m_report) {
            ++m_shown;
            m_report = report;
            // The action waits for the timer, because Show arrives before the report's modal loop
            // runs.
            m_timer.start();
        }
    }
    return QObject::eventFilter(watched, event);
}

void HistoryReportProbe::poll()
{
    if (!m_report) {
        m_timer.stop();
        return;
    }
    // While another modal window is on top, the timer goes on and asks again after 5 ms.
    if (QApplication::activeModalWidget() != m_report.data())
        return;
    // Stopped first, since the action may run event loops of its own and a tick there would start
    // it again.
    m_timer.stop();
    // No exception may pass through Qt's event loop, so it becomes a test failure.
    try {
        m_action(*m_report);
    } catch (...) {
        ADD_FAILURE() << "the report's action failed";
    }
    // The action may have closed the report already; otherwise reject() ends its modal loop.
    // Clearing the pointer afterwards lets the next report be picked up.
    if (m_report)
        m_report->reject();
    m_report = nullptr;
}
