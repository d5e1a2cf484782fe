// The history screen against the demo server: what it lists, to whom, a page at a time, and what
// its choices and its list's filter and order do.

#include "HistoryFixture.h"
#include "TextFitCheck.h"

#include "release_history/Cli_cdp31402.h"
#include "release_history/TfrmHistLiberacao.h"
#include "release_history/TfrmRelHistLiberacao.h"

#include "core/ClientDataSet.h"

#include "components/TButtonFlat.h"
#include "components/TDateEditPlus.h"
#include "dialogs/DialogLayer.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QToolButton>

namespace {

using HistoryScreen = HistoryTest;

// Joining keeps the order of the rows, so one comparison covers both content and sequence. Two
// empty lists compare equal, which is why some tests also check the number of rows.
QString joined(const QStringList &rows)
{
    return rows.join(QLatin1Char('\n'));
}

TEST_F(HistoryScreen, ListsEveryChangeOnceNewestFirstWithTheSupervisorNamed)
{
    // Its own dialogs are cleared before it returns, so whatever dialogs().shown() holds later
    // comes from the history screen.
    ASSERT_TRUE(ensureReleased());
    logIn(QStringLiteral("SUP"));
    TfrmHistLiberacao &screen = openHistory(QStringLiteral("0100"), releasedMonth());
    screen.sbtConfirma->click();

    EXPECT_TRUE(dialogs().shown().isEmpty()) << dialogs().texts().join('|').toStdString();
    EXPECT_TRUE(screen.allPagesFetched());
    const QStringList rows = listed(screen);
    // The log table is read directly, past the screen and its paging, and so serves as the
    // independent record of what must be listed and in which order.
    EXPECT_EQ(joined(rows), joined(audited(releasedMonth())));
    ASSERT_EQ(rows.size(), centralMenus);

    // The log's menus were released with SUP's authorization, the others without one.
    QStringList authorized;
    TClientDataSet &data = *screen.cdsHistorico;
    for (data.First(); !data.Eof(); data.Next()) {
        const QString menu = data.FieldByName(QStringLiteral("CDFILIAL"))->AsString() + '/'
            + data.FieldByName(QStringLiteral("CDSERVFILI"))->AsString();
        const QString supervisor = data.FieldByName(QStringLiteral("CDSUPERVISOR"))->AsString();
        EXPECT_EQ(data.FieldByName(QStringLiteral("CDOPERADOR"))->AsString(), "ADMIN");
        // Rows without a supervisor are plain releases and are left out; the comparison with
        // outsideTarget below then fails both for a missing authorization and for one too many.
        if (!supervisor.isEmpty()) {
            EXPECT_EQ(supervisor, QStringLiteral("SUP"));
            EXPECT_EQ(data.FieldByName(QStringLiteral("DSACAO"))->AsString(),
                      QStringLiteral("Liberação autorizada"));
            authorized << menu;
        }
    }
    // The rows come newest first, while outsideTarget is written in ascending order, so the menus
    // are sorted before the two are compared.
    authorized.sort();
    EXPECT_EQ(joined(authorized), joined(outsideTarget));

    // The list names its columns in Portuguese, the supervisor's among them.
    QStringList headings;
    const QAbstractItemModel *model = screen.grdHistorico->model();
    for (int column = 0; column < model->columnCount(); ++column)
        headings << model->headerData(column, Qt::Horizontal).toString();
    // The captions hold accented letters in UTF-8, hence fromUtf8. Only their presence is checked,
    // so further columns or another column order do not fail the test.
    for (const char *heading : {"Quando", "Operador", "Ação", "Filial", "Serviço", "Mês", "Antes",
                                "Depois", "Custo", "Tipo de custo", "Autorizado por"})
        EXPECT_TRUE(headings.contains(QString::fromUtf8(heading))) << heading;
    // The number is written out here, so it has to change together with centralMenus.
    EXPECT_EQ(screen.lblTotal->text(), QStringLiteral("32 alterações"));
}

TEST_F(HistoryScreen, APlannerIsRefusedWithTheServersMessage)
{
    // The month must have rows, or the empty list below would say nothing about the refusal.
    ASSERT_TRUE(ensureReleased());
    logIn(QStringLiteral("PLAN"));
    TfrmHistLiberacao &screen = openHistory(QStringLiteral("0100"), releasedMonth());
    dialogs().answerOk();
    screen.sbtConfirma->click();

    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().kind, DialogKind::Error);
    EXPECT_EQ(dialogs().shown().first().text,
              QStringLiteral("Operador não tem permissão para consultar o histórico de "
                             "liberações."));
    EXPECT_EQ(screen.cdsHistorico->RecordCount(), 0);
    // A refused query leaves nothing that a scroll or a print would go on with.
    EXPECT_TRUE(screen.allPagesFetched());
}

