// "Detalhar custo" from the report against the real demo server: the breakdown window of the
// menu under the cursor, its figures adding up to the report's cost, and its outputs.

#include "RecordingReleaseService.h"
#include "ReleaseScreenFixture.h"
#include "PdfText.h"
#include "ReportFixture.h"

#include "release_report/Cli_cdp31401.h"
#include "release_report/TfrmDetCusto.h"
#include "release_report/TfrmRelCardNLib.h"
#include "release_screen/Cli_cdp31400.h"

#include "report/ReportDefinitionFile.h"

#include "core/ClientDataSet.h"
#include "core/Field.h"
#include "protocol/ReleaseServiceCalls.h"

#include "components/TDateEditPlus.h"
#include "data/TClientDataSetSource.h"
#include "dialogs/DialogLayer.h"
#include "net/CheckResultServ.h"
#include "net/TNetConnection.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace {

// Drives nested modal windows from inside their own loops. SetUp prepares the release screen and
// its open connection; the tests then hand the month's rows, or none, to CriaRelCardapio, which
// blocks while an OpenReportProbe runs the test's lambda on the report. A DetailProbe created in
// that lambda does the same for the breakdown window. Lambdas copy what they see into captured
// locals, checked once the modal calls return. Probes and dialog answers must be in place before
// the call that opens the window. Only the refusal test skips the report and calls CriaDetCusto
// directly.
constexpr int costType = 1;

// Rounds to two decimals, halves away from zero: 7.4961 becomes 749.61, then 750, then 7.5. This
// lets a sum of unrounded parts be compared with a cost held in cents.
double cents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// The first day of the current month, so 17 May gives 1 May. The range sent to the server and the
// month passed to CriaDetCusto both start from this day.
QDate thisMonth()
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 1);
}

// Runs action on the breakdown window once it is the modal window, then closes it.
class DetailProbe : public QObject
{
public:
    using Action = std::function<void(TfrmDetCusto &)>;

    // Polls every 5 ms because the call that opens the window does not return until the window
    // closes; the timer still fires inside that window's event loop. Create the probe before
    // triggering the window, on the same thread.
    explicit DetailProbe(Action action)
        : m_action(std::move(action))
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *detail = qobject_cast<TfrmDetCusto *>(QApplication::activeModalWidget());
            // The cast also gives null when another kind of window is modal, such as the report
            // itself, so the probe keeps waiting.
            if (!detail)
                return;
            // Stopped before the action runs: the action may spin the event loop again while this
            // window is still modal, and another tick would run it a second time.
            m_timer.stop();
            ++m_shown;
            // An exception must not travel through Qt's signal delivery and event loop. It becomes
            // a test failure here, and the window is still closed below.
            try {
                m_action(*detail);
            } catch (...) {
                ADD_FAILURE() << "the test's action on the breakdown failed";
            }
            // Ends the window's modal loop. Without it the trigger that opened the window would
            // never return and the test would hang.
            detail->reject();
        });
        m_timer.start();
    }

    // Zero or one: the timer is never restarted after the first window. The count rises before the
    // action runs, so it says that the window opened, not that the action succeeded.
    int shown() const { return m_shown; }

private:
    Action m_action;
    QTimer m_timer;
    int m_shown = 0;
};

// The report of the demo's menus of this month at central "0100", as the log hands them over.
class CostDetailTest : public ReleaseScreenTest
{
protected:
    // A fatal assertion here keeps the test body from running, so the tests use m_screen without
    // checking it for null.
    void SetUp() override
    {
        ReleaseScreenTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_screen = openScreenAwayFromCentral();
        ASSERT_NE(m_screen, nullptr);
        m_screen->medCdCentral->setText(QStringLiteral("0100"));
        m_screen->depMesCard->lineEdit()->setText(thisMonth().toString(QStringLiteral("MM/yyyy")));
        // This one connection serves monthRows, and the refusal test later closes and reopens it
        // under another operator.
        m_screen->netLibCardProd->Open();
        m_screen->ValidaDados();
    }

