/*
 * Runs the report engine through save, print and preview and reads back what it wrote as PDF, CSV
 * or plain text. A test loads rows, scripts the answer to the coming dialog, calls the engine, and
 * then examines the file and the record of dialogs shown. The answer must be scripted before the
 * engine call, and the record grows over a test until it is cleared, which the dialog counts
 * depend on. Small row sets serve to check exact lines, large ones to check page breaks, repeated
 * headings and page ranges.
 */
#include "ReportFixture.h"

#include "dialogs/DialogLayer.h"
#include "dialogs/ModalResult.h"
#include "dialogs/UnscriptedDialogError.h"
#include "errors/HostError.h"
#include "report/ReportEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStatusBar>

#include <functional>

namespace {

// Given out of order: the index puts them by branch, then service.
const QList<ReportRow> &sampleRows()
{
    // Ordered by the index these become Almoço and Ceia of branch 0001, then Almoço and Jantar of
    // branch 0002. Jantar is the one row that is not released, and tests that filter or count rely
    // on it.
    static const QList<ReportRow> rows = {
        {"0001", "0002", "Filial Dois", "00002", "Jantar", 10, 12.5, "N", "N", "*"},
        {"0001", "0001", "Filial Um", "00003", "Ceia", 8, 7, "S", "N", ""},
        {"0001", "0001", "Filial Um", "00001", "Almoço", 9, 8.75, "S", "S", ""},
        {"0001", "0002", "Filial Dois", "00001", "Almoço", 1234.5, 1000, "S", "N", ""},
    };
    return rows;
}

// Makes rows in branches of 50 services, already in index order. Row 49 is service 00050 of branch
// 0001 and row 50 is service 00001 of branch 0002. The name carries the running number from zero,
// so a test can tell from the text which row it has. A count of 180 gives four branches, the last
// with 30 services.
QList<ReportRow> manyRows(int count)
{
    QList<ReportRow> rows;
    for (int i = 0; i < count; ++i) {
        rows.append({"0001", QStringLiteral("%1").arg(i / 50 + 1, 4, 10, QLatin1Char('0')),
                     QStringLiteral("Filial %1").arg(i / 50 + 1),
                     QStringLiteral("%1").arg(i % 50 + 1, 5, 10, QLatin1Char('0')),
                     QStringLiteral("Serviço %1").arg(i), 10, 11, "S", "N", ""});
    }
    return rows;
}

// Where each needle first stands in the text; -1 for one that is missing.
QList<qsizetype> positions(const QString &text, const QStringList &needles)
{
    // Each search begins at the start of the text, so a needle that occurs more than once is
    // placed by its first occurrence.
    QList<qsizetype> result;
    for (const QString &needle : needles)
        result << text.indexOf(needle);
    return result;
}

// The lines of a text with their blanks squeezed, empty ones left out.
QStringList simplifiedLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines << line.simplified();
    }
    return lines;
}

// True when all the needles were found and each stands strictly after the one before; a single -1
// makes it false. Together with positions() it checks order in one expectation.
bool ascending(const QList<qsizetype> &values)
{
    for (int i = 0; i < values.size(); ++i) {
        if (values.at(i) < 0 || (i > 0 && values.at(i) <= values.at(i - 1)))
            return false;
    }
    return true;
}

class ReportOutputTest : public ReportFixture
{
protected:
    // Saves the rows as PDF through the save dialog and returns the text of the file.
    QString savedPdf(const QString &name = QStringLiteral("report.pdf"))
    {
        // Adds a save dialog to the record on every call, which tests that count dialogs
        // afterwards must allow for.
        dialogs().answerSaveFile(scratch(name));
        engine.saveAs(job());
        return pdfText(scratch(name));
    }

    ReportEngine engine;
};

TEST_F(ReportOutputTest, PdfHasGroupsRowsInIndexOrderAndThePageTexts)
{
    loadRows(sampleRows(), QStringLiteral("Liberação de cardápio"));
    const QString text = savedPdf();

    // Almoço occurs in both branches, but its first occurrence belongs to Filial Um, so the
    // expected order still holds.
    EXPECT_TRUE(ascending(positions(text,
                                    {"Liberação de cardápio", "Central: 0001 - Central 0001",
                                     "Filial: 0001 - Filial Um", "Almoço", "Ceia",
                                     "Filial: 0002 - Filial Dois", "Jantar", "Legenda"})))
        << text.toStdString();
    // The colon and the capital letter keep the central's total and the selection text out of this
    // count, as both write "central 0001".
    EXPECT_EQ(text.count(QStringLiteral("Central: 0001")), 1) << "one central, one heading";
    EXPECT_EQ(linesWith(text, QStringLiteral("Filial: 0002 - Filial Dois")).size(), 1);
    EXPECT_FALSE(linesWith(text, QStringLiteral("1.234,50")).isEmpty()) << "target, grouped";
    EXPECT_FALSE(linesWith(text, QStringLiteral("Página 1 de 1")).isEmpty());
    EXPECT_FALSE(linesWith(text, QStringLiteral("Operador: PLAN")).isEmpty());
    EXPECT_FALSE(linesWith(text, QStringLiteral("Impresso em 18/12/2026 às 09:05:07")).isEmpty());
    // The branch's second service line: its month, codes, marks and dates.
    const QStringList jantar = linesWith(text, QStringLiteral("Jantar"));
    ASSERT_EQ(jantar.size(), 1);
    // After the two numbers come restricted N, the mark *, zero cost N, the released cost, the
    // cost's reference date, the approval date and released N. The row was given as 10 and 12.5,
    // and the output writes two decimals with a comma.
    EXPECT_EQ(
        jantar.first(),
        QStringLiteral("03/2026 00002 Jantar 10,00 12,50 N * N 12,50 28/02/2026 15/02/2026 N"));

    ASSERT_EQ(dialogs().shown().size(), 1);
    const ShownDialog &save = dialogs().shown().first();
    EXPECT_EQ(save.kind, DialogKind::FileSave);
    EXPECT_EQ(save.extra.value("filter").toString(),
              QStringLiteral("Arquivo PDF (*.pdf);;Arquivo CSV (*.csv)"));
    EXPECT_EQ(save.extra.value("selectedFilter").toString(), QStringLiteral("Arquivo PDF (*.pdf)"));
    EXPECT_EQ(engine.lastSavedFile(), scratch("report.pdf"));
}

