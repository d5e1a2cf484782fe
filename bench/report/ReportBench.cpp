// The report engine's PDF and text outputs of the report rows, against the floor of each: a bare
// QPdfWriter loop drawing the same rows' text lines page by page, and the same lines written
// with QTextStream. Measured and floor runs alternate, so that both see the same machine; the
// figures are the ratios of each pair (target: at most 2x) and the time per row from 1,000 to
// 10,000 rows (target: linear).
//
// Usage: bench_report [runs] (default 7 per size for PDF, three times as many for text).
// REPORTS_DIR names the definitions' folder (default: the one the build puts beside the program).

#include "context/HostSettings.h"
#include "data/TClientDataSetSource.h"
#include "dialogs/ScriptedDialogDriver.h"
#include "report/ReportEngine.h"

#include "core/ClientDataSet.h"
#include "core/FormatDateTime.h"
#include "core/OleDate.h"
#include "layouts/RowLayouts.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Rows as the service sends them for a central: 50 services per branch, names, costs and
// marks varying per row.
void fillRows(TClientDataSet &rows, int count)
{
    // The packet is built whole and handed over in one setData call at the end, so each call
    // replaces the earlier rows and the dataset holds exactly count of them.
    DataPacket packet;
    for (const FieldLayout &field : servicoLayout())
        packet.addField(field.name, field.type, field.size);
    packet.reserveRows(count);
    // The name is looked up again for every cell. That cost stays out of the figures, because main
    // fills the rows before it starts a comparison.
    auto column = [&packet](const char *name) {
        return packet.fieldIndex(QLatin1String(name));
    };
    for (int i = 0; i < count; ++i) {
        const int r = packet.appendEmptyRow();
        // Integer division groups the rows by 50: rows 0 to 49 get branch 1 and row 50 starts
        // branch 2. At 10,000 rows the last branch is 200, which still fits the four-digit code.
        const int branch = i / 50 + 1;
        // The remainder runs from 0 to 499, so the cost lies between 8.00 and 12.99. Row 1 gives
        // 8.37 and row 10 gives 370, hence 11.70.
        const double cost = 8 + (i * 37 % 500) / 100.0;
        packet.setValue(r, column("IDRELATORIO"), QStringLiteral("Liberação de cardápio"));
        // The mark follows the cost against the same 10 that META holds: row 5 costs 9.85 and gets
        // none, row 6 costs 10.22 and gets the asterisk.
        packet.setValue(r, column("IDASTERISCO"), cost > 10 ? QStringLiteral("*") : QString());
        packet.setValue(r, column("CDCENTRAL"), QStringLiteral("0001"));
        packet.setValue(r, column("NMCENTRAL"), QStringLiteral("Central Metropolitana"));
        packet.setValue(r, column("CDFILIAL"),
                        QStringLiteral("%1").arg(branch, 4, 10, QLatin1Char('0')));
        packet.setValue(r, column("NMFILIAL"),
                        QStringLiteral("Filial %1 - Unidade de produção").arg(branch));
        packet.setValue(r, column("DTMES"), QDate(2026, 3, 1));
        // The service code starts again in each branch: row 49 gets 00050 and row 50 gets 00001.
        packet.setValue(r, column("CDSERVFILI"),
                        QStringLiteral("%1").arg(i % 50 + 1, 5, 10, QLatin1Char('0')));
        packet.setValue(r, column("NMSERVICO"),
                        QStringLiteral("Serviço %1 - refeição do turno").arg(i));
        packet.setValue(r, column("META"), 10.0);
        packet.setValue(r, column("CUSTO"), cost);
        packet.setValue(r, column("IDRESTRICAO"),
                        i % 7 == 0 ? QStringLiteral("S") : QStringLiteral("N"));
        packet.setValue(r, column("DTMESSTRING"), QStringLiteral("03/2026"));
        packet.setValue(r, column("IDCARDLIBAGRE"),
                        i % 3 == 0 ? QStringLiteral("N") : QStringLiteral("S"));
        packet.setValue(r, column("DTREFECUSTMES"), QDate(2026, 2, 28));
        packet.setValue(r, column("DTAPROCARDFILI"), QDate(2026, 2, 15));
        packet.setValue(r, column("IDZERADO"), 0);
        packet.setValue(r, column("VRCUSTOLIB"), cost);
    }
    rows.setData(packet);
}