TEST_F(HistoryScreen, ScrollingToTheEndFetchesTheNextPageAndEveryRowOnce)
{
    ASSERT_TRUE(ensureReleased());
    logIn(QStringLiteral("SUP"));
    // Read before the block is inserted further down, so it holds the log as the query's first
    // page saw it.
    const QStringList before = audited(releasedMonth());
    TfrmHistLiberacao &screen = openHistory(QStringLiteral("0100"), releasedMonth());
    screen.setPageRows(5);
    screen.sbtConfirma->click();
    processEvents();

    // The first pages fill the list and no more: the rest waits for the scroll.
    const int firstRows = screen.cdsHistorico->RecordCount();
    EXPECT_GT(firstRows, 0);
    // Five rows a page may take several pages to fill the grid, so the exact number depends on its
    // height. The test asks just for more than none and fewer than 32.
    EXPECT_LT(firstRows, centralMenus);
    EXPECT_FALSE(screen.allPagesFetched());
    EXPECT_EQ(screen.lblTotal->text(),
              QStringLiteral("%1 alterações (role para ver mais)").arg(firstRows));

    // A block recorded meanwhile is newer than the query's pages and moves no row among them.
    const DatabaseChange recorded(
        {QStringLiteral("INSERT INTO LOGLIBCARD (DTLOG, CDOPERADOR, CDFILIAL, CDSERVFILI, DTMES, "
                        "IDACAO, IDCARDLIBANT, VRCUSTOLIB, NRTIPOCUSTO, IDFORAMETA, DSMETODO) "
                        "VALUES (CURRENT_TIMESTAMP, 'ADMIN', '0001', '00001', '%1', 'B', 'S', 1, "
                        "1, 'N', 'Exec_Liberacao')")
             .arg(releasedMonth().toString(Qt::ISODate))},
        {QStringLiteral("DELETE FROM LOGLIBCARD WHERE DSMETODO = 'Exec_Liberacao' AND "
                        "IDACAO = 'B' AND CDFILIAL = '0001' AND CDSERVFILI = '00001'")});

    QScrollBar *scroll = screen.grdHistorico->verticalScrollBar();
    int pagesBefore = screen.pagesFetched();
    // A round fetches at least one page or reports a failure, so 32 rounds are ample for 32 rows,
    // and a screen that never finishes ends the loop instead of hanging the test.
    for (int round = 0; round < centralMenus && !screen.allPagesFetched(); ++round) {
        // Pending events let the grid lay out the rows just added, which brings the scroll bar's
        // range up to date.
        processEvents();
        // With no range to scroll, setValue would change nothing and no fetch could follow, so the
        // test stops here with a clear cause.
        ASSERT_GT(scroll->maximum(), 0);
        // Kept before scrolling, because the fetch adds rows and so moves the maximum; the check
        // at the end of the round needs the old position.
        const int end = scroll->maximum();
        scroll->setValue(end);
        EXPECT_GT(screen.pagesFetched(), pagesBefore) << "the scroll to the end fetched nothing";
        pagesBefore = screen.pagesFetched();
        // The list stays where the reader scrolled to, the new rows below.
        processEvents();
        EXPECT_EQ(scroll->value(), end);
    }
    EXPECT_TRUE(screen.allPagesFetched());
    EXPECT_GT(screen.pagesFetched(), 2);

    const QList<int> logs = listedLogs(screen);
    // A set drops repeats, so it is smaller than the list as soon as one log number came in two
    // pages.
    EXPECT_EQ(QSet<int>(logs.begin(), logs.end()).size(), logs.size()) << "a row came twice";
    // Equality with the earlier reading also shows that the block inserted meanwhile did not slip
    // into the list.
    EXPECT_EQ(joined(listed(screen)), joined(before));
    EXPECT_TRUE(dialogs().shown().isEmpty()) << dialogs().texts().join('|').toStdString();
}