TEST_F(ReportOutputTest, OutputsTakeOnlyTheRowsTheFilterLetsThrough)
{
    loadRows(sampleRows());
    // Jantar is the only sample row with N, so one row of four is left.
    m_rows.setFilter(QStringLiteral("IDCARDLIBAGRE = 'N'"));
    m_rows.setFiltered(true);
    const QString text = savedPdf();
    EXPECT_FALSE(linesWith(text, QStringLiteral("Jantar")).isEmpty());
    EXPECT_TRUE(linesWith(text, QStringLiteral("Almoço")).isEmpty()) << text.toStdString();
    // A branch whose rows are all filtered out must not leave its heading behind either.
    EXPECT_TRUE(linesWith(text, QStringLiteral("Filial Um")).isEmpty());

    dialogs().answerSaveFile(scratch("filtered.txt"));
    engine.saveAsText(job());
    const QString lines = fileLines(scratch("filtered.txt")).join(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("Jantar")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Almoço")));
}

TEST_F(ReportOutputTest, PagesCarryTheirNumberTheHeadingsAndTheOperator)
{
    loadRows(manyRows(180));
    const QString text = savedPdf();
    // A form feed separates the pages in the extracted text; empty parts are skipped so that they
    // do not count as pages.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    const int count = int(pages.size());
    // With at least three pages the loop sees a first page, a last one and one between them.
    ASSERT_GT(count, 2);
    for (int page = 1; page <= count; ++page) {
        const QString &pageText = pages.at(page - 1);
        // Every page must already know the total, which is compared with the number of pages
        // really found in the file.
        EXPECT_TRUE(pageText.contains(QStringLiteral("Página %1 de %2").arg(page).arg(count)))
            << "page " << page;
        EXPECT_TRUE(pageText.contains(QStringLiteral("Operador: PLAN"))) << "page " << page;
        EXPECT_TRUE(pageText.contains(QStringLiteral("Relatório"))) << "page " << page;
        EXPECT_TRUE(pageText.contains(QStringLiteral("Aprovação"))) << "headings on " << page;
    }
    // Every row once, in order.
    QStringList names;
    for (int i = 0; i < 180; ++i)
        names << QStringLiteral("Serviço %1 ").arg(i);
    EXPECT_TRUE(ascending(positions(text + QLatin1Char(' '), names)));

    // The preview shows as many pages.
    dialogs().answerPreview();
    engine.preview(job());
    // The save dialog of savedPdf() is the first of the two, the preview the second.
    ASSERT_EQ(dialogs().shown().size(), 2);
    EXPECT_EQ(dialogs().shown().last().kind, DialogKind::Preview);
    EXPECT_EQ(dialogs().shown().last().extra.value("pageCount").toInt(), count);
}

TEST_F(ReportOutputTest, HeadingsNeverEndAPageAndLongTextsAreCut)
{
    // Thirty branches of only seven services put headings close together, so that page breaks fall
    // near them at different points.
    QList<ReportRow> rows;
    for (int branch = 1; branch <= 30; ++branch) {
        for (int service = 1; service <= 7; ++service) {
            rows.append({"0001", QStringLiteral("%1").arg(branch, 4, 10, QLatin1Char('0')),
                         QStringLiteral("Filial %1").arg(branch),
                         QStringLiteral("%1").arg(service, 5, 10, QLatin1Char('0')),
                         QStringLiteral("Serviço %1-%2").arg(branch).arg(service), 1, 1});
        }
    }
    // The first row, service 00001 of branch 0001, gets a name wider than its column.
    rows[0].serviceName = QStringLiteral("REFEIÇÃO COM UM NOME TÃO LONGO QUE NÃO CABE NUNCA");
    loadRows(rows);
    const QString text = savedPdf();
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GT(pages.size(), 2);
    for (int page = 0; page < pages.size(); ++page) {
        QStringList lines = pages.at(page).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Drops what follows the operator's line at the foot of the page, so that the line before
        // the last is the one just above the footer.
        while (!lines.isEmpty() && !lines.last().contains(QStringLiteral("Operador")))
            lines.removeLast();
        ASSERT_GE(lines.size(), 2) << "page " << page + 1;
        const QString lastLine = lines.at(lines.size() - 2).simplified();
        // Covers the headings of both group levels, the column headings and the title of the
        // legend: each needs something below it on the same page.
        for (const char *heading : {"Central:", "Filial:", "Mês", "Legenda"}) {
            EXPECT_FALSE(lastLine.startsWith(QString::fromUtf8(heading)))
                << "page " << page + 1 << " ends with " << lastLine.toStdString();
        }
    }
    // The needle is the start of the name, which survives the cut; the ellipsis must show that
    // something is missing.
    const QStringList cut = linesWith(text, QStringLiteral("REFEIÇÃO COM"));
    ASSERT_EQ(cut.size(), 1);
    EXPECT_TRUE(cut.first().contains(QStringLiteral("…"))) << cut.first().toStdString();
    EXPECT_FALSE(cut.first().contains(QStringLiteral("CABE NUNCA")));
    EXPECT_TRUE(cut.first().contains(QStringLiteral("1,00"))) << "the next column stands clear";

    // The text file cuts nothing.
    dialogs().answerSaveFile(scratch("long.txt"));
    engine.saveAsText(job());
    EXPECT_TRUE(fileLines(scratch("long.txt"))
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("QUE NÃO CABE NUNCA")));
}

