/*
 * Uses an application-wide event filter to catch the report's Show event, then polls every 5 ms
 * until the report is the active modal widget and can be acted on and rejected.
 */
#include "OpenReportProbe.h"

#include "release_report/Cli_cdp31401.h"
#include "release_report/TfrmRelCardNLib.h"

#include "busy/BusyIndicator.h"

#include <QApplication>
#include <QEvent>

OpenReportProbe::OpenReportProbe(Action action)
    : m_action(std::move(action))
{
    qApp->installEventFilter(this);
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &OpenReportProbe::poll);
}

OpenReportProbe::~OpenReportProbe()
{
    qApp->removeEventFilter(this);
}

bool OpenReportProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        if (auto *report = qobject_cast<TfrmRelCardNLib *>(watched); report && !m_report) {
            ++m_shown;
            m_busyWhenShown = busyIndicatorActive();
            m_report = report;
            m_timer.start();
        }
    }
    return QObject::eventFilter(watched, event);
}

void OpenReportProbe::poll()
{
    if (!m_report) {
        m_timer.stop();
        return;
    }
    if (boPrimVez || QApplication::activeModalWidget() != m_report.data())
        return;
    // Stopped before the action runs, since an event loop opened by the action would otherwise let
    // the timer enter poll again.
    m_timer.stop();
    if (m_action) {
        try {
            m_action(*m_report);
        } catch (...) {
            m_actionFailed = true;
        }
    }
    // The action may already have destroyed the report, which clears the QPointer.
    if (m_report)
        m_report->reject();
    m_report = nullptr;
}