    Variant monthRows()
    {
        QString branches = QStringLiteral("T");
        QString services = QStringLiteral("T");
        // The end date is the month's last day, whatever its length: 1 February 2024 plus a month
        // is 1 March, less a day is 29 February.
        return CheckResultServ(Exec_Relatorio(*m_screen->netLibCardProd, branches, services,
                                              thisMonth(), thisMonth().addMonths(1).addDays(-1),
                                              QStringLiteral("ADMIN"), costType,
                                              QStringLiteral("0100")),
                               true, 0);
    }

    // Opens the log with the month's rows, the report standing on its first row; the planner
    // picks the branch's service from the list of the rows and action runs on its breakdown
    // window. Returns the row's CUSTO.
    double detailOf(const QString &branch, const QString &service,
                    const DetailProbe::Action &action)
    {
        // Stays -1 when the row is not found, since the assertion in the lambda leaves only the
        // lambda. A caller that needs the cost must check that it is positive.
        double cost = -1;
        dialogs().answerPreview();
        OpenReportProbe probe([&](TfrmRelCardNLib &report) {
            const int row = rowOf(report, branch, service);
            ASSERT_GE(row, 0) << "no row of " << branch.toStdString() << "/"
                              << service.toStdString();
            cost = report.dtsServico->fieldValue(row, QStringLiteral("CUSTO")).toDouble();
            // Puts the report on its first row, so that for a menu further down the row picked in
            // the list, not the report's position, must decide what is detailed.
            report.cdsServico->First();
            // Forgets the dialogs shown while the report opened, so that the first one recorded
            // afterwards is the list of rows.
            dialogs().clear();
            // The list is expected to keep the order of the report's data source, so one index
            // serves both; the checks on the picked line below confirm it.
            dialogs().answerLookupRow(row);
            DetailProbe detail(action);
            report.mnuDetalharCusto->trigger();
            EXPECT_EQ(detail.shown(), 1);
            // The line picked names that menu.
            ASSERT_FALSE(dialogs().shown().isEmpty());
            const ShownDialog &list = dialogs().shown().first();
            ASSERT_EQ(list.kind, DialogKind::Lookup);
            ASSERT_GT(list.rows.size(), row);
            EXPECT_EQ(list.rows.at(row).at(0), branch);
            EXPECT_EQ(list.rows.at(row).at(2), service);
        });
        CriaRelCardapio(true, monthRows(), m_screen->servicosSelection(), costType);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a method
        // returning double cannot do. The lambda above returns nothing and may use ASSERT.
        EXPECT_EQ(probe.reportsShown(), 1);
        return cost;
    }

    // The row of the report's data source that shows the branch's service; -1 when none does.
    static int rowOf(TfrmRelCardNLib &report, const QString &branch, const QString &service)
    {
        // Reads by row index and leaves the dataset's current row alone, so a test may look a row
        // up without disturbing where the report stands.
        TDataSource &rows = *report.dtsServico;
        for (int row = 0; row < rows.rowCount(); ++row) {
            if (rows.fieldValue(row, QStringLiteral("CDFILIAL")).toString() == branch
                && rows.fieldValue(row, QStringLiteral("CDSERVFILI")).toString() == service)
                return row;
        }
        return -1;
    }

    // Names the menu from the window's own dataset, as "0001/00003", so the tests compare what was
    // really opened with what was asked for.
    static QString menuOf(TfrmDetCusto &detail)
    {
        return detail.cdsCardapio->FieldByName(QStringLiteral("CDFILIAL"))->AsString()
            + QLatin1Char('/')
            + detail.cdsCardapio->FieldByName(QStringLiteral("CDSERVFILI"))->AsString();
    }

    // The directory belongs to the fixture, which is new for every test, so equal file names in
    // two tests do not collide. It is removed with the fixture.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    TfrmLiberaCardProd *m_screen = nullptr;
    QTemporaryDir m_dir;
};

// Walks the dataset's cursor and leaves it on the first row, losing the caller's position. The sum
// is not rounded, and an empty dataset gives 0.
double sumOfParts(TClientDataSet &items)
{
    double sum = 0;
    for (items.First(); !items.Eof(); items.Next())
        sum += items.FieldByName(QStringLiteral("VRCUSTODIA"))->AsFloat();
    items.First();
    return sum;
}