TEST_F(ReportOutputTest, CsvHasAHeaderLineAndOneLinePerRow)
{
    QList<ReportRow> rows = sampleRows();
    // This row is Ceia of Filial Um, the second in index order. A separator and quotes in its name
    // force the field to be quoted.
    rows[1].serviceName = QStringLiteral("Ceia; \"leve\"");
    loadRows(rows);
    // The name is given without an extension; the chosen file type must supply .csv.
    dialogs().answerSaveFile(scratch("dados"), QStringLiteral("Arquivo CSV (*.csv)"));
    engine.saveAs(job());

    EXPECT_FALSE(QFileInfo::exists(scratch("dados")));
    const QStringList lines = fileLines(scratch("dados.csv"));
    // The header and the four sample rows.
    ASSERT_EQ(lines.size(), 5);
    // The byte order mark at the file's start is not seen here, because QString::fromUtf8 drops it
    // when fileLines() decodes the file. The header also names group fields and the cost type,
    // since a CSV file has no headings above its rows.
    EXPECT_EQ(lines.at(0),
              QStringLiteral("Central;Nome da central;Filial;Nome da filial;Mês;Serv.;"
                             "Serviço;Meta;Custo;Restr.;*;Zerado;Custo lib.;Ref. custo;"
                             "Aprovação;Liberado;Tipo de custo"));
    EXPECT_EQ(lines.at(1),
              QStringLiteral("0001;Central 0001;0001;Filial Um;03/2026;00001;Almoço;"
                             "9,00;8,75;S;;N;8,75;28/02/2026;15/02/2026;S;CUSTO MÉDIO"));
    // The field is enclosed in quotes and the quotes inside it are doubled, so the name ends with
    // three: two for its own last quote and one that closes the field.
    EXPECT_EQ(lines.at(2),
              QStringLiteral("0001;Central 0001;0001;Filial Um;03/2026;00003;"
                             "\"Ceia; \"\"leve\"\"\";8,00;7,00;N;;N;7,00;28/02/2026;"
                             "15/02/2026;S;CUSTO MÉDIO"));
    // Fields count from zero, so 6 to 8 are service, target and cost. Cutting at each semicolon
    // works for this line because none of its fields contains one. The PDF writes the same target
    // as 1.234,50.
    EXPECT_EQ(lines.at(3).section(QLatin1Char(';'), 6, 8), QStringLiteral("Almoço;1234,50;1000,00"))
        << "numbers without thousands separators";
    EXPECT_EQ(lines.at(4).section(QLatin1Char(';'), 6, 6), QStringLiteral("Jantar"));
}

// A cost with an item that has no cost for the cost type is lower than the menu's real cost;
// every output marks it, and the pages and the text say what the mark means.
TEST_F(ReportOutputTest, EveryOutputMarksACostWithAnItemWithoutCost)
{
    QList<ReportRow> rows = sampleRows();
    rows[1].zeroCost = 1; // Filial Um, Ceia
    loadRows(rows);
    const QString legend = QStringLiteral(
        "Zerado S: um item do cardápio não tem custo no tipo de custo escolhido e conta como "
        "zero; o custo está abaixo do real.");

    const QString pdf = savedPdf();
    // The * column is empty for this row, so after squeezing the S of Zerado follows directly on
    // the N of Restr.; in Jantar's line below, all three are filled.
    EXPECT_EQ(linesWith(pdf, QStringLiteral("Ceia")).value(0),
              QStringLiteral("03/2026 00003 Ceia 8,00 7,00 N S 7,00 28/02/2026 15/02/2026 S"));
    EXPECT_EQ(
        linesWith(pdf, QStringLiteral("Jantar")).value(0),
        QStringLiteral("03/2026 00002 Jantar 10,00 12,50 N * N 12,50 28/02/2026 15/02/2026 N"));
    EXPECT_TRUE(linesWith(pdf, QStringLiteral("Zerado")).value(0).contains("Restr. * Zerado"));
    // The search goes line by line, so only the first 60 characters are looked for; the page may
    // continue the sentence on another line.
    EXPECT_FALSE(linesWith(pdf, legend.left(60)).isEmpty()) << pdf.toStdString();

    dialogs().answerSaveFile(scratch("zero.txt"));
    engine.saveAsText(job());
    const QString text = fileLines(scratch("zero.txt")).join(QLatin1Char('\n'));
    EXPECT_EQ(linesWith(text, QStringLiteral("Ceia")).value(0),
              QStringLiteral("03/2026 00003 Ceia 8,00 7,00 N S 7,00 28/02/2026 15/02/2026 S"));
    EXPECT_TRUE(linesWith(text, QStringLiteral("Zerado")).value(0).contains("Restr. * Zerado"));
    EXPECT_TRUE(text.contains(legend)) << text.toStdString();

    dialogs().answerSaveFile(scratch("zero.csv"), QStringLiteral("Arquivo CSV (*.csv)"));
    engine.saveAs(job());
    const QStringList csv = fileLines(scratch("zero.csv"));
    ASSERT_EQ(csv.size(), 5);
    // Takes the column's position from the header, so the check does not depend on where the
    // column stands; a missing heading gives -1 and stops the test below.
    const int column = int(csv.at(0).split(QLatin1Char(';')).indexOf(QStringLiteral("Zerado")));
    ASSERT_GE(column, 0) << csv.at(0).toStdString();
    QStringList marks;
    // Pairs each service with its mark, skipping the header. Only the changed row may have S,
    // which also shows that the mark does not spread to its neighbours.
    for (const QString &line : csv.mid(1))
        marks << line.section(QLatin1Char(';'), 6, 6) + QLatin1Char('=')
                + line.section(QLatin1Char(';'), column, column);
    EXPECT_EQ(marks.join(QLatin1Char(' ')), QStringLiteral("Almoço=N Ceia=S Almoço=N Jantar=N"));
}

