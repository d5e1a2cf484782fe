/*
 * Answers dialog requests from a queue of prepared answers instead of showing windows. The expect
 * and answer methods fill the queue from the front to the back, and ask takes one entry per
 * request, after adding the request to the list of shown dialogs. The answer is then tested
 * against what the request offers, and print, preview and checked requests also run the request's
 * own callbacks, whose outcome is noted in the last record. A mismatch ends in fail, which reports
 * and throws, so the answers have to be queued in the order the dialogs will come.
 */
#include "dialogs/ScriptedDialogDriver.h"

#include "dialogs/DialogButtons.h"
#include "dialogs/ModalResult.h"
#include "dialogs/UnscriptedDialogError.h"

#include <QAbstractItemModel>
#include <QDebug>
#include <QKeySequence>
#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// Picks the kinds whose answer is a pressed button. In ask, only these have their result compared
// with the request's buttons; a Lookup or a Login passes that test whatever its buttons hold.
bool isMessageKind(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Information:
    case DialogKind::Error:
    case DialogKind::Warning:
    case DialogKind::Confirmation:
    case DialogKind::MessageBox:
        return true;
    default:
        return false;
    }
}

// Copies the request into plain texts and values, so a record can still be read after the request,
// its model or its actions are gone.
ShownDialog recordOf(const DialogRequest &request)
{
    ShownDialog shown;
    shown.kind = request.kind;
    shown.title = request.title;
    shown.text = request.text;
    shown.buttons = request.buttons;
    shown.defaultButton = request.defaultButton;
    shown.flags = request.flags;
    shown.icon = request.icon;
    shown.keyColumn = request.keyColumn;
    shown.emptyMessage = request.emptyMessage;
    shown.selection = request.selection;
    shown.extra = request.extra;
    if (!request.actions.isEmpty()) {
        QStringList actions;
        // Each action becomes one text of name, caption and key: an action "detail" with caption
        // "Show" on F5 is recorded as "detail|Show|F5". The portable key format keeps the text the
        // same on each platform and in each language.
        for (const DialogAction &action : request.actions)
            actions << QStringList {action.name, action.text,
                                    action.key.toString(QKeySequence::PortableText)}
                           .join(QLatin1Char('|'));
        shown.extra.insert(QStringLiteral("actions"), actions);
    }
    // The rows are read now, as display text, since the model is only borrowed from the request.
    // Later changes to the model do not reach the record.
    if (const QAbstractItemModel *model = request.model) {
        for (int column = 0; column < model->columnCount(); ++column)
            shown.columns << model->headerData(column, Qt::Horizontal).toString();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells << model->index(row, column).data().toString();
            shown.rows << cells;
        }
    }
    return shown;
}

QString describe(const DialogRequest &request)
{
    // Both texts go into a single arg call, so a percent sign with a digit inside the dialog's
    // text is not taken for a placeholder.
    return QStringLiteral("%1 \"%2\"").arg(dialogKindName(request.kind), request.text);
}

// A PDF printer with the page layout of the printer the request carries.
void makePdfPrinter(QPrinter &pdf, const QPrinter *like, const QString &path)
{
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(path);
    // The layout has to match for the pages to break as they would on the request's printer.
    // Without one, the PDF printer keeps its default layout.
    if (like) {
        pdf.setPageLayout(like->pageLayout());
        pdf.setDocName(like->docName());
    }
}

} // namespace

// Until another handler is set, failures go to the critical log; noquote keeps the quotation marks
// inside the messages unescaped.
ScriptedDialogDriver::ScriptedDialogDriver()
    : m_failureHandler([](const QString &message) { qCritical().noquote() << message; })
    , m_installation(this)
{ }

ScriptedDialogDriver::~ScriptedDialogDriver() = default;

