/*
 * Produces a report as paper, preview, PDF, CSV or text from one job. Each output loads and checks
 * the definition first, then reads the rows into a table with the texts for headers and footers,
 * and hands both to a painter or writer. The save outputs ask for the path between those two
 * steps, so a bad definition stops them before the dialog opens. Failures go through MensErro,
 * which raises, so the code after such a call relies on the check having passed. The path of the
 * last committed file is the one thing kept between calls.
 */
#include "report/ReportEngine.h"

#include "app/StatusMessage.h"
#include "data/TDataSource.h"
#include "dialogs/DialogLayer.h"
#include "dialogs/ModalResult.h"
#include "errors/HostError.h"
#include "messages/TMessages.h"
#include "report/ReportCsvWriter.h"
#include "report/ReportDefinitionFile.h"
#include "report/ReportLineMap.h"
#include "report/ReportPainter.h"
#include "report/ReportPreviewWindow.h"
#include "report/ReportSaveFolder.h"
#include "report/ReportTable.h"
#include "report/ReportTextWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

namespace {

// saveAs compares the filter the dialog returns with these same constants, so the text offered and
// the text compared must stay identical.
const QString pdfFilter = QStringLiteral("Arquivo PDF (*.pdf)");
const QString csvFilter = QStringLiteral("Arquivo CSV (*.csv)");
const QString textFilter = QStringLiteral("Arquivo texto (*.txt)");

// The engine's texts when the screen's catalogue does not hold them.
QString defaultText(const QString &key)
{
    // Each %s here is filled by position by formatS, so a text's marks must keep the order in
    // which its caller passes the arguments.
    static const QList<QPair<QString, QString>> texts = {
        {QStringLiteral("Arq_Rel_Err"),
         QStringLiteral("O arquivo contendo a definição do relatório de código '%s' não foi "
                        "encontrado no diretório '%s'.")},
        {QStringLiteral("Salvar_Caption"), QStringLiteral("Salvar relatório como")},
        {QStringLiteral("Texto_Caption"), QStringLiteral("Salvar relatório como texto")},
        {QStringLiteral("Grava_Err"),
         QStringLiteral("Não foi possível gravar o arquivo '%s': %s.")},
        {QStringLiteral("Imprime_Err"),
         QStringLiteral("Não foi possível imprimir o relatório em '%s'.")},
        {QStringLiteral("Fonte_Err"), QStringLiteral("O relatório '%s' não tem fonte de dados.")},
    };
    for (const auto &text : texts) {
        if (text.first == key)
            return text.second;
    }
    // A key that is in no table comes back as itself, so the message still shows something.
    return key;
}

QString textOf(const TMessages *catalogue, const QString &key)
{
    if (catalogue && catalogue->contains(key))
        return catalogue->Msg(key);
    return defaultText(key);
}

// Looks in the job's catalogue first, then in its messages, then in the built-in texts; either of
// the first two may be null.
QString engineText(const ReportJob &job, const QString &key)
{
    if (job.catalogue && job.catalogue->contains(key))
        return job.catalogue->Msg(key);
    return textOf(job.messages, key);
}

// The platform's Format with %s only: each %s takes the next argument.
QString formatS(QString text, const QStringList &arguments)
{
    // The search resumes after the inserted argument, so a "%s" inside an argument is not filled.
    // With "x %s y %s" and the arguments "a%s" and "b", the first replacement ends at 5 and the
    // next mark found is the one at 8, giving "x a%s y b".
    qsizetype from = 0;
    for (const QString &argument : arguments) {
        const qsizetype at = text.indexOf(QStringLiteral("%s"), from);
        // Arguments beyond the last mark are dropped; marks beyond the last argument stay in the
        // text.
        if (at < 0)
            break;
        text.replace(at, 2, argument);
        from = at + argument.size();
    }
    return text;
}

// What every output needs: the definition and the rows.
struct Prepared
{
    ReportDefinition definition;
    ReportTable table;
    ReportPageTexts texts;
};

// Checks everything that can be checked without reading rows: the file, the data source and the
// parameters. prepare dereferences job.source without a test of its own, so it must run after
// this.
ReportDefinition loadDefinition(const ReportJob &job)
{
    std::optional<ReportDefinition> definition;
    try {
        definition = readReportDefinitionFile(job.reportsDir, job.reportCode);
    } catch (const ReportDefinitionError &error) {
        MensErro(error.message());
    }
    // An empty optional means the file is missing or unreadable; a malformed one has already
    // raised in the catch above.
    if (!definition) {
        MensErro(formatS(engineText(job, QStringLiteral("Arq_Rel_Err")),
                         {job.reportCode, QDir::toNativeSeparators(job.reportsDir)}));
    }
    if (!job.source)
        MensErro(formatS(engineText(job, QStringLiteral("Fonte_Err")), {job.reportCode}));
    // A definition that names what the rows were chosen by outputs nothing without it.
    for (const ReportParameter &parameter : definition->parameters) {
        if (!job.parameters.contains(parameter.name)) {
            MensErro(QStringLiteral("A definição de relatório '%1' usa o valor '%2', que a tela "
                                    "não informa.")
                         .arg(definition->fileName, parameter.name));
        }
    }
    return *definition;
}

// Reads the rows in their written form. groupThousands goes to the table reader, so a table
// prepared for CSV cannot stand in for one prepared for pages.
Prepared prepare(const ReportJob &job, const ReportDefinition &definition,
                 bool groupThousands = true)
{
    Prepared prepared;
    prepared.definition = definition;
    try {
        prepared.table =
            readReportTable(prepared.definition, *job.source, job.fallbackTitle, groupThousands);
    } catch (const ReportDefinitionError &error) {
        MensErro(error.message());
    }
    // A title of blanks counts as none and leaves the one the table found.
    if (!job.chosenTitle.trimmed().isEmpty())
        prepared.table.title = job.chosenTitle.trimmed();
    prepared.texts.parameters = job.parameters;
    // Taken after the user's title has been applied; earlier, {title} in the headers would show
    // the replaced one.
    prepared.texts.title = prepared.table.title;
    prepared.texts.code = job.reportCode;
    prepared.texts.operatorCode = job.operatorCode;
    // Fixed once per output, so that every page shows the same date and time.
    prepared.texts.printedAt =
        job.printedAt.isValid() ? job.printedAt : QDateTime::currentDateTime();
    return prepared;
}

// The path and then the reason fill the two marks of "Grava_Err". Since this does not return,
// callers need no exit of their own after it.
[[noreturn]] void writeFailed(const ReportJob &job, const QString &path, const QString &why)
{
    MensErro(formatS(engineText(job, QStringLiteral("Grava_Err")),
                     {QDir::toNativeSeparators(path), why}));
}

QString proposedPath(const ReportJob &job, const QString &suffix)
{
    return QDir(reportSaveFolder()).filePath(job.reportCode + suffix);
}

// The file is whole: say where it is, and start the next save there.
void saved(const QString &path)
{
    rememberReportSaveFolder(path);
    showStatusMessage(QStringLiteral("Relatório salvo em %1").arg(QDir::toNativeSeparators(path)));
}

// The chosen path with the type's suffix when it has none.
QString withSuffix(const QString &path, const QString &suffix)
{
    // "vendas" becomes "vendas.pdf" for a PDF, while a name that already has a suffix is kept as
    // typed.
    if (QFileInfo(path).suffix().isEmpty())
        return path + suffix;
    return path;
}

// QSaveFile writes to a temporary file and puts it at the chosen path here. Leaving by an
// exception before this point discards it, and a file already at that path stays as it was.
void commit(const ReportJob &job, QSaveFile &file)
{
    if (!file.commit())
        writeFailed(job, file.fileName(), file.errorString());
}

void openForWriting(const ReportJob &job, QSaveFile &file)
{
    if (!file.open(QIODevice::WriteOnly))
        writeFailed(job, file.fileName(), file.errorString());
}

} // namespace