// Two prints of one month under two cost types differ in their costs: every page, and the text
// file, say what the rows were chosen by.
TEST_F(ReportOutputTest, EveryPageSaysWhatTheRowsWereChosenBy)
{
    loadRows(manyRows(180));
    ReportJob chosen = job();
    // Replaces the whole set of parameters, so all four that the definition uses have to be given
    // here.
    chosen.parameters = {
        {QStringLiteral("costType"), QStringLiteral("ÚLTIMO CUSTO")},
        {QStringLiteral("month"), QStringLiteral("03/2026")},
        {QStringLiteral("selection"),
         QStringLiteral("Central: 0001 - Central 0001   Filiais: 0001, 0002, 0003, 0004   "
                        "Serviços: todos")},
        {QStringLiteral("filter"), QStringLiteral("Liberado")},
    };
    // Written with single blanks, because the lines compared with these have their wider gaps
    // squeezed.
    const QStringList heading = {
        QStringLiteral("Tipo de custo: ÚLTIMO CUSTO Mês: 03/2026 Visualizar: Liberado"),
        QStringLiteral("Central: 0001 - Central 0001 Filiais: 0001, 0002, 0003, 0004 Serviços: "
                       "todos")};

    dialogs().answerSaveFile(scratch("chosen.pdf"));
    engine.saveAs(chosen);
    // Printing takes another dialog than saving but must put the same lines on its pages.
    dialogs().answerPrintToFile(scratch("printed.pdf"));
    engine.print(chosen);
    for (const char *file : {"chosen.pdf", "printed.pdf"}) {
        SCOPED_TRACE(file);
        const QStringList pages =
            pdfText(scratch(file)).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        ASSERT_GT(pages.size(), 2);
        for (int page = 0; page < pages.size(); ++page) {
            // Looks for a whole line equal to the expected one, so extra or missing text in the
            // heading fails too.
            for (const QString &line : heading)
                EXPECT_TRUE(simplifiedLines(pages.at(page)).contains(line))
                    << "page " << page + 1 << " lacks " << line.toStdString();
        }
    }

    dialogs().answerSaveFile(scratch("chosen.txt"));
    engine.saveAsText(chosen);
    const QStringList lines =
        simplifiedLines(fileLines(scratch("chosen.txt")).join(QLatin1Char('\n')));
    // The text file has no pages to repeat the heading on, so each line stands there exactly once.
    for (const QString &line : heading)
        EXPECT_EQ(lines.count(line), 1) << line.toStdString();

    // A screen that does not say what the definition names outputs nothing, and says why.
    ReportJob silent = job();
    // Takes away a single value that the definition names; the other three stay, and the message
    // must name the one that is gone.
    silent.parameters.remove(QStringLiteral("filter"));
    dialogs().clear();
    // Answers the error dialog. No preview is scripted, so one that opened would fail the test.
    dialogs().answerOk();
    EXPECT_THROW(engine.preview(silent), EHostError);
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().text,
              QStringLiteral("A definição de relatório '%1' usa o valor 'filter', que a tela não "
                             "informa.")
                  .arg(QDir(chosen.reportsDir).filePath(QStringLiteral("CDP31401.json"))));
}

// A selection of many branches and services does not run off the page: the heading goes on in
// further lines.
TEST_F(ReportOutputTest, ALongSelectionWrapsInTheHeading)
{
    loadRows(sampleRows());
    QStringList services;
    for (int i = 1; i <= 60; ++i)
        services << QStringLiteral("0001 (%1)").arg(i, 5, 10, QLatin1Char('0'));
    ReportJob chosen = job();
    // Inserting under an existing key replaces the short selection text that came with the job.
    chosen.parameters.insert(QStringLiteral("selection"),
                             QStringLiteral("Serviços: ") + services.join(QStringLiteral(", ")));
    dialogs().answerSaveFile(scratch("long.pdf"));
    engine.saveAs(chosen);
    const QString text = pdfText(scratch("long.pdf"));
    // The first, the thirty-first and the last entry stand for the beginning, middle and end of
    // the wrapped text. Each must be found in one piece.
    for (const QString &service : {services.first(), services.at(30), services.last()})
        EXPECT_TRUE(text.contains(service)) << service.toStdString() << " in\n"
                                            << text.toStdString();
    // The rows start below the heading, however many lines it took.
    EXPECT_TRUE(ascending(positions(text, {services.last(), "Central: 0001 - Central 0001"})));
}