DialogAnswer ScriptedDialogDriver::ask(const DialogRequest &request)
{
    // Recording comes before any test, so a dialog that fails for want of an answer is still found
    // in the list, and the later steps can add to its record through last().
    m_shown << recordOf(request);

    if (m_queue.empty())
        fail(QStringLiteral("Unscripted dialog: %1").arg(describe(request)));
    // Taken by value, because pop_front destroys the queue's entry. Popping before any callback
    // runs means that a dialog opened from within one gets the following answer.
    const Scripted next = m_queue.front();
    m_queue.pop_front();

    // An entry queued without a kind fits any request.
    if (next.kind && *next.kind != request.kind) {
        fail(QStringLiteral("Dialog %1 came where %2 was scripted")
                 .arg(describe(request), dialogKindName(*next.kind)));
    }
    const DialogAnswer &answer = next.answer;
    if (isMessageKind(request.kind) && !request.buttons.isEmpty()
        && !DialogButtons::offers(request.buttons, answer.result)) {
        fail(QStringLiteral("Dialog %1 offers %2, the script answers %3")
                 .arg(describe(request), request.buttons.join(QLatin1Char(',')))
                 .arg(answer.result));
    }
    if (request.kind == DialogKind::FileSave && answer.result == mrOk) {
        const QString chosen = answer.extra.value(QStringLiteral("selectedFilter")).toString();
        // "PDF (*.pdf);;CSV (*.csv)" splits into two types, and the script must name one of them
        // in full, such as "CSV (*.csv)". An empty choice is accepted as no choice.
        const QStringList offered = request.extra.value(QStringLiteral("filter"))
                                        .toString()
                                        .split(QStringLiteral(";;"), Qt::SkipEmptyParts);
        if (!chosen.isEmpty() && !offered.contains(chosen)) {
            fail(QStringLiteral("Save %1 offers %2, the script chooses %3")
                     .arg(describe(request), offered.join(QStringLiteral(", ")), chosen));
        }
    }
    if (request.kind == DialogKind::Print)
        applyPrintAnswer(request, answer);
    if (request.kind == DialogKind::Preview)
        runPreview(request, answer);
    // Only an accepting answer is put to the check; a cancel goes back as it is.
    if (request.check && answer.result == mrOk)
        return checkedAnswer(request, answer);
    if (request.kind == DialogKind::Lookup && answer.result == mrOk) {
        // A missing model counts as zero rows, so any picked row fails. With three rows, 0 to 2
        // are accepted.
        const int rows = request.model ? request.model->rowCount() : 0;
        if (answer.row < 0 || answer.row >= rows) {
            fail(QStringLiteral("Lookup %1 has %2 rows, the script picks row %3")
                     .arg(describe(request))
                     .arg(rows)
                     .arg(answer.row));
        }
    }
    return answer;
}

// Takes the answer by value because each further try replaces it. The loop ends with an answer the
// check takes, with a result other than mrOk, or with a failure when the queue runs out or holds
// another kind.
DialogAnswer ScriptedDialogDriver::checkedAnswer(const DialogRequest &request, DialogAnswer answer)
{
    // The dialog stays open while its check refuses: each further try is the next answer.
    for (;;) {
        const QString refusal = request.check(answer);
        if (refusal.isEmpty())
            return answer;
        // Tries add no record of their own: two refused passwords leave one shown dialog with two
        // entries under "refusals".
        QStringList refusals =
            m_shown.last().extra.value(QStringLiteral("refusals")).toStringList();
        refusals << refusal;
        m_shown.last().extra.insert(QStringLiteral("refusals"), refusals);
        if (m_queue.empty())
            fail(QStringLiteral("Dialog %1 refused \"%2\" and no further try is scripted")
                     .arg(describe(request), refusal));
        const Scripted next = m_queue.front();
        m_queue.pop_front();
        if (next.kind && *next.kind != request.kind) {
            fail(QStringLiteral("Dialog %1 was open for another try where %2 was scripted")
                     .arg(describe(request), dialogKindName(*next.kind)));
        }
        answer = next.answer;
        if (answer.result != mrOk)
            return answer;
    }
}

void ScriptedDialogDriver::applyPrintAnswer(const DialogRequest &request,
                                            const DialogAnswer &answer)
{
    if (answer.result != mrOk)
        return;
    const QString file = answer.extra.value(QStringLiteral("outputFileName")).toString();
    // A test never prints on a real printer: a print it accepts goes to a PDF file it names.
    if (file.isEmpty() || !request.printer) {
        fail(QStringLiteral("Print %1 accepted without a PDF file to print to")
                 .arg(describe(request)));
    }
    request.printer->setOutputFormat(QPrinter::PdfFormat);
    request.printer->setOutputFileName(file);
    // A missing page reads as 0. Pages 2 and 5 give the range 2 to 5; a first page of 3 with no
    // last page gives 3 to 3; without a first page the printer's range is left alone and the last
    // page is ignored.
    const int fromPage = answer.extra.value(QStringLiteral("fromPage")).toInt();
    const int toPage = answer.extra.value(QStringLiteral("toPage")).toInt();
    if (fromPage > 0) {
        request.printer->setPrintRange(QPrinter::PageRange);
        request.printer->setFromTo(fromPage, std::max(fromPage, toPage));
    }
}

// Paints whatever the scripted result is, so a cancelled preview also runs render and records its
// page count.
void ScriptedDialogDriver::runPreview(const DialogRequest &request, const DialogAnswer &answer)
{
    if (!request.render)
        fail(QStringLiteral("Preview %1 has nothing to show").arg(describe(request)));
    // The window paints every page at once; so does this, into a file nobody keeps.
    QTemporaryDir scratch;
    // Declared after the temporary directory and so destroyed before it, which lets the printer
    // release its file before the directory is removed.
    QPrinter shownPages(QPrinter::HighResolution);
    makePdfPrinter(shownPages, request.printer, scratch.filePath(QStringLiteral("preview.pdf")));
    m_shown.last().extra.insert(QStringLiteral("pageCount"), request.render(&shownPages));

    const QString file = answer.extra.value(QStringLiteral("print")).toString();
    if (!file.isEmpty()) {
        QPrinter printed(QPrinter::HighResolution);
        makePdfPrinter(printed, request.printer, file);
        m_shown.last().extra.insert(QStringLiteral("printedPages"), request.render(&printed));
    }
    if (answer.extra.contains(QStringLiteral("action")))
        runPreviewAction(request, answer);
}

