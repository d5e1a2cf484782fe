#include "ReportFixture.h"

#include "release_screen/Cli_cdp31400.h"
#include "release_report/Cli_cdp31401.h"
#include "release_report/TfrmRelCardNLib.h"

#include "core/ClientDataSet.h"
#include "core/Field.h"

#include "busy/BusyIndicator.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>
#include <QToolButton>

#include <functional>

namespace {

const QString carInf = QStringLiteral("Tipo de visualização de cardápio deve ser informado.");

enum class Output { Print, Preview, SaveAs, SaveText };

// Runs one output of the report the way the user asks for it, answering its dialog with a file of
// the test; returns that file (empty when no output is expected).
QString runOutput(TfrmRelCardNLib &report, ScriptedDialogDriver &dialogs, Output output,
                  const QString &file, bool expectOutput)
{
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
    return expectOutput ? file : QString();
}

// The branches an output lists, in its order.
QStringList outputBranches(Output output, const QString &file)
{
    if (output == Output::SaveText)
        return branchHeadings(fileLines(file).join(QLatin1Char('\n')));
    return branchHeadings(pdfText(file));
}

class ReportRefresh : public ReportTest
{
};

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
        bool filtered;
    };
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
        RecordingReleaseService service;
        if (!c.refused)
            service.answer(QStringLiteral("Exec_Relatorio"),
                           RecordingReleaseService::ok(Variant::fromPacket(reportRows())));
        const QString file = path(
            QStringLiteral("out%1.%2")
                .arg(++n)
                .arg(c.output == Output::SaveText ? QStringLiteral("txt") : QStringLiteral("pdf")));
        QString focusAtRefusal;
        QList<QVariantMap> visibleRows;
        QList<QVariantMap> allRows;
        bool filtered = true;
        const QWidget *reportWindow = nullptr;
        openReport(false, {}, [&](TfrmRelCardNLib &report) {
            reportWindow = report.window();
            report.chbLiberado->setChecked(c.liberado);
            report.chbNLiberado->setChecked(c.nLiberado);
            report.sbtCancel->setFocus();
            if (c.refused)
                dialogs().answerOk();
            runOutput(report, dialogs(), c.output, file, !c.refused);
            if (c.refused)
                focusAtRefusal = QApplication::focusWidget()
                    ? QApplication::focusWidget()->objectName()
                    : QString();
            filtered = report.cdsServico->Filtered();
            const QStringList fields = {QStringLiteral("CDFILIAL"), QStringLiteral("IDRELATORIO"),
                                        QStringLiteral("DTMESSTRING")};
            allRows = rowsOf(report.cdsServico->Data(), fields);
            if (!report.cdsServico->Active())
                return;
            for (report.cdsServico->First(); !report.cdsServico->Eof(); report.cdsServico->Next())
                visibleRows << QVariantMap {
                    {QStringLiteral("CDFILIAL"),
                     report.cdsServico->FieldByName(QStringLiteral("CDFILIAL"))->AsString()}};
        });

        if (c.refused) {
            EXPECT_TRUE(service.calls().isEmpty());
            ASSERT_EQ(dialogs().shown().size(), 1);
            EXPECT_EQ(dialogs().shown().last().text, carInf);
            EXPECT_EQ(focusAtRefusal, QStringLiteral("chbLiberado"));
            dialogs().clear();
            continue;
        }
        ASSERT_EQ(service.calls().size(), 1);
        const auto &call = service.calls().first();
        EXPECT_EQ(call.method, QStringLiteral("Exec_Relatorio"));
        EXPECT_TRUE(call.busyAtCall);
        // Over the modal report the user acts in, not behind it over the release screen.
        EXPECT_EQ(call.busyWindow, reportWindow);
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
            const bool shown = visible.contains(row.value(QStringLiteral("CDFILIAL")).toString());
            EXPECT_EQ(row.value(QStringLiteral("IDRELATORIO")).toString(),
                      shown ? printTitle : QStringLiteral("do servidor"));
            EXPECT_EQ(row.value(QStringLiteral("DTMESSTRING")).toString(),
                      shown ? monthMask : QStringLiteral("do servidor"));
        }
        EXPECT_EQ(joined(outputBranches(c.output, file)), joined(c.branches));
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
    service.writeBack(QStringLiteral("Exec_Relatorio"),
                      {QStringLiteral("'0001','0002'"), QStringLiteral("'000100001'")});
    openReport(false, {}, [&](TfrmRelCardNLib &report) {
        runOutput(report, dialogs(), Output::Preview, path(QStringLiteral("p.pdf")), true);
    });
    EXPECT_EQ(releaseScreen().filiaisSelection(), QStringLiteral("'0001','0002'"));
    EXPECT_EQ(releaseScreen().servicosSelection(), QStringLiteral("'000100001'"));
}

TEST_F(ReportRefresh, SaveAsOutputsWhatTheLastFetchLeft)
{
    RecordingReleaseService service;
    service.answer(QStringLiteral("Exec_Relatorio"),
                   RecordingReleaseService::ok(Variant::fromPacket(reportRows())));
    const QString csv = path(QStringLiteral("saved.csv"));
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
    for (const QString &line : lines.mid(1)) {
        for (const QString &code :
             {QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0003")}) {
            if (line.contains(QStringLiteral(";%1;").arg(code)))
                branches << code;
        }
    }
    EXPECT_EQ(joined(branches), "0001 | 0003") << joined(lines);
}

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