// A page that starts within a group says which: the central's and the branch's headings again,
// marked as continued, and the column headings before the lines.
TEST_F(ReportOutputTest, APageThatContinuesAGroupRepeatsItsHeadings)
{
    loadRows(manyRows(180)); // branches of 50 services, longer than a page
    const QString text = savedPdf();
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GT(pages.size(), 3);
    const QRegularExpression service(QStringLiteral("Serviço (\\d+) "));
    // The number of the last row seen on the pages so far, carried from page to page; -1 means
    // none yet.
    int lastService = -1;
    for (int page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE(page + 1);
        const QStringList lines = simplifiedLines(pages.at(page));
        // After the header's lines: the first line of the body.
        const int body = int(lines.indexOf(QRegularExpression(QStringLiteral("^Seleção: .*")))) + 1;
        // indexOf() gives -1 when the selection line is missing, which the added one turns into 0,
        // so this also catches a page without its header.
        ASSERT_GT(body, 0);
        ASSERT_GT(lines.size(), body + 2);
        // The first page opens its groups plainly. On later pages the remainder tells whether a
        // branch was left open: after row 37 branch 1 goes on, while after row 49, the last of its
        // 50, a new branch begins and no continued headings are expected.
        if (page == 0) {
            EXPECT_EQ(lines.at(body), QStringLiteral("Central: 0001 - Central 0001"));
        } else if (lastService % 50 != 49) {
            // The last page ended within a branch.
            const int branch = lastService / 50 + 1;
            EXPECT_EQ(lines.at(body), QStringLiteral("Central: 0001 - Central 0001 (continuação)"));
            EXPECT_EQ(lines.at(body + 1),
                      QStringLiteral("Filial: %1 - Filial %2 (continuação)")
                          .arg(branch, 4, 10, QLatin1Char('0'))
                          .arg(branch));
            EXPECT_TRUE(lines.at(body + 2).startsWith(QStringLiteral("Mês Serv. Serviço")))
                << lines.at(body + 2).toStdString();
            // Below the two group headings and the column headings comes the first row, which must
            // be the one right after the last row of the page before.
            const auto first = service.match(lines.at(body + 3));
            ASSERT_TRUE(first.hasMatch()) << lines.at(body + 3).toStdString();
            EXPECT_EQ(first.captured(1).toInt(), lastService + 1);
        }
        // Goes through all rows of the page and keeps the number of the last for the next turn.
        for (auto it = service.globalMatch(pages.at(page)); it.hasNext();)
            lastService = it.next().captured(1).toInt();
        // No heading is left at the foot of a page, continued or not.
        EXPECT_FALSE(lines.at(lines.size() - 2).contains(QStringLiteral("(continuação)")));
    }
    // The 180 rows are numbered from zero, so the last page must end with 179.
    EXPECT_EQ(lastService, 179);
}

// Each branch, each central and the report end with their counts of menus released and not.
TEST_F(ReportOutputTest, GroupsAndTheReportEndWithTheirCounts)
{
    QList<ReportRow> rows = sampleRows();
    // A second central with one branch and one row that is not released, so that a total on the
    // central level has to start again from zero.
    rows.append({"0002", "0005", "Filial Cinco", "00001", "Ceia", 5, 9, "N", "N", "*"});
    loadRows(rows);
    // Branch 0002 has Almoço released and Jantar not, hence 1 and 1. Central 0001 adds its
    // branches, 2 + 1 released and 0 + 1 not, and the report adds both centrals to 3 and 2.
    const QStringList totals = {
        QStringLiteral("Total da filial 0001 - Filial Um (liberados: 2; não liberados: 0)"),
        QStringLiteral("Total da filial 0002 - Filial Dois (liberados: 1; não liberados: 1)"),
        QStringLiteral("Total da central 0001 - Central 0001 (liberados: 3; não liberados: 1)"),
        QStringLiteral("Total da filial 0005 - Filial Cinco (liberados: 0; não liberados: 1)"),
        QStringLiteral("Total da central 0002 - Central 0002 (liberados: 0; não liberados: 1)"),
        QStringLiteral("Total do relatório (liberados: 3; não liberados: 2)"),
    };
    // Each total right after its group's last line, before the next group and the legend.
    const QStringList order = {QStringLiteral("Ceia"),
                               totals.at(0),
                               QStringLiteral("Filial: 0002 - Filial Dois"),
                               QStringLiteral("Jantar"),
                               totals.at(1),
                               totals.at(2),
                               QStringLiteral("Central: 0002 - Central 0002"),
                               QStringLiteral("Filial: 0005 - Filial Cinco"),
                               totals.at(3),
                               totals.at(4),
                               totals.at(5),
                               QStringLiteral("Legenda")};

    dialogs().answerSaveFile(scratch("totals.txt"));
    engine.saveAsText(job());
    const QStringList lines = fileLines(scratch("totals.txt"));
    const QString text = simplifiedLines(lines.join(QLatin1Char('\n'))).join(QLatin1Char('\n'));
    // Inner groups close before outer ones: the total of the last branch comes before that of its
    // central, and the report's total after both.
    EXPECT_TRUE(ascending(positions(text, order))) << lines.join(QLatin1Char('\n')).toStdString();
    for (const QString &total : totals)
        EXPECT_EQ(text.count(total), 1) << total.toStdString();
    // Uses the lines as written, because squeezing the blanks would remove the indentation being
    // checked.
    EXPECT_TRUE(lines.contains(QStringLiteral("  ") + totals.at(0))) << "indented as the branch";

    const QString pdf = savedPdf();
    const QString pdfLines = simplifiedLines(pdf).join(QLatin1Char('\n'));
    EXPECT_TRUE(ascending(positions(pdfLines, order))) << pdf.toStdString();
    for (const QString &total : totals)
        EXPECT_EQ(pdfLines.count(total), 1) << total.toStdString();

    // An empty report still says it has nothing.
    loadRows({});
    EXPECT_FALSE(linesWith(savedPdf(QStringLiteral("empty.pdf")),
                           QStringLiteral("Total do relatório (liberados: 0; não liberados: 0)"))
                     .isEmpty());
}