void ScriptedDialogDriver::runPreviewAction(const DialogRequest &request,
                                            const DialogAnswer &answer)
{
    const QString name = answer.extra.value(QStringLiteral("action")).toString();
    const auto action =
        std::find_if(request.actions.cbegin(), request.actions.cend(),
                     [&name](const DialogAction &offered) { return offered.name == name; });
    if (action == request.actions.cend() || !action->trigger)
        fail(QStringLiteral("Preview %1 offers no action %2").arg(describe(request), name));
    // As the window does: the place under the mouse counts where the pick takes it; nothing
    // was clicked before.
    const int page = answer.extra.value(QStringLiteral("page")).toInt();
    const QPointF point = answer.extra.value(QStringLiteral("point")).toPointF();
    QVariantMap where;
    // An empty rectangle from the pick means nothing is there, and the action gets an empty map.
    // Without a pick, the scripted place is passed on as it is.
    if (!request.pick || !request.pick(page, point).isEmpty()) {
        where.insert(QStringLiteral("page"), page);
        where.insert(QStringLiteral("point"), point);
    }
    action->trigger(where);
}

// Does not return, even when the handler does; callers rely on this, as when ask reads the front
// of the queue right after the empty test.
void ScriptedDialogDriver::fail(const QString &message)
{
    if (m_failureHandler)
        m_failureHandler(message);
    throw UnscriptedDialogError(message);
}

ScriptedDialogDriver &ScriptedDialogDriver::expect(const DialogAnswer &answer)
{
    m_queue.push_back({std::nullopt, answer});
    return *this;
}

ScriptedDialogDriver &ScriptedDialogDriver::expect(DialogKind kind, const DialogAnswer &answer)
{
    m_queue.push_back({kind, answer});
    return *this;
}

ScriptedDialogDriver &ScriptedDialogDriver::answerResult(int modalResult)
{
    DialogAnswer answer;
    answer.result = modalResult;
    return expect(answer);
}

// Sets the result alone, so it does not satisfy a Lookup, whose row stays -1, or a Print, which
// needs a file name.
ScriptedDialogDriver &ScriptedDialogDriver::answerOk()
{
    return answerResult(mrOk);
}

ScriptedDialogDriver &ScriptedDialogDriver::answerCancel()
{
    return answerResult(mrCancel);
}

ScriptedDialogDriver &ScriptedDialogDriver::answerYes()
{
    return answerResult(mrYes);
}

ScriptedDialogDriver &ScriptedDialogDriver::answerNo()
{
    return answerResult(mrNo);
}

ScriptedDialogDriver &ScriptedDialogDriver::answerPrintToFile(const QString &pdfPath)
{
    DialogAnswer answer;
    answer.result = mrOk;
    answer.extra.insert(QStringLiteral("outputFileName"), pdfPath);
    return expect(DialogKind::Print, answer);
}

ScriptedDialogDriver &ScriptedDialogDriver::answerPreview(const QString &printToPdf)
{
    DialogAnswer answer;
    answer.result = mrOk;
    if (!printToPdf.isEmpty())
        answer.extra.insert(QStringLiteral("print"), printToPdf);
    return expect(DialogKind::Preview, answer);
}

ScriptedDialogDriver &ScriptedDialogDriver::answerPreviewAction(const QString &action, int page,
                                                                const QPointF &point)
{
    DialogAnswer answer;
    answer.result = mrOk;
    answer.extra.insert(QStringLiteral("action"), action);
    answer.extra.insert(QStringLiteral("page"), page);
    answer.extra.insert(QStringLiteral("point"), point);
    return expect(DialogKind::Preview, answer);
}

ScriptedDialogDriver &ScriptedDialogDriver::answerSaveFile(const QString &path,
                                                           const QString &selectedFilter)
{
    DialogAnswer answer;
    answer.result = mrOk;
    answer.text = path;
    if (!selectedFilter.isEmpty())
        answer.extra.insert(QStringLiteral("selectedFilter"), selectedFilter);
    return expect(DialogKind::FileSave, answer);
}

ScriptedDialogDriver &ScriptedDialogDriver::answerLookupRow(int row)
{
    DialogAnswer answer;
    answer.result = mrOk;
    answer.row = row;
    return expect(DialogKind::Lookup, answer);
}

ScriptedDialogDriver &ScriptedDialogDriver::answerSelection(const QString &selection)
{
    DialogAnswer answer;
    answer.result = mrOk;
    answer.selection = selection;
    return expect(DialogKind::MultiSelect, answer);
}

// Queued without a kind, since Login, Authorization and TextInput all read their answer from these
// texts.
ScriptedDialogDriver &ScriptedDialogDriver::answerText(const QString &text,
                                                       const QString &secondText)
{
    DialogAnswer answer;
    answer.result = mrOk;
    answer.text = text;
    answer.secondText = secondText;
    return expect(answer);
}

QStringList ScriptedDialogDriver::texts() const
{
    QStringList result;
    for (const ShownDialog &shown : m_shown)
        result << shown.text;
    return result;
}

void ScriptedDialogDriver::clear()
{
    m_shown.clear();
    m_queue.clear();
}
