#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class TfrmRelCardNLib;

// Watches for the modal report. Once a report is open and its first activation has run, runs the
// test's action on it (inside the report's modal loop, as a user would act) and closes it, so that
// the call that opened it returns. Notes whether the busy animation ran when the report was shown.
class OpenReportProbe : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void(TfrmRelCardNLib &report)>;

    explicit OpenReportProbe(Action action = {});
    ~OpenReportProbe() override;

    int reportsShown() const { return m_shown; }
    bool busyWhenShown() const { return m_busyWhenShown; }
    // Whether the action ended by an exception (a refusal shown through MensErro, say).
    bool actionFailed() const { return m_actionFailed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void poll();

    Action m_action;
    QTimer m_timer;
    QPointer<TfrmRelCardNLib> m_report;
    int m_shown = 0;
    bool m_busyWhenShown = false;
    bool m_actionFailed = false;
};