// Where the save dialog starts: the folder last saved to (by any report window), else the user's
// documents folder, else the home folder; never a folder that is not there, which the dialog
// would replace with the program's working folder.
TEST_F(ReportOutputTest, TheSaveDialogStartsInTheLastFolderElseDocumentsElseHome)
{
    loadRows(sampleRows());
    // Kept to be put back at the end; the environment belongs to the whole process, so later tests
    // would otherwise start with folders that are gone.
    const QByteArray home = qgetenv("HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    // A scope guard also runs when a failed assertion or an exception leaves the test early.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", home);
        // A null value means the variable was not set at all, which is restored by unsetting it;
        // setting it to an empty text would be a different state.
        if (config.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", config);
    });
    const QString user = scratch("user");
    QDir().mkpath(user + QStringLiteral("/Documents"));
    // Home and the settings folder now lie in the scratch folder, so the test neither reads nor
    // changes those of the user who runs it.
    qputenv("HOME", user.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (user + QStringLiteral("/.config")).toLocal8Bit());

    // Opens a save dialog, cancels it and returns the folder it proposed. Because it cancels,
    // asking does not itself save anything there.
    auto proposed = [&](ReportEngine &engine, bool text) {
        dialogs().clear();
        dialogs().answerCancel();
        if (text)
            engine.saveAsText(job());
        else
            engine.saveAs(job());
        return QFileInfo(dialogs().shown().value(0).text).absolutePath();
    };
    const QString folder = scratch("kept");
    QDir().mkpath(folder);
    {
        // This engine is gone at the end of the block, so the folder has to be remembered
        // somewhere outside the engine object.
        ReportEngine first;
        dialogs().answerSaveFile(folder + QStringLiteral("/first.pdf"));
        first.saveAs(job());
    }
    // Another report window, later: the same folder, for either kind of file.
    ReportEngine later;
    EXPECT_EQ(proposed(later, false), folder);
    // The folder was last used for a PDF file, yet the text file's dialog must start there as
    // well.
    EXPECT_EQ(proposed(later, true), folder);

    // Takes the possible folders away one by one: without the kept one Documents is proposed, and
    // without Documents the home folder.
    QDir(folder).removeRecursively();
    EXPECT_EQ(proposed(later, false), user + QStringLiteral("/Documents"));
    QDir(user + QStringLiteral("/Documents")).removeRecursively();
    EXPECT_EQ(proposed(later, true), user);
}