// Searches the text the cells display, not the stored values, and accepts a match within a cell: a
// code followed by a description is found by either.
bool gridHolds(const QTableView &grid, const QString &text)
{
    const QAbstractItemModel *model = grid.model();
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->index(row, column).data().toString().contains(text))
                return true;
    return false;
}

// The word of the service's code on the first line under the branch's heading.
std::optional<PdfWord> serviceLine(const QList<PdfWord> &words, const QString &branch,
                                   const QString &service)
{
    // A branch's heading is the word "Filial:" directly followed by its code. If the service is
    // not found under one heading the outer loop goes on, so a heading repeated on a later page is
    // searched too.
    for (int i = 0; i + 1 < words.size(); ++i) {
        if (words.at(i).text != QLatin1String("Filial:") || words.at(i + 1).text != branch)
            continue;
        const PdfWord &heading = words.at(i + 1);
        // The section ends at the next "Filial:" or at the end of the page; beyond either, the
        // same service code could belong to another branch.
        for (int j = i + 2; j < words.size() && words.at(j).page == heading.page; ++j) {
            if (words.at(j).text == QLatin1String("Filial:"))
                break;
            // Coordinates grow downwards, so this skips an equal word on the heading's own line
            // and takes only lines below it.
            if (words.at(j).text == service && words.at(j).box.top() > heading.box.bottom())
                return words.at(j);
        }
    }
    return std::nullopt;
}

// Follows the model's column order, not an order the user may have dragged the columns into.
QStringList headingsOf(const QTableView &grid)
{
    QStringList headings;
    for (int column = 0; column < grid.model()->columnCount(); ++column)
        headings << grid.model()->headerData(column, Qt::Horizontal).toString();
    return headings;
}

// A heading that is a field's name rather than a planner's word.
bool isFieldName(const QString &heading)
{
    // Needs two or more characters, all capitals, digits or underscores after a leading capital:
    // "CDFILIAL" matches, while "Filial" does not because of its small letters.
    static const QRegularExpression name(QStringLiteral("^[A-Z][A-Z0-9_]+$"));
    return name.match(heading).hasMatch();
}

} // namespace

TEST_F(CostDetailTest, aRestrictedMenuShowsItsItemsWithTheExcludedOneNamedAndTheyAddUpToItsCost)
{
    const QString excluded = QStringLiteral("Item excluído pelo contrato");
    double parts = -1;
    QString menuBranch;
    QString restricted;
    QStringList textLines;
    QString pdf;
    const double cost =
        detailOf(QStringLiteral("0001"), QStringLiteral("00003"), [&](TfrmDetCusto &detail) {
            menuBranch = menuOf(detail);
            restricted = detail.cdsCardapio->FieldByName(QStringLiteral("IDRESTRICAO"))->AsString();
            parts = sumOfParts(*detail.cdsItens);
            // By share: each item's part no larger than the one before.
            double previous = std::numeric_limits<double>::infinity();
            for (detail.cdsItens->First(); !detail.cdsItens->Eof(); detail.cdsItens->Next()) {
                const double part =
                    detail.cdsItens->FieldByName(QStringLiteral("VRCUSTODIA"))->AsFloat();
                EXPECT_LE(part, previous);
                previous = part;
            }
            detail.cdsItens->First();
            EXPECT_GT(detail.grdItens->model()->rowCount(), 1);
            EXPECT_TRUE(gridHolds(*detail.grdItens, QStringLiteral("IT010")));
            EXPECT_TRUE(gridHolds(*detail.grdItens, excluded));
            // Formats with the default locale, as the label is expected to: where the comma is the
            // decimal sign, 12.5 is looked for as "12,50".
            EXPECT_TRUE(detail.lblCusto->text().contains(QLocale().toString(
                detail.cdsCardapio->FieldByName(QStringLiteral("VRCUSTO"))->AsFloat(), 'f', 2)));

            dialogs().answerSaveFile(path(QStringLiteral("detalhe.txt")));
            detail.mnuSalvarTexto->trigger();
            textLines = fileLines(path(QStringLiteral("detalhe.txt")));
            dialogs().answerSaveFile(path(QStringLiteral("detalhe.pdf")));
            detail.sbtSalvarComo->click();
            pdf = pdfText(path(QStringLiteral("detalhe.pdf")));
        });
    EXPECT_EQ(menuBranch, QStringLiteral("0001/00003"));
    EXPECT_EQ(restricted, QStringLiteral("S"));
    EXPECT_GT(cost, 0);
    // The parts are rounded only after adding. Rounding them one by one could drift from the cost:
    // three parts of 0.004 make 0.012, or 0.01, but singly they would round to 0.
    EXPECT_DOUBLE_EQ(cents(parts), cost);

    // The item's code and its exclusion note must share a line; found on separate lines they would
    // not show which item was excluded.
    const auto excludedLine = [&](const QStringList &lines) {
        for (const QString &line : lines)
            if (line.contains(QStringLiteral("IT010")) && line.contains(excluded))
                return true;
        return false;
    };
    EXPECT_TRUE(excludedLine(textLines)) << textLines.join(QLatin1Char('\n')).toStdString();
    bool menuNamed = false;
    for (const QString &line : textLines)
        menuNamed = menuNamed
            || (line.startsWith(QStringLiteral("Cardápio: 0001 - "))
                && line.contains(QStringLiteral(" / 00003 - ")));
    EXPECT_TRUE(menuNamed) << textLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(excludedLine(pdf.split(QLatin1Char('\n')))) << pdf.toStdString();
}

