/*
 * Drives the report window through printing, previewing, saving as and saving as text, and checks
 * what is fetched, which rows stay visible and what reaches the written file. Each test scripts
 * the service's answers and the dialogs' answers first, then opens the report with a callback that
 * works its controls while the window is up. Values needed later are copied into locals inside the
 * callback and are mostly checked after openReport returns. In print mode the rows come from the
 * scripted Exec_Relatorio answer; in log mode they are handed to openReport directly. The dialog
 * script and the release screen belong to the fixture and are shared by the helpers and the test
 * bodies.
 */
#include "ReportFixture.h"

#include "release_screen/Cli_cdp31400.h"
#include "release_report/Cli_cdp31401.h"
#include "release_report/TfrmRelCardNLib.h"

#include "core/ClientDataSet.h"
#include "core/Field.h"

#include "busy/BusyIndicator.h"
#include "context/HostSettings.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>

namespace {

// Compared in full with the text of the refusal dialog, so a change of wording in the report has
// to be repeated here.
const QString carInf = QStringLiteral("Tipo de visualização de cardápio deve ser informado.");

// The values choose both the control that is worked and the kind of dialog that is answered in
// runOutput, and the way the file is read back in outputBranches.
enum class Output { Print, Preview, SaveAs, SaveText };

// Runs one output of the report the way the user asks for it, answering its dialog with a file of
// the test; returns that file (empty when no output is expected).
QString runOutput(TfrmRelCardNLib &report, ScriptedDialogDriver &dialogs, Output output,
                  const QString &file, bool expectOutput)
{
    // The answer is scripted before the control is worked, because click() and trigger() run the
    // connected code before they return. With expectOutput false no file is scripted, so a caller
    // expecting a message must queue its own answer first.
    switch (output) {
    case Output::Print:
        if (expectOutput)
            dialogs.answerPrintToFile(file);
        report.sbtPrint->click();
        break;
    case Output::Preview:
        if (expectOutput)
            dialogs.answerPreview(file);
        report.sbtPreview->click();
        break;
    case Output::SaveAs:
        if (expectOutput)
            dialogs.answerSaveFile(file);
        report.sbtSalvarComo->click();
        break;
    case Output::SaveText:
        if (expectOutput)
            dialogs.answerSaveFile(file);
        report.mnuSalvarTexto->trigger();
        break;
    }
    // The path comes back whether or not anything was written to it; the caller finds out by
    // reading the file.
    return expectOutput ? file : QString();
}

// The branches an output lists, in its order.
QStringList outputBranches(Output output, const QString &file)
{
    // Anything but SaveText is read as a PDF, so a save to CSV must not be passed here; the tests
    // that save CSV split its lines themselves.
    if (output == Output::SaveText)
        return branchHeadings(fileLines(file).join(QLatin1Char('\n')));
    return branchHeadings(pdfText(file));
}

// Adds nothing to ReportTest; it gives these tests a suite name of their own.
class ReportRefresh : public ReportTest
{
};

// Runs every row of the table against a new service and a newly opened report, then compares four
// things for each: the call made, the filter left on, the texts filled into the rows and the
// branches in the output file.
TEST_F(ReportRefresh, PrintModeFetchesFiltersAndFillsBeforeEachOutput)
{
    struct Case
    {
        const char *name;
        bool liberado;
        bool nLiberado;
        Output output;
        bool refused; // CAR_INF, nothing fetched, no output
        QStringList branches; // visible rows, in index order, as the output lists them
        // Expected state of the dataset's filter after the output. One box ticked leaves it on;
        // both ticked leave it off, as does save as text with neither.
        bool filtered;
    };
    // The sample rows split as 0001 and 0003 released, 0002 not released. With neither box ticked,
    // print, preview and save as are refused, but save as text goes ahead and lists all three, so
    // the last case is not a refusal.
    const Case cases[] = {
        {"only Liberado, preview",
         true,
         false,
         Output::Preview,
         false,
         {QStringLiteral("0001"), QStringLiteral("0003")},
         true},
        {"only Não Liberado, print",
         false,
         true,
         Output::Print,
         false,
         {QStringLiteral("0002")},
         true},
        {"both, preview",
         true,
         true,
         Output::Preview,
         false,
         {QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0003")},
         false},
        {"both, save as text",
         true,
         true,
         Output::SaveText,
         false,
         {QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0003")},
         false},
        {"neither, print", false, false, Output::Print, true, {}, false},
        {"neither, preview", false, false, Output::Preview, true, {}, false},
        {"neither, save as", false, false, Output::SaveAs, true, {}, false},
        {"neither, save as text: all rows",
         false,
         false,
         Output::SaveText,
         false,
         {QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0003")},
         false},
    };

    // The fifth argument stays "S" whatever the release choice says.
    releaseScreen().rdgLiberaCardItems->button(1)->setChecked(true);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Created inside the loop so that the call list holds this case's calls alone; the check
        // for exactly one call depends on that. A refused case gets no scripted answer, since no
        // call is expected.
        RecordingReleaseService service;
        if (!c.refused)
            service.answer(QStringLiteral("Exec_Relatorio"),
                           RecordingReleaseService::ok(Variant::fromPacket(reportRows())));
        // The counter goes up for refused cases too, so names follow the table: the first case
        // writes out1.pdf, the fourth out4.txt and the last out8.txt. No case can read a file left
        // by another.
        const QString file = path(
            QStringLiteral("out%1.%2")
                .arg(++n)
                .arg(c.output == Output::SaveText ? QStringLiteral("txt") : QStringLiteral("pdf")));
        QString focusAtRefusal;
        QList<QVariantMap> visibleRows;
        QList<QVariantMap> allRows;
        // Starts at true so that a case expecting no filter fails if the callback never runs.
        bool filtered = true;
        // Kept only to compare addresses after the report has closed; it must not be dereferenced
        // there.
        const QWidget *reportWindow = nullptr;
        // Print mode, opened with no rows, so whatever the dataset holds afterwards came from the
        // fetch.
        openReport(false, {}, [&](TfrmRelCardNLib &report) {
            reportWindow = report.window();
            report.chbLiberado->setChecked(c.liberado);
            report.chbNLiberado->setChecked(c.nLiberado);
            // Puts the focus away from the check boxes, so finding it on chbLiberado later shows
            // that the refusal moved it.
            report.sbtCancel->setFocus();
            if (c.refused)
                dialogs().answerOk();
            runOutput(report, dialogs(), c.output, file, !c.refused);
            // Read while the window is still open. focusWidget() may be null, which gives an empty
            // name and a plain test failure instead of a crash.
            if (c.refused)
                focusAtRefusal = QApplication::focusWidget()
                    ? QApplication::focusWidget()->objectName()
                    : QString();
            filtered = report.cdsServico->Filtered();
            const QStringList fields = {QStringLiteral("CDFILIAL"), QStringLiteral("IDRELATORIO"),
                                        QStringLiteral("DTMESSTRING")};
            // Data() is expected to hold the rows the filter hides as well, unlike the First/Next
            // walk below, which meets only visible rows. The fill check needs both sets.
            allRows = rowsOf(report.cdsServico->Data(), fields);
            // Leaves the callback only, not the test; the walk below needs an open dataset.
            if (!report.cdsServico->Active())
                return;
            // Walks in the dataset's current order, so the codes can be compared with the expected
            // branches as a sequence and not just as a set.
            for (report.cdsServico->First(); !report.cdsServico->Eof(); report.cdsServico->Next())
                visibleRows << QVariantMap {
                    {QStringLiteral("CDFILIAL"),
                     report.cdsServico->FieldByName(QStringLiteral("CDFILIAL"))->AsString()}};
        });

        if (c.refused) {
            EXPECT_TRUE(service.calls().isEmpty());
            // Fatal because last() on an empty list is invalid. The focus check after it shows
            // that the user is taken to the first of the two boxes.
            ASSERT_EQ(dialogs().shown().size(), 1);
            EXPECT_EQ(dialogs().shown().last().text, carInf);
            EXPECT_EQ(focusAtRefusal, QStringLiteral("chbLiberado"));
            dialogs().clear();
            // The checks below need a recorded call, and a refused case has none.
            continue;
        }
        // Fatal because first() needs an element; a failure here also ends the cases that follow.
        ASSERT_EQ(service.calls().size(), 1);
        const auto &call = service.calls().first();
        EXPECT_EQ(call.method, QStringLiteral("Exec_Relatorio"));
        // Recorded by the service during the call, while the check further down looks at the
        // indicator once the output is done. Together they show that it was up for the fetch and
        // taken down again.
        EXPECT_TRUE(call.busyAtCall);
        EXPECT_EQ(call.busyText, processingText);
        // Over the modal report the user acts in, not behind it over the release screen.
        EXPECT_EQ(call.busyWindow, reportWindow);
        // The order is part of the contract with the service. The first two are the branch and
        // service selections, which the service may overwrite, and the two dates are the first and
        // last day of the chosen month.
        EXPECT_EQ(joined(describe(call.args)),
                  joined({QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("2024-05-01"),
                          QStringLiteral("2024-05-31"), QStringLiteral("S"),
                          QStringLiteral("ADMIN"), QStringLiteral("1"), QStringLiteral("0100")}));
        EXPECT_FALSE(busyIndicatorActive());
        EXPECT_EQ(filtered, c.filtered);
        QStringList visible;
        for (const QVariantMap &row : visibleRows)
            visible << row.value(QStringLiteral("CDFILIAL")).toString();
        EXPECT_EQ(joined(visible), joined(c.branches));
        // Visible rows are filled; rows the filter hides keep what the service sent.
        for (const QVariantMap &row : allRows) {
            // With only Liberado ticked, 0001 and 0003 must carry the report's title and month
            // mask, while the hidden 0002 still reads "do servidor" in both fields.
            const bool shown = visible.contains(row.value(QStringLiteral("CDFILIAL")).toString());
            EXPECT_EQ(row.value(QStringLiteral("IDRELATORIO")).toString(),
                      shown ? printTitle : QStringLiteral("do servidor"));
            EXPECT_EQ(row.value(QStringLiteral("DTMESSTRING")).toString(),
                      shown ? monthMask : QStringLiteral("do servidor"));
        }
        EXPECT_EQ(joined(outputBranches(c.output, file)), joined(c.branches));
        // The list of shown dialogs lives in the fixture and carries over. Without this, the first
        // refused case would also count the dialogs of the outputs before it and miss its expected
        // size of one.
        dialogs().clear();
    }
}

// The selection strings go by reference: what the service leaves in them is the release screen's
// from then on.
TEST_F(ReportRefresh, TheFetchWritesTheSelectionsBack)
{
    RecordingReleaseService service;
    service.answer(QStringLiteral("Exec_Relatorio"),
                   RecordingReleaseService::ok(Variant::fromPacket(reportRows())));
    // The values go into the leading arguments in order: the first becomes the branch selection,
    // the second the service selection.
    service.writeBack(QStringLiteral("Exec_Relatorio"),
                      {QStringLiteral("'0001','0002'"), QStringLiteral("'000100001'")});
    openReport(false, {}, [&](TfrmRelCardNLib &report) {
        runOutput(report, dialogs(), Output::Preview, path(QStringLiteral("p.pdf")), true);
    });
    // Read after the report has closed, so the new selections must outlive its window.
    EXPECT_EQ(releaseScreen().filiaisSelection(), QStringLiteral("'0001','0002'"));
    EXPECT_EQ(releaseScreen().servicosSelection(), QStringLiteral("'000100001'"));
}

// One preview fetches with only Liberado ticked, then the boxes are swapped and a CSV is saved. A
// second fetch would show in the call count, and a filter taken from the new boxes would list 0002
// instead of 0001 and 0003.
TEST_F(ReportRefresh, SaveAsOutputsWhatTheLastFetchLeft)
{
    RecordingReleaseService service;
    service.answer(QStringLiteral("Exec_Relatorio"),
                   RecordingReleaseService::ok(Variant::fromPacket(reportRows())));
    const QString csv = path(QStringLiteral("saved.csv"));
    // Starts at -1 so that a callback that never ran cannot pass for an empty dataset.
    int rowsBeforeFetch = -1;
    openReport(false, {}, [&](TfrmRelCardNLib &report) {
        // Before any fetch there is nothing to save: an empty report, and no call.
        rowsBeforeFetch = report.cdsServico->RecordCount();
        report.chbNLiberado->setChecked(false);
        runOutput(report, dialogs(), Output::Preview, path(QStringLiteral("p.pdf")), true);
        // The boxes change, but save as does not fetch again: the last fetch's filter holds.
        report.chbLiberado->setChecked(false);
        report.chbNLiberado->setChecked(true);
        dialogs().answerSaveFile(csv);
        report.sbtSalvarComo->click();
    });
    EXPECT_EQ(rowsBeforeFetch, 0);
    EXPECT_EQ(service.calls().size(), 1);
    const QStringList lines = fileLines(csv);
    QStringList branches;
    // Skips the header line. The code is searched for with a semicolon on both sides, so 0001
    // matches only as a whole field and not as part of a longer code.
    for (const QString &line : lines.mid(1)) {
        for (const QString &code :
             {QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0003")}) {
            if (line.contains(QStringLiteral(";%1;").arg(code)))
                branches << code;
        }
    }
    EXPECT_EQ(joined(branches), "0001 | 0003") << joined(lines);
}

// Saving straight after opening must not write a document without rows: the first output of any
// kind fetches; a save after that keeps to the last fetch.
TEST_F(ReportRefresh, ASaveBeforeAnyFetchFetchesFirst)
{
    // Answers are used in the order they are scripted: the first save gets the refusal, the second
    // gets the rows.
    RecordingReleaseService service;
    service.answer(QStringLiteral("Exec_Relatorio"),
                   RecordingReleaseService::refusal(2, QStringLiteral("Serviço indisponível.")));
    service.answer(QStringLiteral("Exec_Relatorio"),
                   RecordingReleaseService::ok(Variant::fromPacket(reportRows())));
    const QString csv = path(QStringLiteral("first.csv"));
    const QString pdf = path(QStringLiteral("second.pdf"));
    int callsAfterFirstSave = -1;
    openReport(false, {}, [&](TfrmRelCardNLib &report) {
        report.chbNLiberado->setChecked(false);
        // A failed fetch saves nothing, and the next save tries the fetch again.
        dialogs().answerOk();
        report.sbtSalvarComo->click();
        // The second argument names the file type picked in the dialog, here CSV; the later save
        // to PDF leaves it out.
        dialogs().answerSaveFile(csv, QStringLiteral("Arquivo CSV (*.csv)"));
        report.sbtSalvarComo->click();
        // Two calls by now, one refused and one answered. The total is checked again after the
        // third save, which must not add to it.
        callsAfterFirstSave = int(service.calls().size());
        // Swapped after the successful fetch: if the third save fetched or filtered again, the PDF
        // would list 0002.
        report.chbLiberado->setChecked(false);
        report.chbNLiberado->setChecked(true);
        dialogs().answerSaveFile(pdf);
        report.sbtSalvarComo->click();
    });
    EXPECT_EQ(callsAfterFirstSave, 2);
    EXPECT_EQ(service.callsOf(QStringLiteral("Exec_Relatorio")).size(), 2) << "one fetch for both";
    // The failure shows before any save dialog.
    QList<DialogKind> kinds;
    // The order matters as much as the count: one error and two save dialogs mean the refused save
    // never got as far as asking for a file name.
    for (const ShownDialog &shown : dialogs().shown())
        kinds << shown.kind;
    EXPECT_EQ(kinds,
              (QList<DialogKind> {DialogKind::Error, DialogKind::FileSave, DialogKind::FileSave}));
    EXPECT_EQ(dialogs().shown().first().text, QStringLiteral("Serviço indisponível."));
    const QStringList lines = fileLines(csv);
    QStringList branches;
    for (const QString &line : lines.mid(1)) {
        // section() counts fields from zero, so 2 picks the third column, which holds the branch
        // code. Blank lines are skipped so that they add no empty code.
        if (!line.isEmpty())
            branches << line.section(QLatin1Char(';'), 2, 2);
    }
    EXPECT_EQ(joined(branches), "0001 | 0003") << joined(lines);
    EXPECT_EQ(joined(branchHeadings(pdfText(pdf))), "0001 | 0003");
}

// Every output says what it shows: cost type, month, selection and the filter of its rows.
TEST_F(ReportRefresh, EveryOutputSaysWhatItShows)
{
    // Two answers serve four outputs: the preview fetches, the two saves reuse its rows, and save
    // as text fetches again. That is why the PDFs and the text file are expected to describe
    // different selections.
    RecordingReleaseService service;
    for (int i = 0; i < 2; ++i)
        service.answer(QStringLiteral("Exec_Relatorio"),
                       RecordingReleaseService::ok(Variant::fromPacket(reportRows())));
    service.writeBack(QStringLiteral("Exec_Relatorio"), {QStringLiteral("T"), QStringLiteral("T")});
    service.writeBack(
        QStringLiteral("Exec_Relatorio"),
        {QStringLiteral("'0001','0003'"), QStringLiteral("'000100002','000100003','000300002'")});
    releaseScreen().cbbTipoCusto->setCurrentIndex(releaseScreen().cbbTipoCusto->count() - 1);
    const QString costType = releaseScreen().cbbTipoCusto->currentText();
    // With an empty name the CSV check below would accept any row that merely ends in a semicolon.
    ASSERT_FALSE(costType.isEmpty());
    const QString chosen = QStringLiteral("Tipo de custo: %1 Mês: 05/2024 Visualizar: %2");
    const QString all =
        QStringLiteral("Central: 0100 - CENTRAL NORTE Filiais: todas Serviços: todos");
    // A service code is the branch's four digits followed by the service's five: '000100002' and
    // '000100003' are grouped as 0001 (00002, 00003), and '000300002' becomes 0003 (00002).
    const QString lists = QStringLiteral("Central: 0100 - CENTRAL NORTE Filiais: 0001, 0003 "
                                         "Serviços: 0001 (00002, 00003), 0003 (00002)");
    const QString previewed = path(QStringLiteral("previewed.pdf"));
    const QString saved = path(QStringLiteral("saved.pdf"));
    const QString csv = path(QStringLiteral("saved.csv"));
    const QString text = path(QStringLiteral("saved.txt"));
    openReport(false, {}, [&](TfrmRelCardNLib &report) {
        report.chbNLiberado->setChecked(false);
        runOutput(report, dialogs(), Output::Preview, previewed, true);
        // A save keeps to that fetch, whatever the boxes say now.
        report.chbLiberado->setChecked(false);
        report.chbNLiberado->setChecked(true);
        runOutput(report, dialogs(), Output::SaveAs, saved, true);
        dialogs().answerSaveFile(csv, QStringLiteral("Arquivo CSV (*.csv)"));
        report.sbtSalvarComo->click();
        runOutput(report, dialogs(), Output::SaveText, text, true);
    });
    // simplified() trims each line and folds runs of blanks into one, so the comparison does not
    // depend on column spacing or page layout.
    auto lines = [](const QString &content) {
        QStringList result;
        for (const QString &line : content.split(QLatin1Char('\n')))
            result << line.simplified();
        return result;
    };
    for (const QString &file : {previewed, saved}) {
        SCOPED_TRACE(file.toStdString());
        const QStringList pdf = lines(pdfText(file));
        // Both PDFs must say Liberado, although the boxes already said the opposite when the
        // second was saved.
        EXPECT_TRUE(pdf.contains(chosen.arg(costType, QStringLiteral("Liberado"))))
            << pdf.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(pdf.contains(all));
    }
    const QStringList plain = lines(fileLines(text).join(QLatin1Char('\n')));
    // Save as text fetched again after the boxes were swapped, so it names the new choice.
    EXPECT_TRUE(plain.contains(chosen.arg(costType, QStringLiteral("Não liberado"))))
        << plain.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(plain.contains(lists)) << "the selection the service left";

    const QStringList rows = fileLines(csv);
    // The header plus the two released rows, 0001 and 0003. Fatal because at(0) needs a line and
    // the loop below would pass without checking anything if there were no rows.
    ASSERT_GE(rows.size(), 3);
    EXPECT_TRUE(rows.at(0).endsWith(QStringLiteral(";Tipo de custo"))) << rows.at(0).toStdString();
    for (const QString &row : rows.mid(1)) {
        if (!row.isEmpty()) {
            EXPECT_TRUE(row.endsWith(QLatin1Char(';') + costType)) << row.toStdString();
        }
    }
}

// Unticks one box before the save: the line must still name both kinds, because the boxes do not
// narrow the log.
TEST_F(ReportRefresh, TheLogSaysItShowsAllItsMenus)
{
    const QString text = path(QStringLiteral("log.txt"));
    openReport(true, reportRows(), [&](TfrmRelCardNLib &report) {
        report.chbLiberado->setChecked(false);
        runOutput(report, dialogs(), Output::SaveText, text, true);
    });
    const QStringList plain = fileLines(text);
    QStringList simplified;
    for (const QString &line : plain)
        simplified << line.simplified();
    EXPECT_TRUE(simplified.contains(
        QStringLiteral("Tipo de custo: %1 Mês: 05/2024 Visualizar: Liberado e não liberado")
            .arg(releaseScreen().cbbTipoCusto->currentText())))
        << plain.join(QLatin1Char('\n')).toStdString();
}

// A title added with "Novo título..." prints; the rows keep the report's own title.
TEST_F(ReportRefresh, ATitleTheUserAddsPrints)
{
    // Save as text and preview each fetch, so two answers are needed, one on each side of adding
    // the title.
    RecordingReleaseService service;
    for (int i = 0; i < 2; ++i)
        service.answer(QStringLiteral("Exec_Relatorio"),
                       RecordingReleaseService::ok(Variant::fromPacket(reportRows())));
    const QString before = path(QStringLiteral("before.txt"));
    const QString after = path(QStringLiteral("after.pdf"));
    QStringList rowTitles;
    ShownDialog asked;
    openReport(false, {}, [&](TfrmRelCardNLib &report) {
        runOutput(report, dialogs(), Output::SaveText, before, true);
        dialogs().answerText(QStringLiteral("Cardápios de maio - revisão"));
        report.mnuNovoTitulo->trigger();
        // Taken before the next output, whose own dialog would otherwise be the last one shown.
        asked = dialogs().shown().last();
        runOutput(report, dialogs(), Output::Preview, after, true);
        for (const QVariantMap &row :
             rowsOf(report.cdsServico->Data(), {QStringLiteral("IDRELATORIO")}))
            rowTitles << row.value(QStringLiteral("IDRELATORIO")).toString();
    });
    EXPECT_EQ(asked.kind, DialogKind::TextInput);
    EXPECT_EQ(asked.title, QStringLiteral("Título do relatório"));
    EXPECT_EQ(asked.text, QStringLiteral("Informe o título do relatório:"));
    // value(0) gives an empty string for an empty file, so the comparison fails instead of reading
    // out of range.
    EXPECT_EQ(fileLines(before).value(0).trimmed(), printTitle) << "no choice: as before";
    const QString pdf = pdfText(after);
    // Only the first line of the PDF's text is searched, so the new title must stand at the top
    // and not just somewhere in the report.
    EXPECT_TRUE(pdf.section(QLatin1Char('\n'), 0, 0)
                    .contains(QStringLiteral("Cardápios de maio - revisão")))
        << pdf.toStdString();
    // One entry for each of the three rows, all still with the report's own title: the added title
    // changes the printout and not the data.
    EXPECT_EQ(rowTitles, QStringList(3, printTitle));
}

// Without its definition the report names the file's code and the folder it looked in.
TEST_F(ReportRefresh, AMissingDefinitionIsNamedWithItsFolder)
{
    RecordingReleaseService service;
    service.answer(QStringLiteral("Exec_Relatorio"),
                   RecordingReleaseService::ok(Variant::fromPacket(reportRows())));
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    QList<ShownDialog> shown;
    openReport(false, {}, [&](TfrmRelCardNLib &report) {
        HostSettings &settings = HostSettings::instance();
        // HostSettings is a single shared instance. The old folder is put back before the callback
        // ends, or later tests would look for their definitions in a deleted temporary folder.
        const QString saved = settings.reportsDir();
        settings.setReportsDir(empty.path());
        dialogs().answerOk();
        report.sbtPreview->click();
        settings.setReportsDir(saved);
        shown = dialogs().shown();
    });
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last().kind, DialogKind::Error);
    EXPECT_EQ(shown.last().text,
              QStringLiteral("O arquivo contendo a definição do relatório de código 'CDP31401' "
                             "não foi encontrado no diretório '%1'.")
                  .arg(empty.path()));
}

// The first preview leaves a filter showing two rows. The refused second fetch must keep the three
// rows already loaded and take the filter off, so the count goes to 3 and not back to 2.
TEST_F(ReportRefresh, AFailedFetchLeavesTheRowsVisibleUnfilteredWithNoOutput)
{
    RecordingReleaseService service;
    service.answer(QStringLiteral("Exec_Relatorio"),
                   RecordingReleaseService::ok(Variant::fromPacket(reportRows())));
    service.answer(QStringLiteral("Exec_Relatorio"),
                   RecordingReleaseService::refusal(2, QStringLiteral("Serviço indisponível.")));
    int visibleAfter = -1;
    bool filteredAfter = true;
    int dialogsBefore = 0;
    openReport(false, {}, [&](TfrmRelCardNLib &report) {
        report.chbNLiberado->setChecked(false);
        runOutput(report, dialogs(), Output::Preview, path(QStringLiteral("first.pdf")), true);
        // Taken between the two previews; exactly one more dialog afterwards means the error was
        // shown and no output dialog came after it.
        dialogsBefore = int(dialogs().shown().size());
        dialogs().answerOk();
        report.sbtPreview->click();
        visibleAfter = report.cdsServico->RecordCount();
        filteredAfter = report.cdsServico->Filtered();
    });
    EXPECT_EQ(service.calls().size(), 2);
    EXPECT_EQ(visibleAfter, 3);
    EXPECT_FALSE(filteredAfter);
    ASSERT_EQ(dialogs().shown().size(), dialogsBefore + 1) << "an output followed the failure";
    EXPECT_EQ(dialogs().shown().last().text, QStringLiteral("Serviço indisponível."));
    EXPECT_FALSE(busyIndicatorActive());
}

// Prints with one box unticked and saves as text with both unticked. In print mode two empty boxes
// would refuse the print, but here both outputs must list the three branches handed to openReport.
// The service has no scripted answer and must receive no call.
TEST_F(ReportRefresh, LogModeNeverFetchesAndOutputsTheLogAsHandedOver)
{
    RecordingReleaseService service;
    const QString printed = path(QStringLiteral("log.pdf"));
    const QString text = path(QStringLiteral("log.txt"));
    openReport(true, reportRows(), [&](TfrmRelCardNLib &report) {
        // The boxes have no effect on the log.
        report.chbLiberado->setChecked(false);
        runOutput(report, dialogs(), Output::Print, printed, true);
        report.chbNLiberado->setChecked(false);
        runOutput(report, dialogs(), Output::SaveText, text, true);
    });
    EXPECT_TRUE(service.calls().isEmpty());
    const QStringList all = {QStringLiteral("0001"), QStringLiteral("0002"),
                             QStringLiteral("0003")};
    EXPECT_EQ(joined(branchHeadings(pdfText(printed))), joined(all));
    EXPECT_EQ(joined(outputBranches(Output::SaveText, text)), joined(all));
}

} // namespace
