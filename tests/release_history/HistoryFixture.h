#pragma once

#include "PdfText.h"
#include "ReleaseScreenFixture.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class TfrmHistLiberacao;
class TfrmRelHistLiberacao;

// Tests of the history screen. The month three from this one is released once for the whole
// program, as a planner would: ADMIN releases the central "0100", and the log's menus with SUP's
// authorization.
class HistoryTest : public ReleaseScreenTest
{
protected:
    static QDate releasedMonth();
    // Releases the month the first time a test asks; false when the release did not go through.
    bool ensureReleased();

    // Opens the history screen through the module's entry, with the central (unless empty) and
    // the month.
    TfrmHistLiberacao &openHistory(const QString &central, QDate month);

    // "NRLOG operator action branch/service before>after cost supervisor" of the list's rows as
    // it shows them, and of the audit log's rows of the month, newest first.
    static QStringList listed(TfrmHistLiberacao &screen);
    static QStringList audited(QDate month, const QString &where = QString());
    // The log numbers of the list's rows, in list order.
    static QList<int> listedLogs(TfrmHistLiberacao &screen);
};

// Watches for the history's modal report; once it is shown runs the action inside its modal loop
// and closes it.
class HistoryReportProbe : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void(TfrmRelHistLiberacao &report)>;
    explicit HistoryReportProbe(Action action);
    ~HistoryReportProbe() override;
    int reportsShown() const { return m_shown; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void poll();

    Action m_action;
    QTimer m_timer;
    QPointer<TfrmRelHistLiberacao> m_report;
    int m_shown = 0;
};

// The demo's menus outside the target or under a contractual restriction, at central "0100".
inline const QStringList outsideTarget = {
    QStringLiteral("0001/00003"), QStringLiteral("0002/00002"), QStringLiteral("0003/00002"),
    QStringLiteral("0004/00003"), QStringLiteral("0015/00002")};
// Ten branches, three services each, the hospital and the barracks four.
constexpr int centralMenus = 32;