// After a save the main window's status bar says where the file went; the CSV file opens right
// in a spreadsheet, which needs the UTF-8 byte order mark to read "Aprovação".
TEST_F(ReportOutputTest, AfterASaveTheStatusBarSaysWhereAndTheCsvHasAByteOrderMark)
{
    QMdiArea *area = mdiArea();
    auto *shell = qobject_cast<QMainWindow *>(area->window());
    // The status bar is reached through this window, so the test cannot go on without it.
    ASSERT_NE(shell, nullptr);
    loadRows(sampleRows());
    struct Case
    {
        // The file to save, the file type chosen, whether it goes through the text output, and the
        // bytes the file must begin with.
        const char *file;
        const char *filter;
        bool text;
        QByteArray start;
    };
    // The literal is split after \xBF because a hexadecimal escape takes all hex digits that
    // follow, and the C of "Central" is one. "Relat" is the part of the title before its first
    // letter outside ASCII.
    const Case cases[] = {
        {"saved.csv", "Arquivo CSV (*.csv)", false,
         QByteArray("\xEF\xBB\xBF"
                    "Central;")},
        {"saved.pdf", "Arquivo PDF (*.pdf)", false, QByteArray("%PDF")},
        {"saved.txt", "Arquivo texto (*.txt)", true, QByteArray("Relat")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        dialogs().answerSaveFile(scratch(c.file), QString::fromLatin1(c.filter));
        if (c.text)
            engine.saveAsText(job());
        else
            engine.saveAs(job());
        EXPECT_EQ(shell->statusBar()->currentMessage(),
                  QStringLiteral("Relatório salvo em %1").arg(scratch(c.file)));
        QFile file(scratch(c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Reads raw bytes, only as many as are expected, since decoding to text would hide the
        // byte order mark.
        EXPECT_EQ(file.read(c.start.size()), c.start);
    }
    // A save that is cancelled or fails says nothing of a file.
    shell->statusBar()->clearMessage();
    dialogs().answerCancel();
    engine.saveAs(job());
    // Needs two answers, one for the save dialog and one for the error shown when the file cannot
    // be created.
    dialogs().answerSaveFile(scratch("no-such-folder/x.pdf"));
    dialogs().answerOk();
    EXPECT_THROW(engine.saveAs(job()), EHostError);
    EXPECT_TRUE(shell->statusBar()->currentMessage().isEmpty());
}

TEST_F(ReportOutputTest, TextFileHasAlignedColumnsUnderTheGroupHeadings)
{
    loadRows(sampleRows(), QStringLiteral("Liberação de cardápio"));
    dialogs().answerSaveFile(scratch("report.txt"));
    engine.saveAsText(job());
    EXPECT_EQ(dialogs().shown().first().extra.value("filter").toString(),
              QStringLiteral("Arquivo texto (*.txt)"));

    const QStringList lines = fileLines(scratch("report.txt"));
    // Guards the fixed positions read below.
    ASSERT_GT(lines.size(), 10);
    // The header's lines come in a fixed order from the top, with three blanks between the parts
    // of a line; these are compared unsqueezed.
    EXPECT_EQ(lines.at(0), QStringLiteral("Liberação de cardápio"));
    EXPECT_EQ(lines.at(1),
              QStringLiteral("Relatório CDP31401   Impresso em 18/12/2026 às 09:05:07"));
    EXPECT_EQ(lines.at(2),
              QStringLiteral("Tipo de custo: CUSTO MÉDIO   Mês: 03/2026   "
                             "Visualizar: Liberado e não liberado"));
    EXPECT_EQ(lines.at(3),
              QStringLiteral("Seleção: central 0001, filiais 0001 e 0002, todos os serviços"));
    EXPECT_EQ(lines.at(4), QStringLiteral("Operador: PLAN")) << "no page number in a text file";
    EXPECT_TRUE(lines.contains(QStringLiteral("Central: 0001 - Central 0001")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  Filial: 0001 - Filial Um")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  Filial: 0002 - Filial Dois")));

    // Every line of a branch's table is as long as its headings and the right-aligned cost ends
    // where its heading ends.
    const int heading = int(lines.indexOf(QRegularExpression(QStringLiteral("^    Mês.*"))));
    ASSERT_GE(heading, 0);
    // The position just after the heading "Custo": five letters from where it starts. The blank in
    // the needle is not counted.
    const qsizetype costEnd = lines.at(heading).indexOf(QStringLiteral("Custo ")) + 5;
    // Skips the line below the headings and checks the two rows of branch 0001, Almoço and then
    // Ceia.
    for (int i = heading + 2; i < heading + 4; ++i) {
        const QString &line = lines.at(i);
        EXPECT_TRUE(line.startsWith(QStringLiteral("    03/2026"))) << line.toStdString();
        // The last four characters up to the heading's end must be the whole cost, which holds
        // only if the column is aligned to the right.
        EXPECT_EQ(line.mid(costEnd - 4, 4), QString::fromUtf8(i == heading + 2 ? "8,75" : "7,00"))
            << line.toStdString();
    }
    EXPECT_TRUE(lines.at(heading + 2).contains(QStringLiteral("Almoço")));
    EXPECT_TRUE(lines.at(heading + 3).contains(QStringLiteral("Ceia")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Legenda")));
}

TEST_F(ReportOutputTest, PrintGoesThroughThePrintDialogToThePrinter)
{
    loadRows(sampleRows());
    dialogs().answerPrintToFile(scratch("printed.pdf"));
    engine.print(job());
    // Printing shows the print dialog and nothing else before or after it.
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().kind, DialogKind::Print);
    const QString text = pdfText(scratch("printed.pdf"));
    EXPECT_TRUE(ascending(
        positions(text, {"Filial Um", "Almoço", "Ceia", "Filial Dois", "Jantar", "Página 1 de 1"})))
        << text.toStdString();

    // A cancelled print dialog prints nothing.
    DialogAnswer cancel;
    cancel.result = mrCancel;
    dialogs().expect(DialogKind::Print, cancel);
    engine.print(job());
    // The record is not cleared between the two prints, so the cancelled one makes it two; an
    // error dialog would have added a third.
    EXPECT_EQ(dialogs().shown().size(), 2);
}

TEST_F(ReportOutputTest, PrintKeepsToThePagesChosen)
{
    loadRows(manyRows(180));
    DialogAnswer range;
    range.result = mrOk;
    // Names a PDF file as the printer's output and limits the print to pages 2 and 3.
    range.extra = {{"outputFileName", scratch("range.pdf")}, {"fromPage", 2}, {"toPage", 3}};
    dialogs().expect(DialogKind::Print, range);
    engine.print(job());
    const QStringList pages =
        pdfText(scratch("range.pdf")).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2);
    // The line ends with the total, so the last word of "Página 2 de N" is N. If the line is
    // missing the text is empty and converts to 0, which fails the check below.
    const QString total = linesWith(pages.at(0), QStringLiteral("Página 2 de"))
                              .value(0)
                              .section(QLatin1Char(' '), -1);
    // The number must be that of the whole report, not the two pages printed; more than 3 also
    // means that there are pages after the range.
    EXPECT_GT(total.toInt(), 3);
    EXPECT_FALSE(linesWith(pages.at(1), QStringLiteral("Página 3 de %1").arg(total)).isEmpty());

    // The same pages as in the whole report: the rows before the range are laid out, not lost.
    DialogAnswer all;
    all.result = mrOk;
    // No page numbers are given this time, so the whole report is printed for comparison.
    all.extra = {{"outputFileName", scratch("all.pdf")}};
    dialogs().expect(DialogKind::Print, all);
    engine.print(job());
    const QStringList allPages =
        pdfText(scratch("all.pdf")).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(QString::number(allPages.size()), total);
    // The first page of the range is page 2, which has index 1 in the full print.
    EXPECT_EQ(simplifiedLines(pages.at(0)), simplifiedLines(allPages.at(1)));
    EXPECT_EQ(simplifiedLines(pages.at(1)), simplifiedLines(allPages.at(2)));
}

TEST_F(ReportOutputTest, PreviewCanPrintFromItsWindow)
{
    loadRows(sampleRows());
    // The file name given here is where the preview's own print command writes.
    dialogs().answerPreview(scratch("from-preview.pdf"));
    engine.preview(job());
    const ShownDialog &preview = dialogs().shown().first();
    EXPECT_EQ(preview.extra.value("pageCount").toInt(), 1);
    // Shows that printing took place from within the preview, where no separate print dialog was
    // scripted.
    EXPECT_EQ(preview.extra.value("printedPages").toInt(), 1);
    EXPECT_FALSE(
        linesWith(pdfText(scratch("from-preview.pdf")), QStringLiteral("Jantar")).isEmpty());
}

TEST_F(ReportOutputTest, AnEmptyDatasetGivesOnePageWithTheHeadings)
{
    loadRows({});
    const QString text = savedPdf();
    // No rows still make one page, and its footer counts it as 1 of 1.
    EXPECT_FALSE(linesWith(text, QStringLiteral("Página 1 de 1")).isEmpty());
    EXPECT_FALSE(linesWith(text, QStringLiteral("Aprovação")).isEmpty());
    // The title comes from the screen's list when no row names it.
    EXPECT_FALSE(linesWith(text, QStringLiteral("Título da lista")).isEmpty());
}

TEST_F(ReportOutputTest, AFileThatCannotBeWrittenIsNamedAndNothingIsLeft)
{
    loadRows(sampleRows());
    // The folder does not exist, so the file cannot be created there whatever the user's rights
    // are.
    const QString blocked = scratch("no-such-folder/report.pdf");
    struct Case
    {
        const char *name;
        std::function<void()> run;
    };
    const QList<Case> cases = {
        {"pdf",
         [&] {
             engine.saveAs(job());
         }},
        {"text",
         [&] {
             engine.saveAsText(job());
         }},
    };
    for (const Case &c : cases) {
        // Each case starts with an empty record, so the count of two below means its own save
        // dialog and its own error.
        dialogs().clear();
        dialogs().answerSaveFile(blocked);
        DialogAnswer ok;
        ok.result = mrOk;
        dialogs().expect(DialogKind::Error, ok);
        EXPECT_THROW(c.run(), EHostError) << c.name;
        ASSERT_EQ(dialogs().shown().size(), 2) << c.name;
        const QString message = dialogs().shown().last().text;
        // Only the beginning is compared, as what follows the colon is the reason for the failure
        // and can differ between systems.
        EXPECT_TRUE(message.startsWith(
            QStringLiteral("Não foi possível gravar o arquivo '%1': ").arg(blocked)))
            << message.toStdString();
    }
    // The engine must not create the missing folder in an attempt to save.
    EXPECT_FALSE(QFileInfo::exists(scratch("no-such-folder")));

    // A printer that cannot print says where it was to print.
    dialogs().clear();
    // The print dialog accepts the path; the failure comes later, when printing begins, and so has
    // a message of its own.
    dialogs().answerPrintToFile(blocked);
    DialogAnswer ok;
    ok.result = mrOk;
    dialogs().expect(DialogKind::Error, ok);
    EXPECT_THROW(engine.print(job()), EHostError);
    ASSERT_EQ(dialogs().shown().size(), 2);
    EXPECT_EQ(dialogs().shown().last().text,
              QStringLiteral("Não foi possível imprimir o relatório em '%1'.").arg(blocked));

    // The next output works as before.
    dialogs().clear();
    // The same engine must still work after three failures, so none of them may leave it in a
    // broken state.
    EXPECT_FALSE(savedPdf(QStringLiteral("after.pdf")).isEmpty());
}

} // namespace

namespace {

TEST_F(ReportOutputTest, AScriptedPrintOrPreviewThatWouldReachAPrinterFailsTheTest)
{
    loadRows(sampleRows());
    // A driver of this test's own, whose failures are read here instead of failing the test.
    ScriptedDialogDriver strict;
    // Collects the messages over the whole test, so the expected size grows by one with each of
    // the three failures.
    QStringList failures;
    strict.setFailureHandler([&failures](const QString &message) { failures << message; });

    strict.answerOk(); // accepted, but names no file to print to
    EXPECT_THROW(engine.print(job()), UnscriptedDialogError);
    // Stops the test if the message is missing, since first() below needs one.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().startsWith(QStringLiteral("Print ")));
    EXPECT_TRUE(failures.first().contains(QStringLiteral("without a PDF file")));

    // A file type the save dialog does not offer.
    strict.answerSaveFile(scratch("x.ods"), QStringLiteral("Planilha (*.ods)"));
    EXPECT_THROW(engine.saveAs(job()), UnscriptedDialogError);
    ASSERT_EQ(failures.size(), 2);
    EXPECT_TRUE(failures.last().contains(QStringLiteral("the script chooses Planilha (*.ods)")))
        << failures.last().toStdString();
    EXPECT_FALSE(QFileInfo::exists(scratch("x.ods")));

    // And a preview nobody scripted fails at once.
    EXPECT_THROW(engine.preview(job()), UnscriptedDialogError);
    ASSERT_EQ(failures.size(), 3);
    EXPECT_TRUE(failures.last().startsWith(QStringLiteral("Unscripted dialog: Preview")));
}

} // namespace