TEST_F(CostDetailTest, aMenuAboveTheCeilingShowsItsDaysInTheWindowAndTheOutput)
{
    int days = 0;
    QString firstDay;
    QStringList textLines;
    detailOf(QStringLiteral("0003"), QStringLiteral("00002"), [&](TfrmDetCusto &detail) {
        days = detail.grdDias->model()->rowCount();
        detail.cdsDias->First();
        if (!detail.cdsDias->IsEmpty())
            firstDay = detail.cdsDias->FieldByName(QStringLiteral("DTCARDAPIOSTRING"))->AsString();
        dialogs().answerSaveFile(path(QStringLiteral("dias.txt")));
        detail.mnuSalvarTexto->trigger();
        textLines = fileLines(path(QStringLiteral("dias.txt")));
    });
    EXPECT_GT(days, 0);
    // Fatal because every string contains the empty one: with no day read, the search below would
    // accept any line that has the right beginning.
    ASSERT_FALSE(firstDay.isEmpty());
    bool named = false;
    for (const QString &line : textLines)
        named = named
            || (line.startsWith(QStringLiteral("Dias acima do teto: ")) && line.contains(firstDay));
    EXPECT_TRUE(named) << textLines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CostDetailTest, withoutACurrentRowTheReportSaysSoAndAsksNothing)
{
    QStringList texts;
    OpenReportProbe probe([&](TfrmRelCardNLib &report) {
        // Print mode before any output: no rows.
        dialogs().clear();
        dialogs().answerOk();
        report.mnuDetalharCusto->trigger();
        texts = dialogs().texts();
    });
    CriaRelCardapio(false, Variant(), m_screen->servicosSelection(), costType);
    ASSERT_EQ(probe.reportsShown(), 1);
    // Comparing the whole list also shows that no list of rows and no second message came up.
    EXPECT_EQ(texts,
              QStringList {QStringLiteral("Nenhum cardápio selecionado para detalhar o custo.")});
}