QString money(double value)
{
    // QString::number writes a point whatever the locale, so one replacement gives the decimal
    // comma: 8.37 becomes "8,37". No thousands separator is added.
    return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// The lines a hand-written report would write: a heading per branch, one line per row, the
// same fields, each formatted directly.
void forEachLine(TClientDataSet &rows, const std::function<void(const QString &, bool)> &writeLine)
{
    // The fields are resolved once, before the loop, so no name is searched per row. FieldByName
    // throws when the dataset lacks one of them.
    const auto field = [&rows](const char *name) {
        return rows.FieldByName(QLatin1String(name));
    };
    const TField *central = field("CDCENTRAL");
    const TField *centralName = field("NMCENTRAL");
    const TField *branch = field("CDFILIAL");
    const TField *branchName = field("NMFILIAL");
    const TField *month = field("DTMESSTRING");
    const TField *service = field("CDSERVFILI");
    const TField *serviceName = field("NMSERVICO");
    const TField *target = field("META");
    const TField *cost = field("CUSTO");
    const TField *restriction = field("IDRESTRICAO");
    const TField *asterisk = field("IDASTERISCO");
    const TField *releaseCost = field("VRCUSTOLIB");
    const TField *costDate = field("DTREFECUSTMES");
    const TField *approval = field("DTAPROCARDFILI");
    const TField *released = field("IDCARDLIBAGRE");
    const QString dateFormat = QStringLiteral("dd/mm/yyyy");
    QString lastBranch;
    // valueAt reads by visible row and leaves the dataset's current record alone, so this walk
    // emits no scroll signals.
    for (int row = 0; row < rows.RecordCount(); ++row) {
        const QString branchCode = rows.valueAt(row, branch).toString();
        // The central is written once, from the first row; with no rows nothing is written at all.
        if (row == 0)
            writeLine(QStringLiteral("Central: %1 - %2")
                          .arg(rows.valueAt(row, central).toString(),
                               rows.valueAt(row, centralName).toString()),
                      true);
        // A heading comes out whenever the code differs from the row before, so the rows must
        // arrive grouped by branch. A branch split in two places would get two headings.
        if (branchCode != lastBranch) {
            writeLine(QStringLiteral("Filial: %1 - %2")
                          .arg(branchCode, rows.valueAt(row, branchName).toString()),
                      true);
            lastBranch = branchCode;
        }
        // A null text cell gives an empty string and just leaves its separating spaces. Dates are
        // stored as OLE numbers, so they go through fromOleDate before they are formatted.
        const QString line = rows.valueAt(row, month).toString() + QLatin1Char(' ')
            + rows.valueAt(row, service).toString() + QLatin1Char(' ')
            + rows.valueAt(row, serviceName).toString() + QLatin1Char(' ')
            + money(rows.valueAt(row, target).toDouble()) + QLatin1Char(' ')
            + money(rows.valueAt(row, cost).toDouble()) + QLatin1Char(' ')
            + rows.valueAt(row, restriction).toString() + QLatin1Char(' ')
            + rows.valueAt(row, asterisk).toString() + QLatin1Char(' ')
            + money(rows.valueAt(row, releaseCost).toDouble()) + QLatin1Char(' ')
            + FormatDateTime(dateFormat, fromOleDate(rows.valueAt(row, costDate).toDouble()))
            + QLatin1Char(' ')
            + FormatDateTime(dateFormat, fromOleDate(rows.valueAt(row, approval).toDouble()))
            + QLatin1Char(' ') + rows.valueAt(row, released).toString();
        writeLine(line, false);
    }
}

// Both floors write through QSaveFile, as the engine does: a saved file is whole or not there, and
// the sync that this costs (a few milliseconds per file on a disk) falls on both sides.
void barePdf(TClientDataSet &rows, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QPdfWriter writer(&file);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(8);
    QFont bold = font;
    bold.setBold(true);
    // The metrics are taken against the writer, so the line height comes out in the same device
    // units as the page height and the drawing positions.
    const QFontMetricsF metrics(font, &writer);
    const double lineHeight = metrics.lineSpacing() * 1.15;
    // Two line heights are kept free at the foot of the page for the page number.
    const double bottom = writer.height() - 2 * lineHeight;
    // y is a text baseline, not the top of a line, because drawText with a point places the
    // baseline there.
    double y = 3 * lineHeight;
    int page = 1;
    painter.setFont(font);
    forEachLine(rows, [&](const QString &line, bool heading) {
        // The test comes before drawing. With a page height of 3000 and a line height of 100,
        // bottom is 2800: baselines run from 300 to 2700, and a line due at 2800 opens a new page.
        if (y + lineHeight > bottom) {
            // The footer must be drawn before newPage, while the painter is still on the page it
            // belongs to. The number is used first and raised afterwards.
            painter.drawText(QPointF(0, writer.height() - lineHeight / 2),
                             QStringLiteral("Página %1").arg(page++));
            writer.newPage();
            y = 3 * lineHeight;
        }
        if (heading)
            painter.setFont(bold);
        painter.drawText(QPointF(0, y), line);
        if (heading)
            painter.setFont(font);
        y += lineHeight;
    });
    // The loop writes a footer only when a page overflows, so the last page gets its own here.
    // Without rows this is the one thing on the single page.
    painter.drawText(QPointF(0, writer.height() - lineHeight / 2),
                     QStringLiteral("Página %1").arg(page));
    // Ending the painter completes the PDF document in the device, so it has to come before commit
    // puts the file under its final name.
    painter.end();
    file.commit();
}

void bareText(TClientDataSet &rows, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    forEachLine(rows, [&](const QString &line, bool) { out << line << '\n'; });
    // The stream keeps text in its own buffer; without this flush the tail of the text would not
    // be in the file when it is committed.
    out.flush();
    file.commit();
}

double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The three ratios come from the single pairs, so medianRatio need not equal measured divided by
// floor, which are medians taken separately.
struct Figures
{
    double measured = 0; // median ms
    double floor = 0;
    double minRatio = 0;
    double medianRatio = 0;
    double maxRatio = 0;
};

// The list is taken by value because it is sorted here, and it must hold at least one value. An
// odd count gives the middle one, 3, 1, 2 giving 2; an even count the mean of the middle two, 4,
// 1, 3, 2 giving 2.5.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

// Times the two jobs in pairs and sums the pairs up. runs must be at least 1, since the medians
// and the extremes need a value; main makes sure of that.
Figures compare(int runs, const std::function<void()> &measuredWork,
                const std::function<void()> &floorWork)
{
    // One of each first, unmeasured: fonts and caches warm for both.
    measuredWork();
    floorWork();
    QList<double> measured;
    QList<double> floor;
    QList<double> ratios;
    for (int run = 0; run < runs; ++run) {
        // Alternate which goes first, so that neither always runs on a warmer machine.
        double m = 0;
        double f = 0;
        if (run % 2 == 0) {
            m = millisecondsOf(measuredWork);
            f = millisecondsOf(floorWork);
        } else {
            f = millisecondsOf(floorWork);
            m = millisecondsOf(measuredWork);
        }
        measured << m;
        floor << f;
        // The ratio is taken within a pair, whose halves ran one right after the other, so a slow
        // spell of the machine tends to weigh on both.
        ratios << m / f;
    }
    Figures figures;
    figures.measured = median(measured);
    figures.floor = median(floor);
    figures.minRatio = *std::min_element(ratios.begin(), ratios.end());
    figures.medianRatio = median(ratios);
    figures.maxRatio = *std::max_element(ratios.begin(), ratios.end());
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // before that. A value already in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // atoi gives 0 for text that is no number, and max turns that, or a negative count, into one
    // run.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    // The folder and the four output files in it are removed when main returns.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        qFatal("no temporary folder");

    ScriptedDialogDriver dialogs;
    ReportEngine engine;
    TClientDataSet rows;
    declareServico(rows);
    // The source holds a pointer to rows, which is filled again for each size, so source and job
    // are set up only once.
    TClientDataSetSource source(&rows);

    ReportJob job;
    job.reportCode = QStringLiteral("CDP31401");
    job.reportsDir = HostSettings::instance().reportsDir();
    job.source = &source;
    job.operatorCode = QStringLiteral("PLAN");
    job.printedAt = QDateTime::currentDateTime();

    const QString enginePdf = scratch.filePath(QStringLiteral("engine.pdf"));
    const QString floorPdf = scratch.filePath(QStringLiteral("floor.pdf"));
    const QString engineText = scratch.filePath(QStringLiteral("engine.txt"));
    const QString floorText = scratch.filePath(QStringLiteral("floor.txt"));

    std::printf("report rows to PDF (%d pairs per size) and to text (%d pairs); medians, ratio "
                "min/median/max\n",
                runs, runs * 3);
    std::printf("%-6s | %-8s | %10s | %10s | %-22s | %s\n", "output", "rows", "engine ms",
                "floor ms", "ratio", "engine us/row");
    for (const int count : {1000, 2000, 5000, 10000}) {
        fillRows(rows, count);
        const Figures pdf = compare(
            runs,
            [&] {
                // saveAs is given no path, so the answer to its file dialog is set before each
                // call, inside the timed work.
                dialogs.answerSaveFile(enginePdf);
                engine.saveAs(job);
            },
            [&] { barePdf(rows, floorPdf); });
        // Milliseconds times 1000 over the rows gives microseconds per row: 50 ms for 1,000 rows
        // is 50. Linear growth shows as the same figure at every size.
        std::printf("%-6s | %8d | %10.1f | %10.1f | %5.2f / %5.2f / %5.2f x | %.1f\n", "PDF", count,
                    pdf.measured, pdf.floor, pdf.minRatio, pdf.medianRatio, pdf.maxRatio,
                    pdf.measured * 1000 / count);
        // Text files take a few milliseconds: more pairs to see past the machine's noise.
        const Figures text = compare(
            runs * 3,
            [&] {
                dialogs.answerSaveFile(engineText);
                engine.saveAsText(job);
            },
            [&] { bareText(rows, floorText); });
        std::printf("%-6s | %8d | %10.1f | %10.1f | %5.2f / %5.2f / %5.2f x | %.1f\n", "text",
                    count, text.measured, text.floor, text.minRatio, text.medianRatio,
                    text.maxRatio, text.measured * 1000 / count);
        // Each size's lines appear as soon as they are ready, also when the output goes to a pipe
        // or a file.
        std::fflush(stdout);
    }
    return 0;
}