// Gives the definition's fixed title even when it also names a title field, because no rows are
// read here. A missing file and a malformed one both end in the report code.
QString ReportEngine::defaultTitle(const QString &reportCode, const QString &reportsDir)
{
    try {
        if (const auto definition = readReportDefinitionFile(reportsDir, reportCode))
            return definition->titleText;
    } catch (const ReportDefinitionError &) {
        // Shown at the first output, where it stops the output.
    }
    return reportCode;
}

void ReportEngine::print(const ReportJob &job)
{
    const Prepared prepared = prepare(job, loadDefinition(job));
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog opens, so that the user starts from the definition's paper and
    // margins. The painter measures the device afterwards and so follows what was changed there.
    printer.setPageLayout(prepared.definition.pageLayout());
    printer.setDocName(prepared.table.title);

    DialogRequest request;
    request.kind = DialogKind::Print;
    request.title = prepared.table.title;
    request.printer = &printer;
    request.parent = job.parent;
    if (DialogLayer::ask(request).result != mrOk)
        return;

    const ReportPainter painter(prepared.definition, prepared.table, prepared.texts);
    // Zero for both ends means the whole report, so the dialog's page numbers are passed on only
    // when a range was chosen.
    const bool range = printer.printRange() == QPrinter::PageRange;
    if (painter.paint(printer, range ? printer.fromPage() : 0, range ? printer.toPage() : 0) < 0) {
        // Names the output file when printing to one, otherwise the printer.
        const QString target = printer.outputFileName().isEmpty()
            ? printer.printerName()
            : QDir::toNativeSeparators(printer.outputFileName());
        MensErro(formatS(engineText(job, QStringLiteral("Imprime_Err")), {target}));
    }
}

