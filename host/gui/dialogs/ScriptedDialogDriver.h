#pragma once

#include "dialogs/DialogLayer.h"
#include "host_export.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

// A request as the scripted driver saw it. For a request with a model, the rows the model held at
// that moment (display text of every column) and the column headers. A login or authorization
// with a check adds to extra the refusals it showed in the dialog ("refusals", in order); each
// try after a refusal takes the next scripted answer. A preview adds to extra the
// pages it showed ("pageCount"), when the script printed from it the pages printed
// ("printedPages"), and the actions it offered ("actions": "name|text|key" each).
struct HOST_EXPORT ShownDialog
{
    DialogKind kind = DialogKind::Information;
    QString title;
    QString text;
    QStringList buttons;
    QString defaultButton;
    int flags = 0;
    QString icon;
    QString keyColumn;
    QString emptyMessage;
    QString selection;
    QStringList columns;
    QList<QStringList> rows;
    QVariantMap extra;
};

// Test driver: records every request and answers from a queue the test fills. It installs itself
// while it lives and puts the previous driver back when destroyed. A request with no scripted
// answer, or one its answer does not fit (a button the dialog does not offer, a row the model does
// not have, another kind than expected), calls the failure handler and throws
// UnscriptedDialogError at once: the test fails, it never hangs.
class HOST_EXPORT ScriptedDialogDriver : public DialogDriver
{
public:
    using FailureHandler = std::function<void(const QString &message)>;

    ScriptedDialogDriver();
    ~ScriptedDialogDriver() override;
    ScriptedDialogDriver(const ScriptedDialogDriver &) = delete;
    ScriptedDialogDriver &operator=(const ScriptedDialogDriver &) = delete;

    DialogAnswer ask(const DialogRequest &request) override;

    void setFailureHandler(FailureHandler handler) { m_failureHandler = std::move(handler); }

    // Queues an answer for the next dialog of any kind, or only of the given kind.
    ScriptedDialogDriver &expect(const DialogAnswer &answer);
    ScriptedDialogDriver &expect(DialogKind kind, const DialogAnswer &answer);

    ScriptedDialogDriver &answerOk();
    ScriptedDialogDriver &answerCancel();
    ScriptedDialogDriver &answerYes();
    ScriptedDialogDriver &answerNo();
    ScriptedDialogDriver &answerResult(int modalResult);
    ScriptedDialogDriver &answerLookupRow(int row);
    ScriptedDialogDriver &answerSelection(const QString &selection);
    ScriptedDialogDriver &answerText(const QString &text, const QString &secondText = QString());
    // The print dialog accepted, printing to that PDF file.
    ScriptedDialogDriver &answerPrintToFile(const QString &pdfPath);
    // The preview shown and closed; with a path, printed from the window to that PDF file first.
    ScriptedDialogDriver &answerPreview(const QString &printToPdf = QString());
    // The preview shown, its action run with the mouse at point (in points from the paper's top
    // left corner) of page, and closed.
    ScriptedDialogDriver &answerPreviewAction(const QString &action, int page,
                                              const QPointF &point);
    // The save dialog answered with a path and, when given, the file type chosen.
    ScriptedDialogDriver &answerSaveFile(const QString &path,
                                         const QString &selectedFilter = QString());

    const QList<ShownDialog> &shown() const { return m_shown; }
    QStringList texts() const;
    int pendingAnswers() const { return int(m_queue.size()); }
    // Forgets what was shown and what was still queued.
    void clear();

private:
    struct Scripted
    {
        std::optional<DialogKind> kind;
        DialogAnswer answer;
    };

    [[noreturn]] void fail(const QString &message);
    DialogAnswer checkedAnswer(const DialogRequest &request, DialogAnswer answer);
    void applyPrintAnswer(const DialogRequest &request, const DialogAnswer &answer);
    void runPreview(const DialogRequest &request, const DialogAnswer &answer);
    void runPreviewAction(const DialogRequest &request, const DialogAnswer &answer);

    std::deque<Scripted> m_queue;
    QList<ShownDialog> m_shown;
    FailureHandler m_failureHandler;
    ScopedDialogDriver m_installation;
};
