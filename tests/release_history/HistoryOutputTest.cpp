// The history's print, preview and saves: every change of the query, not only the pages the list
// had fetched, through report CDP31402.

#include "HistoryFixture.h"

#include "release_history/TfrmHistLiberacao.h"
#include "release_history/TfrmRelHistLiberacao.h"

#include "core/ClientDataSet.h"

#include "dialogs/DialogLayer.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QComboBox>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

using HistoryOutput = HistoryTest;

// A file that cannot be opened gives the same empty string as an empty file, so counts taken from
// it come out as zero.
QString fileText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

TEST_F(HistoryOutput, TheOutputsHoldEveryRowOfTheQuery)
{
    ASSERT_TRUE(ensureReleased());
    logIn(QStringLiteral("SUP"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = dir.filePath(QStringLiteral("historico.txt"));
    const QString pdf = dir.filePath(QStringLiteral("historico.pdf"));
    const QString csv = dir.filePath(QStringLiteral("historico.csv"));

    TfrmHistLiberacao &screen = openHistory(QStringLiteral("0100"), releasedMonth());
    // With 5 rows a page the 32 changes need seven pages, so the list is still incomplete when the
    // print is asked for.
    screen.setPageRows(5);
    screen.sbtConfirma->click();
    ASSERT_FALSE(screen.allPagesFetched());

    // Runs while the click on sbtImprimir below is still blocked in the report's modal loop. Each
    // answer is queued just before the control that opens its dialog, so text, PDF and CSV each
    // get their own path.
    HistoryReportProbe probe([&](TfrmRelHistLiberacao &report) {
        EXPECT_EQ(report.reportCode(), QStringLiteral("CDP31402"));
        dialogs().answerSaveFile(text);
        report.mnuSalvarTexto->trigger();
        dialogs().answerPreview(pdf);
        report.sbtPreview->click();
        dialogs().answerSaveFile(csv, QStringLiteral("Arquivo CSV (*.csv)"));
        report.sbtSalvarComo->click();
    });
    screen.sbtImprimir->click();
    ASSERT_EQ(probe.reportsShown(), 1);
    // Printing has to bring in the remaining pages itself, as nothing else here scrolls or
    // fetches.
    EXPECT_TRUE(screen.allPagesFetched());

    const QStringList expected = audited(releasedMonth());
    ASSERT_EQ(expected.size(), centralMenus);
    const QString saved = fileText(text);
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_TRUE(saved.contains(QStringLiteral("Histórico de liberações")));
    EXPECT_EQ(saved.count(QStringLiteral("Liberação autorizada")), outsideTarget.size());
    // The plain word is also found inside "Liberação autorizada", so the 32 are 27 plain releases
    // plus 5 authorized ones. The title's lower-case "liberações" does not match.
    EXPECT_EQ(saved.count(QStringLiteral("Liberação")), centralMenus);
    // The supervisor closes each authorized line, and only those (the footer names the reader).
    int savedSupervisors = 0;
    for (const QString &line : saved.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // The reader is SUP too, so a footer line such as "Operador: SUP" would be counted without
        // the second condition.
        if (trimmed.endsWith(QStringLiteral(" SUP"))
            && !trimmed.startsWith(QStringLiteral("Operador:"))) {
            ++savedSupervisors;
            EXPECT_TRUE(line.contains(QStringLiteral("Liberação autorizada")))
                << line.toStdString();
        }
    }
    EXPECT_EQ(savedSupervisors, outsideTarget.size());

    const QString printed = pdfText(pdf);
    ASSERT_FALSE(printed.isEmpty());
    EXPECT_TRUE(printed.contains(QStringLiteral("Histórico de liberações")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Autorizado por")));
    EXPECT_EQ(printed.count(QStringLiteral("Liberação autorizada")), outsideTarget.size());

    // The CSV: a heading line and one line per change.
    const QStringList lines = fileText(csv).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Ten branches with three services, two of them with a fourth, make 32 changes; with the
    // heading that is 33 lines.
    ASSERT_EQ(lines.size(), centralMenus + 1) << fileText(csv).toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("Autorizado por")));
    int authorizedLines = 0;
    // This also holds the file to bare line feeds: with a carriage return the line would end in
    // ";SUP\r" and not be counted.
    for (const QString &line : lines)
        authorizedLines += line.endsWith(QStringLiteral(";SUP")) ? 1 : 0;
    EXPECT_EQ(authorizedLines, outsideTarget.size());
}

// The filter is set on the list, not in the query, so the saved text shows whether the report
// takes over what the list displays.
TEST_F(HistoryOutput, TheOutputsFollowTheListsFilter)
{
    ASSERT_TRUE(ensureReleased());
    logIn(QStringLiteral("SUP"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = dir.filePath(QStringLiteral("sup.txt"));
    TfrmHistLiberacao &screen = openHistory(QStringLiteral("0100"), releasedMonth());
    screen.sbtConfirma->click();
    screen.cbbCampoFiltro->setCurrentIndex(screen.cbbCampoFiltro->findText("Autorizado por"));
    screen.edtFiltro->setText(QStringLiteral("SUP"));

    HistoryReportProbe probe([&](TfrmRelHistLiberacao &report) {
        dialogs().answerSaveFile(text);
        report.mnuSalvarTexto->trigger();
    });
    screen.sbtImprimir->click();
    ASSERT_EQ(probe.reportsShown(), 1);
    const QString saved = fileText(text);
    EXPECT_EQ(saved.count(QStringLiteral("Liberação autorizada")), outsideTarget.size());
    // Both counts being 5 means that no plain release got past the filter; unfiltered, this one
    // would be 32.
    EXPECT_EQ(saved.count(QStringLiteral("Liberação")), outsideTarget.size());
}

// Needs no released month, because the query is never run and the print has to stop at a message.
TEST_F(HistoryOutput, NothingIsPrintedBeforeAQuery)
{
    logIn(QStringLiteral("SUP"));
    TfrmHistLiberacao &screen = openHistory(QStringLiteral("0100"), releasedMonth());
    // The action is empty because the probe is here to count. Should a report open after all, the
    // probe closes it and the test fails instead of hanging in the modal loop.
    HistoryReportProbe probe([](TfrmRelHistLiberacao &) {});
    dialogs().answerOk();
    screen.sbtImprimir->click();
    EXPECT_EQ(probe.reportsShown(), 0);
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().text,
              QStringLiteral("Consulte o histórico antes de imprimir."));
}

} // namespace