void ReportEngine::preview(const ReportJob &job)
{
    ReportPreviewWindow::registerBuilder();
    const Prepared prepared = prepare(job, loadDefinition(job));
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(prepared.definition.pageLayout());
    printer.setDocName(prepared.table.title);

    // The closures below refer to the painter and the line map, which are locals of this call, so
    // none of them may be run after it returns.
    const ReportPainter painter(prepared.definition, prepared.table, prepared.texts);
    // Filled at every painting of the window, which lays the pages out again when the user
    // turns them.
    ReportLineMap lines;
    DialogRequest request;
    request.kind = DialogKind::Preview;
    request.title = prepared.table.title;
    request.printer = &printer;
    request.parent = job.parent;
    request.render = [&painter, &lines](QPrinter *target) {
        return painter.paint(*target, 0, 0, &lines);
    };
    // Without row actions there is nothing to do with a line, so the window gets no way to pick
    // one.
    if (!job.rowActions.isEmpty()) {
        request.pick = [&lines](int page, const QPointF &point) {
            return lines.areaAt(page, point);
        };
    }
    for (const ReportRowAction &rowAction : job.rowActions) {
        const auto run = rowAction.run;
        request.actions.append({rowAction.name, rowAction.text, rowAction.key,
                                [run, &lines](const QVariantMap &where) {
                                    // An action started without a place on a page gets row -1, and
                                    // so does one whose point falls outside the detail lines; the
                                    // action itself must cope with -1.
                                    const int row = where.contains(QStringLiteral("page"))
                                        ? lines.rowAt(
                                            where.value(QStringLiteral("page")).toInt(),
                                            where.value(QStringLiteral("point")).toPointF())
                                        : -1;
                                    run(row);
                                }});
    }
    DialogLayer::ask(request);
}

void ReportEngine::saveAs(const ReportJob &job)
{
    // Numbers in a data file stay readable by a spreadsheet: no thousands separators there.
    DialogRequest request;
    request.kind = DialogKind::FileSave;
    request.title = engineText(job, QStringLiteral("Salvar_Caption"));
    request.text = proposedPath(job, QStringLiteral(".pdf"));
    request.extra.insert(QStringLiteral("filter"), pdfFilter + QStringLiteral(";;") + csvFilter);
    request.extra.insert(QStringLiteral("selectedFilter"), pdfFilter);
    request.parent = job.parent;

    // A missing or malformed definition shows before the user is asked for a file.
    const ReportDefinition definition = loadDefinition(job);
    const DialogAnswer answer = DialogLayer::ask(request);
    // A cancelled dialog and an empty name both end here, before any row is read or file opened.
    if (answer.result != mrOk || answer.text.isEmpty())
        return;
    const QString chosenFilter = answer.extra.value(QStringLiteral("selectedFilter")).toString();
    // The chosen filter decides the type. The suffix is looked at, in any letter case, only when
    // the dialog reports no filter: "dados.CSV" is then a CSV file.
    const bool csv = chosenFilter == csvFilter
        || (chosenFilter.isEmpty()
            && QFileInfo(answer.text).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive)
                == 0);
    const QString path =
        withSuffix(answer.text, csv ? QStringLiteral(".csv") : QStringLiteral(".pdf"));

    const Prepared prepared = prepare(job, definition, !csv);
    QSaveFile file(path);
    openForWriting(job, file);
    if (csv) {
        writeReportCsv(file, prepared.definition, prepared.table, job.parameters);
    } else {
        // The writer lives in this block so that it is gone before commit closes the file beneath
        // it.
        QPdfWriter writer(&file);
        writer.setPageLayout(prepared.definition.pageLayout());
        writer.setTitle(prepared.table.title);
        writer.setCreator(QCoreApplication::applicationName());
        const ReportPainter painter(prepared.definition, prepared.table, prepared.texts);
        if (painter.paint(writer) < 0)
            writeFailed(job, path, QStringLiteral("o PDF não pôde ser gerado"));
    }
    // The path is remembered and announced only after the commit, so lastSavedFile keeps its
    // earlier value when a save fails.
    commit(job, file);
    m_lastSaved = path;
    saved(path);
}

// Follows the same order as saveAs: definition, dialog, rows, file. Numbers keep their thousands
// separators here, since the text is laid out for reading.
void ReportEngine::saveAsText(const ReportJob &job)
{
    const ReportDefinition definition = loadDefinition(job);
    DialogRequest request;
    request.kind = DialogKind::FileSave;
    request.title = engineText(job, QStringLiteral("Texto_Caption"));
    request.text = proposedPath(job, QStringLiteral(".txt"));
    request.extra.insert(QStringLiteral("filter"), textFilter);
    request.extra.insert(QStringLiteral("selectedFilter"), textFilter);
    request.parent = job.parent;
    const DialogAnswer answer = DialogLayer::ask(request);
    if (answer.result != mrOk || answer.text.isEmpty())
        return;
    const QString path = withSuffix(answer.text, QStringLiteral(".txt"));

    const Prepared prepared = prepare(job, definition);
    QSaveFile file(path);
    openForWriting(job, file);
    writeReportText(file, prepared.definition, prepared.table, prepared.texts);
    commit(job, file);
    m_lastSaved = path;
    saved(path);
}