TEST_F(CostDetailTest, aBranchOutsideThePlannersRightsGetsTheServersRefusalAndNoWindow)
{
    logIn(QStringLiteral("PLAN"));
    // A new session of the screen's connection, as PLAN.
    TNetConnection &connection = *m_screen->netLibCardProd;
    connection.Close();
    connection.Open();
    dialogs().clear();
    dialogs().answerOk();
    // The action reports a failure if a window does open, and the probe then closes it, so the
    // test fails instead of hanging.
    DetailProbe probe([](TfrmDetCusto &) { ADD_FAILURE() << "a window opened"; });
    EXPECT_ANY_THROW(CriaDetCusto(connection, QStringLiteral("0006"), QStringLiteral("00001"),
                                  thisMonth(), costType));
    // Gives the probe's timer a chance to fire, as it can only notice a window while events are
    // processed.
    processEvents();
    EXPECT_EQ(probe.shown(), 0);
    EXPECT_EQ(dialogs().texts(),
              QStringList {QStringLiteral("Operador sem acesso ao serviço 00001 da filial 0006.")});
}

TEST_F(CostDetailTest, theListOfTheRowsDetailsTheMenuPickedWhereverTheReportStands)
{
    QString second;
    QString last;
    QString detailed;
    int lastRow = -1;
    dialogs().answerPreview();
    OpenReportProbe probe([&](TfrmRelCardNLib &report) {
        TDataSource &rows = *report.dtsServico;
        // With three rows or more, the second is not also the last, so the row picked and the row
        // the report stands on differ.
        ASSERT_GT(rows.rowCount(), 2);
        const auto menuAt = [&rows](int row) {
            return rows.fieldValue(row, QStringLiteral("CDFILIAL")).toString() + QLatin1Char('/')
                + rows.fieldValue(row, QStringLiteral("CDSERVFILI")).toString();
        };
        lastRow = rows.rowCount() - 1;
        second = menuAt(1);
        last = menuAt(lastRow);
        report.cdsServico->Last();
        dialogs().clear();
        dialogs().answerLookupRow(1);
        DetailProbe detail([&](TfrmDetCusto &window) { detailed = menuOf(window); });
        report.mnuDetalharCusto->trigger();
        EXPECT_EQ(detail.shown(), 1);
    });
    CriaRelCardapio(true, monthRows(), m_screen->servicosSelection(), costType);
    ASSERT_EQ(probe.reportsShown(), 1);
    // If both rows named the same menu, the next check could not tell the picked row from the
    // current one.
    ASSERT_NE(second, last);
    EXPECT_EQ(detailed, second);
    ASSERT_EQ(dialogs().shown().size(), 1);
    const ShownDialog &list = dialogs().shown().first();
    EXPECT_EQ(list.kind, DialogKind::Lookup);
    EXPECT_EQ(list.title, QStringLiteral("Detalhar custo"));
    // It opened on the row the report stood on, its columns in the planner's words.
    EXPECT_EQ(list.extra.value(QStringLiteral("currentRow")).toInt(), lastRow);
    EXPECT_TRUE(list.columns.contains(QStringLiteral("Filial")))
        << list.columns.join(u',').toStdString();
    for (const QString &heading : list.columns)
        EXPECT_FALSE(isFieldName(heading)) << heading.toStdString();
}

TEST_F(CostDetailTest, thePreviewsKeyDetailsTheMenuOfTheLineUnderTheMouse)
{
    const QString branch = QStringLiteral("0003");
    const QString service = QStringLiteral("00002");
    const QString pdf = path(QStringLiteral("log.pdf"));
    QString detailed;
    QStringList offered;
    // The log opens into its preview; printed from it, the lines show where they stand.
    dialogs().answerPreview(pdf);
    OpenReportProbe probe([&](TfrmRelCardNLib &report) {
        const std::optional<PdfWord> line = serviceLine(pdfWords(pdf), branch, service);
        ASSERT_TRUE(line.has_value()) << pdfText(pdf).toStdString();
        // The report stands on another row: the mouse, not the dataset, names the menu.
        report.cdsServico->First();
        ASSERT_NE(rowOf(report, branch, service), 0);
        dialogs().clear();
        // The point is the middle of the service code as found in the printed PDF, which stands in
        // for the mouse's place on that page of the preview.
        dialogs().answerPreviewAction(QStringLiteral("actDetalharCusto"), line->page,
                                      line->box.center());
        DetailProbe detail([&](TfrmDetCusto &window) { detailed = menuOf(window); });
        report.sbtPreview->click();
        EXPECT_EQ(detail.shown(), 1);
        ASSERT_FALSE(dialogs().shown().isEmpty());
        // Taken from the reopened preview, the first dialog recorded since the clear. An entry
        // joins the action's name, its caption and its shortcut with bars.
        offered = dialogs().shown().first().extra.value(QStringLiteral("actions")).toStringList();
    });
    CriaRelCardapio(true, monthRows(), m_screen->servicosSelection(), costType);
    ASSERT_EQ(probe.reportsShown(), 1);
    EXPECT_EQ(detailed, branch + QLatin1Char('/') + service);
    EXPECT_TRUE(offered.contains(QStringLiteral("actDetalharCusto|Detalhar custo|Ctrl+D")))
        << offered.join(u',').toStdString();
}

