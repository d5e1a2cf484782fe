// The report engine's PDF and text outputs of the report rows, against the floor of each: a bare
// QPdfWriter loop drawing the same rows' text lines page by page, each line as one glyph run (the
// engine's own way of drawing a line) or as a text of its own, and the same lines written with
// QTextStream. Rows of a central with 50 services a branch and with 6 (the demo's shape: many
// more group headings and totals). Measured and floor runs alternate, so that all see the same
// machine; the figures are the ratios of each run (targets: at most 1.5x the glyph floor with 6
// a branch, 2x the text floor) and the time per row from 1,000 to 10,000 rows (target: linear).
// Then the peak memory of one output of 100,000 rows above what the process held before it,
// against the floors' (target: at most 2x), in the benchmark's process after one of each and in
// processes of their own that write one PDF.
//
// Usage: bench_report [runs] [--memory-only] (default 7 runs per size for PDF, three times as
// many for text).
// REPORTS_DIR names the definitions' folder (default: the one the build puts beside the program).

#include "PeakMemory.h"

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
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRawFont>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// Rows as the service sends them for a central: perBranch services per branch, names, costs and
// marks varying per row.
void fillRows(TClientDataSet &rows, int count, int perBranch)
{
    DataPacket packet;
    for (const FieldLayout &field : servicoLayout())
        packet.addField(field.name, field.type, field.size);
    packet.reserveRows(count);
    auto column = [&packet](const char *name) {
        return packet.fieldIndex(QLatin1String(name));
    };
    for (int i = 0; i < count; ++i) {
        const int r = packet.appendEmptyRow();
        // Codes have four digits: beyond 9,999 branches they start again.
        const int branch = i / perBranch % 9999 + 1;
        const double cost = 8 + (i * 37 % 500) / 100.0;
        packet.setValue(r, column("IDRELATORIO"), QStringLiteral("Liberação de cardápio"));
        packet.setValue(r, column("IDASTERISCO"), cost > 10 ? QStringLiteral("*") : QString());
        packet.setValue(r, column("CDCENTRAL"), QStringLiteral("0001"));
        packet.setValue(r, column("NMCENTRAL"), QStringLiteral("Central Metropolitana"));
        packet.setValue(r, column("CDFILIAL"),
                        QStringLiteral("%1").arg(branch, 4, 10, QLatin1Char('0')));
        packet.setValue(r, column("NMFILIAL"),
                        QStringLiteral("Filial %1 - Unidade de produção").arg(branch));
        packet.setValue(r, column("DTMES"), QDate(2026, 3, 1));
        packet.setValue(r, column("CDSERVFILI"),
                        QStringLiteral("%1").arg(i % perBranch + 1, 5, 10, QLatin1Char('0')));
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

// The lines a hand-written report would write: the central's and each branch's heading, the
// column headings under each, one line per row with the same fields, each formatted directly,
// and each branch's and the report's total with its counts. true marks a bold line.
void forEachLine(TClientDataSet &rows, const std::function<void(const QString &, bool)> &writeLine)
{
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
    const QString headings = QStringLiteral("Mês Serv. Serviço Meta Custo Restr. * Zerado Custo "
                                            "lib. Ref. custo Aprovação Liberado");
    const auto counts = [](int yes, int no) {
        return QStringLiteral("(liberados: %1; não liberados: %2)").arg(yes).arg(no);
    };
    QString lastBranch;
    QString lastBranchName;
    int branchYes = 0;
    int branchNo = 0;
    int yes = 0;
    int no = 0;
    const auto branchTotal = [&] {
        writeLine(QStringLiteral("Total da filial %1 - %2 ").arg(lastBranch, lastBranchName)
                      + counts(branchYes, branchNo),
                  true);
    };
    for (int row = 0; row < rows.RecordCount(); ++row) {
        const QString branchCode = rows.valueAt(row, branch).toString();
        if (row == 0)
            writeLine(QStringLiteral("Central: %1 - %2")
                          .arg(rows.valueAt(row, central).toString(),
                               rows.valueAt(row, centralName).toString()),
                      true);
        if (branchCode != lastBranch) {
            if (row > 0)
                branchTotal();
            lastBranchName = rows.valueAt(row, branchName).toString();
            writeLine(QStringLiteral("Filial: %1 - %2").arg(branchCode, lastBranchName), true);
            writeLine(headings, true);
            lastBranch = branchCode;
            branchYes = branchNo = 0;
        }
        const QString releasedMark = rows.valueAt(row, released).toString();
        const bool isReleased = releasedMark == QLatin1String("S");
        branchYes += isReleased ? 1 : 0;
        branchNo += isReleased ? 0 : 1;
        yes += isReleased ? 1 : 0;
        no += isReleased ? 0 : 1;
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
            + QLatin1Char(' ') + releasedMark;
        writeLine(line, false);
    }
    if (rows.RecordCount() > 0) {
        branchTotal();
        writeLine(QStringLiteral("Total do relatório ") + counts(yes, no), true);
    }
}

// How the floor puts a line on the page.
enum class LineDrawing { GlyphRun, Text };

// Each line as one run of glyphs, as the engine draws a detail line; a line is looked up in the
// font afresh every time.
class GlyphLines
{
public:
    GlyphLines(const QFont &font, const QFont &bold, const QPaintDevice &device)
        : m_plain(rawFontOf(font, device))
        , m_bold(rawFontOf(bold, device))
    { }

    void draw(QPainter &painter, const QPointF &at, const QString &line, bool bold)
    {
        const QRawFont &font = bold ? m_bold : m_plain;
        const QList<quint32> indexes = font.glyphIndexesForString(line);
        const QList<QPointF> advances =
            font.advancesForGlyphIndexes(indexes, QRawFont::KernedAdvances);
        m_positions.resize(indexes.size());
        double x = 0;
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            m_positions[i] = QPointF(x, 0);
            x += advances.at(i).x();
        }
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes(indexes);
        run.setPositions(m_positions);
        painter.drawGlyphRun(at, run);
    }

private:
    static QRawFont rawFontOf(const QFont &font, const QPaintDevice &device)
    {
        QRawFont raw = QRawFont::fromFont(font);
        raw.setPixelSize(font.pointSizeF() * device.logicalDpiY() / 72.0);
        return raw;
    }

    QRawFont m_plain;
    QRawFont m_bold;
    QList<QPointF> m_positions;
};

// Both floors write through QSaveFile, as the engine does: a saved file is whole or not there, and
// the sync that this costs (a few milliseconds per file on a disk) falls on both sides. Every
// page has a title, two header lines and a footer, as the engine's.
void barePdf(TClientDataSet &rows, const QString &path, LineDrawing drawing)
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
    font.setStyleStrategy(QFont::PreferNoShaping);
    QFont bold = font;
    bold.setBold(true);
    GlyphLines glyphs(font, bold, writer);
    const QFontMetricsF metrics(font, &writer);
    const double lineHeight = metrics.lineSpacing() * 1.15;
    const double bottom = writer.height() - 2 * lineHeight;
    const double top = 4 * lineHeight;
    const QString printed = QStringLiteral("Relatório CDP31401   Impresso em 04/01/2027 às 08:00");
    double y = 0;
    int page = 1;
    const auto drawLine = [&](const QPointF &at, const QString &line, bool isBold) {
        if (drawing == LineDrawing::GlyphRun) {
            glyphs.draw(painter, at, line, isBold);
            return;
        }
        painter.setFont(isBold ? bold : font);
        painter.drawText(at, line);
    };
    const auto startPage = [&] {
        drawLine(QPointF(0, lineHeight), QStringLiteral("Liberação de cardápio"), true);
        drawLine(QPointF(0, 2 * lineHeight), printed, false);
        drawLine(QPointF(0, 3 * lineHeight), QStringLiteral("Tipo de custo: Padrão"), false);
        y = top;
    };
    const auto endPage = [&] {
        drawLine(QPointF(0, writer.height() - lineHeight / 2),
                 QStringLiteral("Operador: PLAN   Página %1").arg(page), false);
    };
    startPage();
    forEachLine(rows, [&](const QString &line, bool heading) {
        if (y + lineHeight > bottom) {
            endPage();
            ++page;
            writer.newPage();
            startPage();
        }
        drawLine(QPointF(0, y), line, heading);
        y += lineHeight;
    });
    endPage();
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

// The list is taken by value because it is sorted here, and it must hold at least one value. An
// odd count gives the middle one, 3, 1, 2 giving 2; an even count the mean of the middle two, 4,
// 1, 3, 2 giving 2.5.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

struct Ratios
{
    double floor = 0; // median ms
    double min = 0;
    double median = 0;
    double max = 0;
};

struct Figures
{
    double measured = 0; // median ms
    QList<Ratios> floors;
};

// The measured work against each floor, run after run; which of them goes first takes turns, so
// that none always runs on a warmer machine.
Figures compare(int runs, const std::function<void()> &measuredWork,
                const QList<std::function<void()>> &floorWorks)
{
    QList<std::function<void()>> works {measuredWork};
    works << floorWorks;
    // One of each first, unmeasured: fonts and caches warm for all.
    for (const auto &work : works)
        work();
    QList<QList<double>> times(works.size());
    for (int run = 0; run < runs; ++run) {
        for (qsizetype i = 0; i < works.size(); ++i) {
            const qsizetype w = (run + i) % works.size();
            times[w] << millisecondsOf(works.at(w));
        }
    }
    Figures figures;
    figures.measured = median(times.at(0));
    for (qsizetype f = 1; f < works.size(); ++f) {
        QList<double> ratios;
        for (int run = 0; run < runs; ++run)
            ratios << times.at(0).at(run) / times.at(f).at(run);
        Ratios floor;
        floor.floor = median(times.at(f));
        floor.min = *std::min_element(ratios.begin(), ratios.end());
        floor.median = median(ratios);
        floor.max = *std::max_element(ratios.begin(), ratios.end());
        figures.floors << floor;
    }
    return figures;
}

// The peak of a process of this program that loads the rows and writes one output (none, engine,
// glyph or drawText), in kB.
double coldPeakKb(const QString &work, int perBranch)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--cold"), work, QString::number(perBranch)});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        qFatal("the %s process failed", qPrintable(work));
    return child.readAllStandardOutput().trimmed().toDouble();
}