// Each case makes one choice on a new screen and pairs it with the SQL condition that should
// select the same log rows. The lambdas capture nothing, so the dialog driver is handed to them
// along with the screen.
TEST_F(HistoryScreen, TheChoicesReachTheServer)
{
    ASSERT_TRUE(ensureReleased());
    logIn(QStringLiteral("SUP"));
    struct Case
    {
        const char *name;
        std::function<void(ScriptedDialogDriver &, TfrmHistLiberacao &)> choose;
        QString where;
    };
    const Case cases[] = {
        {"action authorized",
         [](ScriptedDialogDriver &, TfrmHistLiberacao &s) { s.cbbAcao->setCurrentIndex(3); },
         QStringLiteral("AND L.CDSUPERVISOR IS NOT NULL")},
        {"action block",
         [](ScriptedDialogDriver &d, TfrmHistLiberacao &s) {
             s.cbbAcao->setCurrentIndex(2);
             // The month was released and not blocked, so this choice can find nothing; the answer
             // is for the message that then appears.
             d.answerOk();
         },
         QStringLiteral("AND L.IDACAO = 'B'")},
        {"operator",
         [](ScriptedDialogDriver &d, TfrmHistLiberacao &s) {
             // Typed in lower case while the condition looks for 'SUP'. The releases were made by
             // ADMIN, so an empty result and its message are prepared for here as well.
             s.edtOperador->setText(QStringLiteral("sup"));
             d.answerOk();
         },
         QStringLiteral("AND L.CDOPERADOR = 'SUP'")},
        {"branches",
         [](ScriptedDialogDriver &d, TfrmHistLiberacao &s) {
             s.rbtListaFili->click();
             d.answerSelection(QStringLiteral("'0001','0015'"));
             s.sbtFilial->click();
         },
         QStringLiteral("AND L.CDFILIAL IN ('0001', '0015')")},
        {"services",
         [](ScriptedDialogDriver &d, TfrmHistLiberacao &s) {
             s.rbtListaServ->click();
             // A service is picked by branch and service code run together: '000100003' is service
             // 00003 of branch 0001, matching the joined columns in the condition.
             d.answerSelection(QStringLiteral("'000100003','000200001'"));
             s.sbtServico->click();
         },
         QStringLiteral("AND L.CDFILIAL || L.CDSERVFILI IN ('000100003', '000200001')")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmHistLiberacao &screen = openHistory(QStringLiteral("0100"), releasedMonth());
        c.choose(dialogs(), screen);
        screen.sbtConfirma->click();
        const QStringList expected = audited(releasedMonth(), c.where);
        EXPECT_EQ(joined(listed(screen)), joined(expected));
        // Each condition has to leave something out, or a choice that the screen ignored would
        // pass unnoticed.
        EXPECT_LT(expected.size(), centralMenus);
        if (expected.isEmpty()) {
            // Stops the test before last() is called on an empty list, which is not allowed.
            ASSERT_FALSE(dialogs().shown().isEmpty());
            EXPECT_EQ(dialogs().shown().last().text,
                      QStringLiteral("Não há alterações registradas para a escolha."));
        }
        // The module entry reuses a screen that is still open, so this one must be gone before the
        // next case, or its choices would carry over. Clearing the dialogs also keeps one case's
        // messages out of the next.
        screen.Close();
        processEvents();
        dialogs().clear();
    }
}

TEST_F(HistoryScreen, TheListFiltersAndSortsItsRows)
{
    ASSERT_TRUE(ensureReleased());
    logIn(QStringLiteral("SUP"));
    TfrmHistLiberacao &screen = openHistory(QStringLiteral("0100"), releasedMonth());
    screen.sbtConfirma->click();
    // All 32 rows are in before the filter is set, so the smaller counts below come from the
    // filter and not from pages still to fetch.
    ASSERT_EQ(screen.cdsHistorico->RecordCount(), centralMenus);

    screen.cbbCampoFiltro->setCurrentIndex(screen.cbbCampoFiltro->findText("Autorizado por"));
    screen.edtFiltro->setText(QStringLiteral("SUP"));
    EXPECT_EQ(joined(listed(screen)),
              joined(audited(releasedMonth(), QStringLiteral("AND L.CDSUPERVISOR = 'SUP'"))));
    EXPECT_EQ(screen.lblTotal->text(), QStringLiteral("5 alterações"));
    // The dataset, the total and the grid's model are checked one by one, as each could miss the
    // filter on its own.
    EXPECT_EQ(screen.grdHistorico->model()->rowCount(), 5);

    // A quote in the value is part of it, not the end of the filter's literal.
    screen.edtFiltro->setText(QStringLiteral("S'UP"));
    EXPECT_EQ(screen.cdsHistorico->RecordCount(), 0);
    EXPECT_TRUE(dialogs().shown().isEmpty()) << dialogs().texts().join('|').toStdString();

    // The filter goes first, so that the new order is tested on all 32 rows.
    screen.edtFiltro->clear();
    screen.cbbOrdem->setCurrentIndex(screen.cbbOrdem->findText("Filial e serviço"));
    QStringList menus;
    TClientDataSet &data = *screen.cdsHistorico;
    for (data.First(); !data.Eof(); data.Next())
        menus << data.FieldByName(QStringLiteral("CDFILIAL"))->AsString() + '/'
                + data.FieldByName(QStringLiteral("CDSERVFILI"))->AsString();
    ASSERT_EQ(menus.size(), centralMenus);
    QStringList sorted = menus;
    // The codes have a fixed width with leading zeros, so sorting "0001/00003" as text orders by
    // branch and then by service.
    sorted.sort();
    EXPECT_EQ(menus, sorted);
    // Guards against an order choice that does nothing: by branch and service the rows must stand
    // differently from newest first.
    EXPECT_NE(joined(listed(screen)), joined(audited(releasedMonth())));

    // Back to the server's order: newest first.
    screen.cbbOrdem->setCurrentIndex(0);
    EXPECT_EQ(joined(listed(screen)), joined(audited(releasedMonth())));
}

// No query is run, so no released month is needed. The second call must leave the same object in
// frmHistLiberacao and the area with a single window.
TEST_F(HistoryScreen, TheModuleEntryOpensOneScreenAndBringsItForward)
{
    logIn(QStringLiteral("SUP"));
    QMdiArea *area = mdiArea();
    CriaHistLiberacao();
    processEvents();
    TfrmHistLiberacao *first = frmHistLiberacao.data();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Histórico de liberações"));
    CriaHistLiberacao();
    processEvents();
    EXPECT_EQ(frmHistLiberacao.data(), first);
    ASSERT_EQ(area->subWindowList().size(), 1);
    EXPECT_EQ(area->activeSubWindow()->widget(), first);
}

// Every label, button and caption of the screen and of its report fits its control.
TEST_F(HistoryScreen, EveryTextFitsItsControl)
{
    ASSERT_TRUE(ensureReleased());
    logIn(QStringLiteral("SUP"));
    TfrmHistLiberacao &screen = openHistory(QStringLiteral("0100"), releasedMonth());
    // The query fills in the total, so that its text is measured too.
    screen.sbtConfirma->click();
    const QStringList onScreen = textsWiderThanTheirControls(&screen);
    EXPECT_TRUE(onScreen.isEmpty()) << onScreen.join(QLatin1Char('\n')).toStdString();
    // The choices of the drop-down lists, beside their arrow.
    for (const QComboBox *box : {screen.cbbAcao, screen.cbbCampoFiltro, screen.cbbOrdem}) {
        for (int index = 0; index < box->count(); ++index) {
            const QString text = box->itemText(index);
            EXPECT_LE(box->fontMetrics().horizontalAdvance(text) + 24, box->width())
                << box->objectName().toStdString() << ": " << text.toStdString();
        }
    }

    QStringList inReport;
    // Without this flag a report that never opened would leave inReport empty and pass as fitting.
    bool seen = false;
    HistoryReportProbe probe([&](TfrmRelHistLiberacao &report) {
        seen = true;
        // Measured inside the modal loop, while the report is shown and its controls have their
        // real sizes.
        inReport = textsWiderThanTheirControls(&report);
    });
    screen.sbtImprimir->click();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(inReport.isEmpty()) << inReport.join(QLatin1Char('\n')).toStdString();
}

// At a branch the central is the branch's own and the list holds that branch alone; a branch
// without a central gets no screen.
TEST_F(HistoryScreen, AtABranchTheHistoryIsTheBranchsOwn)
{
    ASSERT_TRUE(ensureReleased());
    logInAtBranch(QStringLiteral("SUP"), QStringLiteral("0002"), QStringLiteral("FILIAL PORTO"));
    // The central is left empty so that the check below sees the value the screen filled in by
    // itself.
    TfrmHistLiberacao &screen = openHistory(QString(), releasedMonth());
    EXPECT_EQ(screen.medCdCentral->text(), QStringLiteral("0100"));
    EXPECT_FALSE(screen.medCdCentral->isEnabled());
    EXPECT_FALSE(screen.rbtListaFili->isEnabled());
    screen.sbtConfirma->click();
    const QStringList expected =
        audited(releasedMonth(), QStringLiteral("AND L.CDFILIAL = '0002'"));
    // Without rows for branch 0002 the comparison would hold between two empty lists and prove
    // nothing.
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(joined(listed(screen)), joined(expected));
    EXPECT_TRUE(dialogs().shown().isEmpty()) << dialogs().texts().join('|').toStdString();
    // The first screen has to be gone before the second login, or frmHistLiberacao would still
    // point to it and the null check below would fail.
    screen.Close();
    processEvents();

    logInAtBranch(QStringLiteral("ADMIN"), ExtraData::orphanBranch, QStringLiteral("FILIAL ORFA"));
    dialogs().answerOk();
    CriaHistLiberacao();
    processEvents();
    EXPECT_TRUE(frmHistLiberacao.isNull());
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().text,
              QStringLiteral("Filial não está ligada a uma central. O cadastro deve ser realizado "
                             "na matriz."));
}