TEST_F(CostDetailTest, theBreakdownsGridsReadAsItsPrintout)
{
    QStringList items;
    QStringList days;
    QStringList firstItem;
    QStringList firstDay;
    QString reportsDir;
    QStringList textLines;
    detailOf(QStringLiteral("0003"), QStringLiteral("00002"), [&](TfrmDetCusto &detail) {
        items = headingsOf(*detail.grdItens);
        days = headingsOf(*detail.grdDias);
        // Collects the displayed text of a row. On an empty grid the indexes are invalid and the
        // cells come back as empty strings.
        const auto rowOfGrid = [](const QTableView &grid, int row) {
            QStringList cells;
            for (int column = 0; column < grid.model()->columnCount(); ++column)
                cells << grid.model()->index(row, column).data().toString();
            return cells;
        };
        firstItem = rowOfGrid(*detail.grdItens, 0);
        firstDay = rowOfGrid(*detail.grdDias, 0);
        // Copied out because the definition file is read only after the window has closed.
        reportsDir = detail.reportsDir();
        dialogs().answerSaveFile(path(QStringLiteral("itens.txt")));
        detail.mnuSalvarTexto->trigger();
        textLines = fileLines(path(QStringLiteral("itens.txt")));
    });
    const auto definition = readReportDefinitionFile(reportsDir, QStringLiteral("CDP31403"));
    ASSERT_TRUE(definition.has_value());
    // The printout's columns in its order, under its headings.
    QStringList printed;
    for (const ReportColumn &column : definition->columns)
        printed << column.heading;
    // Compares order as well as wording, so moving a column in the grid or in the definition alone
    // breaks this.
    EXPECT_EQ(items, printed);
    for (const QString &heading : items + days)
        EXPECT_FALSE(isFieldName(heading)) << heading.toStdString();

    // The first item's values as its line in the text file writes them.
    ASSERT_EQ(firstItem.size(), items.size());
    QString line;
    for (const QString &candidate : textLines) {
        // The space after the code keeps a longer code with the same beginning from matching:
        // "IT01 " does not fit a line that starts with "IT010".
        if (candidate.trimmed().startsWith(firstItem.first() + QLatin1Char(' ')))
            line = candidate;
    }
    ASSERT_FALSE(line.isEmpty()) << textLines.join(QLatin1Char('\n')).toStdString();
    for (const QString &cell : firstItem) {
        // Requires blanks or the line's ends around the value, so "2,50" is not found inside
        // "12,50". Escaping makes a dot in an amount match only a dot.
        const QRegularExpression whole(
            QStringLiteral("(^|\\s)%1(\\s|$)").arg(QRegularExpression::escape(cell)));
        EXPECT_TRUE(whole.match(line).hasMatch())
            << cell.toStdString() << " not in " << line.toStdString();
    }
    // A day's amounts in money's form, as the heading of the printout names them.
    ASSERT_GE(firstDay.size(), 2);
    bool named = false;
    for (const QString &candidate : textLines)
        named = named
            || (candidate.startsWith(QStringLiteral("Dias acima do teto: "))
                && candidate.contains(firstDay.at(0) + QLatin1Char(' ') + firstDay.at(1)));
    EXPECT_TRUE(named) << firstDay.join(u',').toStdString() << "\n"
                       << textLines.join(QLatin1Char('\n')).toStdString();
}