void printFigures(const char *output, int perBranch, int count, const Figures &figures,
                  const QStringList &floorNames)
{
    for (qsizetype f = 0; f < figures.floors.size(); ++f) {
        const Ratios &floor = figures.floors.at(f);
        std::printf("%-5s | %3d | %7d | %-10s | %9.1f | %8.1f | %5.2f / %5.2f / %5.2f x | %.1f\n",
                    output, perBranch, count, qPrintable(floorNames.at(f)), figures.measured,
                    floor.floor, floor.min, floor.median, floor.max,
                    figures.measured * 1000 / count);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    int runs = 7;
    bool memoryOnly = false;
    QString cold; // the one output of a process started for its peak (see coldPeaksMb)
    int coldPerBranch = 6;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--memory-only") == 0) {
            memoryOnly = true;
        } else if (std::strcmp(argv[i], "--cold") == 0 && i + 2 < argc) {
            cold = QString::fromLocal8Bit(argv[++i]);
            coldPerBranch = std::max(1, atoi(argv[++i]));
        } else {
            runs = std::max(1, atoi(argv[i]));
        }
    }
    QTemporaryDir scratch;
    if (!scratch.isValid())
        qFatal("no temporary folder");

    ScriptedDialogDriver dialogs;
    ReportEngine engine;
    TClientDataSet rows;
    declareServico(rows);
    TClientDataSetSource source(&rows);

    ReportJob job;
    job.reportCode = QStringLiteral("CDP31401");
    job.reportsDir = HostSettings::instance().reportsDir();
    job.source = &source;
    job.operatorCode = QStringLiteral("PLAN");
    job.printedAt = QDateTime::currentDateTime();
    job.parameters = {{QStringLiteral("costType"), QStringLiteral("Padrão")},
                      {QStringLiteral("month"), QStringLiteral("03/2026")},
                      {QStringLiteral("selection"), QStringLiteral("Todas as filiais")},
                      {QStringLiteral("filter"), QStringLiteral("Todos")}};

    const QString enginePdf = scratch.filePath(QStringLiteral("engine.pdf"));
    const QString floorPdf = scratch.filePath(QStringLiteral("floor.pdf"));
    const QString engineText = scratch.filePath(QStringLiteral("engine.txt"));
    const QString floorText = scratch.filePath(QStringLiteral("floor.txt"));
    const auto savePdf = [&] {
        dialogs.answerSaveFile(enginePdf);
        engine.saveAs(job);
    };
    const auto saveText = [&] {
        dialogs.answerSaveFile(engineText);
        engine.saveAsText(job);
    };
    const auto glyphFloor = [&] {
        barePdf(rows, floorPdf, LineDrawing::GlyphRun);
    };
    const auto textFloor = [&] {
        barePdf(rows, floorPdf, LineDrawing::Text);
    };
    const auto streamFloor = [&] {
        bareText(rows, floorText);
    };
    constexpr int memoryRows = 100000;

    if (!cold.isEmpty()) {
        fillRows(rows, memoryRows, coldPerBranch);
        if (cold == QLatin1String("engine"))
            savePdf();
        else if (cold == QLatin1String("glyph"))
            glyphFloor();
        else if (cold == QLatin1String("drawText"))
            textFloor();
        std::printf("%ld\n", processStatusKb("VmHWM"));
        return 0;
    }
    if (!memoryOnly) {
        std::printf("report rows to PDF (%d runs per size) and to text (%d runs); medians, ratio "
                    "min/median/max\n",
                    runs, runs * 3);
        std::printf("%-5s | %3s | %7s | %-10s | %9s | %8s | %-22s | %s\n", "out", "a/b", "rows",
                    "floor", "engine ms", "floor ms", "ratio", "engine us/row");
        for (const int perBranch : {50, 6}) {
            for (const int count : {1000, 2000, 5000, 10000}) {
                fillRows(rows, count, perBranch);
                printFigures("PDF", perBranch, count,
                             compare(runs, savePdf, {glyphFloor, textFloor}),
                             {QStringLiteral("glyph run"), QStringLiteral("drawText")});
                // Text files take a few milliseconds: more runs to see past the machine's noise.
                printFigures("text", perBranch, count, compare(runs * 3, saveText, {streamFloor}),
                             {QStringLiteral("stream")});
            }
        }
    }

    // Each output once before, so that fonts and caches are in place; then the median of three
    // peaks of each, in turns.
    const auto peakOf = [](const std::function<void()> &work) {
        QList<double> peaks;
        for (int run = 0; run < 3; ++run)
            peaks << peakMbOf(work);
        return median(peaks);
    };
    std::printf("\npeak resident memory of one output of %d rows above the process's, MB "
                "(medians of 3)\n",
                memoryRows);
    std::printf("%-5s | %3s | %9s | %11s | %14s | %s\n", "out", "a/b", "engine", "glyph floor",
                "drawText floor", "engine / glyph floor");
    for (const int perBranch : {50, 6}) {
        fillRows(rows, memoryRows, perBranch);
        savePdf();
        glyphFloor();
        textFloor();
        const double glyphMb = peakOf(glyphFloor);
        const double engineMb = peakOf(savePdf);
        const double textMb = peakOf(textFloor);
        std::printf("%-5s | %3d | %9.2f | %11.2f | %14.2f | %.2f x\n", "PDF", perBranch, engineMb,
                    glyphMb, textMb, engineMb / glyphMb);
        saveText();
        streamFloor();
        const double streamMb = peakOf(streamFloor);
        const double engineTextMb = peakOf(saveText);
        std::printf("%-5s | %3d | %9.2f | %11.2f | %14s | %.2f x\n", "text", perBranch,
                    engineTextMb, streamMb, "-", engineTextMb / streamMb);
        std::fflush(stdout);
    }

    std::printf("\nthe same in processes of their own, each loading the rows and writing one PDF "
                "(peak above a process that only loads them, medians of 3), MB\n");
    std::printf("%-5s | %3s | %9s | %11s | %14s | %s\n", "out", "a/b", "engine", "glyph floor",
                "drawText floor", "engine / glyph floor");
    for (const int perBranch : {50, 6}) {
        const auto coldMb = [perBranch](const char *work) {
            QList<double> peaks;
            for (int run = 0; run < 3; ++run)
                peaks << coldPeakKb(QString::fromLatin1(work), perBranch);
            return median(peaks) / 1024;
        };
        const double base = coldMb("none");
        const double engineMb = coldMb("engine") - base;
        const double glyphMb = coldMb("glyph") - base;
        const double textMb = coldMb("drawText") - base;
        std::printf("%-5s | %3d | %9.2f | %11.2f | %14.2f | %.2f x\n", "PDF", perBranch, engineMb,
                    glyphMb, textMb, engineMb / glyphMb);
        std::fflush(stdout);
    }
    return 0;
}