TEST_F(HistoryScreen, TheCentralAndTheMonthMustBeGiven)
{
    logIn(QStringLiteral("SUP"));
    struct Case
    {
        const char *central;
        const char *month;
        const char *shown;
    };
    // The first two cases pin the exact message. The third gives a central that is filled in but
    // unknown, and with nullptr just requires one dialog, whatever its text.
    const Case cases[] = {
        {"", "05/2024", "Central deve ser informada."},
        {"0100", "", "Mês deve ser informado."},
        {"9999", "05/2024", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.central);
        // A null date turns into empty text, so both fields start blank and the case writes them
        // as raw text, including the empty ones.
        TfrmHistLiberacao &screen = openHistory(QString(), QDate());
        screen.medCdCentral->setText(QString::fromLatin1(c.central));
        screen.depMesCard->lineEdit()->setText(QString::fromLatin1(c.month));
        dialogs().answerOk();
        screen.sbtConfirma->click();
        ASSERT_EQ(dialogs().shown().size(), 1);
        if (c.shown) {
            EXPECT_EQ(dialogs().shown().first().text, QString::fromUtf8(c.shown));
        }
        // The refusal must come before the first page is asked for, so the count of pages stays at
        // zero in all three cases.
        EXPECT_EQ(screen.pagesFetched(), 0) << "nothing is asked of the server";
        screen.Close();
        processEvents();
        dialogs().clear();
    }
}

} // namespace
