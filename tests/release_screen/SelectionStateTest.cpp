/*
 * Drives the release screen's branch and service choices as a planner would and checks the radio
 * buttons, the selection strings, the search dialogs and the server connection afterwards. The
 * tests queue an answer with the scripted dialog driver before the click or key that opens a
 * dialog, because the dialog is answered within that very call, and then read back what the driver
 * recorded. They open the screen with the focus away from the central code, so that the code can
 * be written directly without a focus move checking it.
 */
#include "ReleaseScreenFixture.h"

#include "release_screen/Cli_cdp31400.h"

#include "core/ClientDataSet.h"
#include "core/Field.h"

#include "components/TButtonFlat.h"
#include "context/LoginContext.h"
#include "net/TNetConnection.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <functional>

namespace {

const QString agregInf = QStringLiteral("Filial agregada deve ser informada.");

class SelectionState : public ReleaseScreenTest
{
protected:
    // The services the release service lists for a central: its branches' services that the
    // operator may see.
    // Column values of a search's rows, by header, joined by '|'.
    static QStringList columnsOf(const ShownDialog &shown, const QStringList &headers)
    {
        // A header that is not among the columns gives index -1, for which value() returns an
        // empty string, so a renamed column shows up as a failed comparison and not as a crash.
        // With Filial and Código a row reads FILIAL AEROPORTO|00001.
        QList<qsizetype> at;
        for (const QString &header : headers)
            at << shown.columns.indexOf(header);
        QStringList rows;
        for (const QStringList &row : shown.rows) {
            QStringList values;
            for (const qsizetype column : at)
                values << row.value(column);
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }
};

// The selection strings and the search buttons through a planner's actions, step by step.
TEST_F(SelectionState, SelectionStringsFollowTheUsersActions)
{
    TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
    ASSERT_NE(screen, nullptr);
    TfrmLiberaCardProd &s = *screen;

    // One action and the state expected once it has run. The selections are the raw strings the
    // screen holds: empty before a choice, quoted codes joined by commas after one, and T for the
    // branches once a service search has run with Todas chosen.
    struct Step
    {
        const char *action;
        std::function<void()> run;
        bool todasFili;
        bool todosServ;
        const char *filiais;
        const char *servicos;
    };
    // The steps share one screen and build on each other, so their order matters: a central change
    // keeps the services while Todas is chosen and clears them while a branch list is. Inserting a
    // step changes the starting state of those after it.
    const Step steps[] = {
        {"central typed", [&] { s.medCdCentral->setText(QStringLiteral("0100")); }, true, true, "",
         ""},
        {"Lista for services", [&] { s.rbtListaServ->click(); }, true, false, "", ""},
        {"service search",
         [&] {
             dialogs().answerSelection(QStringLiteral("'000100001','000200001'"));
             s.sbtServico->click();
         },
         true, false, "T", "'000100001','000200001'"},
        {"another central while Todas is chosen keeps the service list",
         [&] { s.medCdCentral->setText(QStringLiteral("0200")); }, true, false, "T",
         "'000100001','000200001'"},
        {"Lista for branches empties both choices", [&] { s.rbtListaFili->click(); }, false, true,
         "", ""},
        {"branch search",
         [&] {
             dialogs().answerSelection(QStringLiteral("'0005'"));
             s.sbtFilial->click();
         },
         false, true, "'0005'", ""},
        {"Lista for services again", [&] { s.rbtListaServ->click(); }, false, false, "'0005'", ""},
        {"service search of the chosen branch",
         [&] {
             dialogs().answerSelection(QStringLiteral("'000500001'"));
             s.sbtServico->click();
         },
         false, false, "'0005'", "'000500001'"},
        {"branch search giving the same selection keeps the services",
         [&] {
             // The search runs again but returns '0005' once more, so the dependent service choice
             // stays; a changed list, as two steps further on, discards it.
             dialogs().answerSelection(QStringLiteral("'0005'"));
             s.sbtFilial->click();
         },
         false, false, "'0005'", "'000500001'"},
        {"branch search cancelled keeps everything",
         [&] {
             dialogs().answerCancel();
             s.sbtFilial->click();
         },
         false, false, "'0005'", "'000500001'"},
        {"another branch selection sends services back to Todos",
         [&] {
             dialogs().answerSelection(QStringLiteral("'0005','0006'"));
             s.sbtFilial->click();
         },
         false, true, "'0005','0006'", ""},
        {"Lista for services, then a central change resets the branches",
         [&] {
             s.rbtListaServ->click();
             s.medCdCentral->setText(QStringLiteral("0100"));
         },
         true, true, "", ""},
        {"Todos chosen again by hand empties the services",
         [&] {
             s.rbtListaServ->click();
             dialogs().answerSelection(QStringLiteral("'000100001'"));
             s.sbtServico->click();
             s.rbtTodosServ->click();
         },
         true, true, "T", ""},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.action);
        step.run();
        EXPECT_EQ(s.rbtTodosFili->isChecked(), step.todasFili);
        EXPECT_EQ(s.rbtListaFili->isChecked(), !step.todasFili);
        EXPECT_EQ(s.rbtTodosServ->isChecked(), step.todosServ);
        EXPECT_EQ(s.rbtListaServ->isChecked(), !step.todosServ);
        // The search buttons are enabled exactly while "Lista" is chosen in their group.
        EXPECT_EQ(s.sbtFilial->isEnabled(), !step.todasFili);
        EXPECT_EQ(s.sbtServico->isEnabled(), !step.todosServ);
        EXPECT_EQ(s.filiaisSelection(), QString::fromLatin1(step.filiais));
        EXPECT_EQ(s.servicosSelection(), QString::fromLatin1(step.servicos));
        // Checked after each step so that an answer no dialog took is reported under the step that
        // queued it, not at the end of the test.
        EXPECT_EQ(dialogs().pendingAnswers(), 0) << "a search that should have opened did not";
        EXPECT_FALSE(s.netLibCardProd->Connected());
    }
    // The record is not cleared between steps, so this covers the whole sequence: no message or
    // error box came up along the way.
    for (const ShownDialog &shown : dialogs().shown())
        EXPECT_EQ(shown.kind, DialogKind::MultiSelect) << shown.text.toStdString();
}

// Checks what the two searches offer: titles, texts for an empty list, key columns and rows. The
// branch search is answered with two of the central's ten branches, so that the service list can
// be seen to follow the choice and not the central.
TEST_F(SelectionState, SearchesListTheRightRowsUnderTheirTitles)
{
    TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
    ASSERT_NE(screen, nullptr);
    screen->medCdCentral->setText(QStringLiteral("0200"));
    screen->rbtListaFili->click();
    dialogs().answerSelection(QStringLiteral("'0006','0007'"));
    screen->sbtFilial->click();
    screen->rbtListaServ->click();
    dialogs().answerCancel();
    screen->sbtServico->click();

    ASSERT_EQ(dialogs().shown().size(), 2);
    const ShownDialog &branches = dialogs().shown().at(0);
    EXPECT_EQ(branches.title, QStringLiteral("Filial Agregada"));
    EXPECT_EQ(branches.emptyMessage, QStringLiteral("Não há filial agregada cadastrada."));
    EXPECT_EQ(branches.keyColumn, QStringLiteral("CDFILIAL"));
    // Compared unsorted, so the ascending order of the codes is part of the check.
    EXPECT_EQ(columnsOf(branches, {QStringLiteral("Código")}),
              (QStringList {QStringLiteral("0005"), QStringLiteral("0006"), QStringLiteral("0007"),
                            QStringLiteral("0017"), QStringLiteral("0018"), QStringLiteral("0019"),
                            QStringLiteral("0020"), QStringLiteral("0021"), QStringLiteral("0022"),
                            QStringLiteral("0023")}));

    const ShownDialog &services = dialogs().shown().at(1);
    EXPECT_EQ(services.title, QStringLiteral("Serviço"));
    EXPECT_EQ(services.emptyMessage, QStringLiteral("Não há serviço cadastrado."));
    EXPECT_EQ(services.keyColumn, QStringLiteral("CDCHAVE"));
    // Breakfast, lunch and dinner at each of the two branches chosen, and nothing else.
    QStringList listed = columnsOf(services, {QStringLiteral("Filial"), QStringLiteral("Código")});
    // Sorted here because the order of the service rows is not what is tested; two branches with
    // three services each give the six rows below.
    listed.sort();
    EXPECT_EQ(
        listed,
        (QStringList {
            QStringLiteral("FILIAL AEROPORTO|00001"), QStringLiteral("FILIAL AEROPORTO|00002"),
            QStringLiteral("FILIAL AEROPORTO|00003"), QStringLiteral("FILIAL SHOPPING|00001"),
            QStringLiteral("FILIAL SHOPPING|00002"), QStringLiteral("FILIAL SHOPPING|00003")}));
    EXPECT_EQ(screen->cdsPesqServ->RecordCount(), services.rows.size());
    EXPECT_TRUE(screen->servicosSelection().isEmpty()) << "a cancelled search chooses nothing";
    EXPECT_FALSE(screen->netLibCardProd->Connected());
}

// The service rows the planner ticked read "S" in IDMARCADO, the others "N".
TEST_F(SelectionState, TickedServicesAreMarkedInTheServiceRows)
{
    TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
    ASSERT_NE(screen, nullptr);
    screen->medCdCentral->setText(QStringLiteral("0100"));
    screen->rbtListaServ->click();
    const QStringList chosen {QStringLiteral("000100001"), QStringLiteral("000200001")};
    dialogs().answerSelection(QStringLiteral("'000100001','000200001'"));
    screen->sbtServico->click();
    ASSERT_EQ(screen->servicosSelection(), QStringLiteral("'000100001','000200001'"));

    TClientDataSet &rows = *screen->cdsPesqServ;
    // More rows than ticked ones are needed, or the N half of the check would have nothing to look
    // at.
    ASSERT_GT(rows.RecordCount(), chosen.size());
    int marked = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString key = rows.FieldByName(QStringLiteral("CDCHAVE"))->AsString();
        const QString mark = rows.FieldByName(QStringLiteral("IDMARCADO"))->AsString();
        EXPECT_EQ(mark, chosen.contains(key) ? QStringLiteral("S") : QStringLiteral("N"))
            << key.toStdString();
        marked += mark == QStringLiteral("S") ? 1 : 0;
    }
    // The loop compares only rows that exist, so a ticked key missing from the dataset would go
    // unnoticed without this count of two.
    EXPECT_EQ(marked, chosen.size());
}

// With Lista chosen for branches and none picked, the service search must stop at a message and
// move the focus to the branch group's Lista button. The closed dataset and connection show that
// it stopped before asking the server.
TEST_F(SelectionState, BranchListMissingStopsTheServiceSearchBeforeTheServer)
{
    TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
    ASSERT_NE(screen, nullptr);
    screen->medCdCentral->setText(QStringLiteral("0100"));
    screen->rbtListaFili->click();
    screen->rbtListaServ->click();
    screen->rbtListaServ->setFocus();

    dialogs().answerOk();
    QTest::keyClick(screen->rbtListaServ, Qt::Key_F9);
    EXPECT_EQ(dialogs().texts(), QStringList {agregInf});
    EXPECT_EQ(QApplication::focusWidget(), screen->rbtListaFili);
    EXPECT_FALSE(screen->cdsPesqServ->Active()) << "the server was asked";
    EXPECT_FALSE(screen->netLibCardProd->Connected());
    EXPECT_TRUE(screen->servicosSelection().isEmpty());
}

// F9 on a "Lista" button does what a click on its search button does, with any modifier and
// whether that button is enabled or not; other keys and other buttons do nothing.
TEST_F(SelectionState, F9OnAListaButtonOpensItsSearch)
{
    TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
    ASSERT_NE(screen, nullptr);
    screen->medCdCentral->setText(QStringLiteral("0100"));

    struct Case
    {
        const char *name;
        QRadioButton *target;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *searchTitle; // nullptr: no search
    };
    const Case cases[] = {
        {"F9 on services", screen->rbtListaServ, Qt::Key_F9, Qt::NoModifier, "Serviço"},
        {"Shift+F9 on services", screen->rbtListaServ, Qt::Key_F9, Qt::ShiftModifier, "Serviço"},
        {"Ctrl+F9 on services", screen->rbtListaServ, Qt::Key_F9, Qt::ControlModifier, "Serviço"},
        {"Alt+F9 on services", screen->rbtListaServ, Qt::Key_F9, Qt::AltModifier, "Serviço"},
        {"F9 on branches", screen->rbtListaFili, Qt::Key_F9, Qt::NoModifier, "Filial Agregada"},
        {"F8 on services", screen->rbtListaServ, Qt::Key_F8, Qt::NoModifier, nullptr},
        {"F10 on branches", screen->rbtListaFili, Qt::Key_F10, Qt::NoModifier, nullptr},
        {"letter x on services", screen->rbtListaServ, Qt::Key_X, Qt::NoModifier, nullptr},
        {"F9 on Todos", screen->rbtTodosServ, Qt::Key_F9, Qt::NoModifier, nullptr},
        {"F9 on Todas", screen->rbtTodosFili, Qt::Key_F9, Qt::NoModifier, nullptr},
    };
    ASSERT_FALSE(screen->sbtServico->isEnabled());
    ASSERT_FALSE(screen->sbtFilial->isEnabled());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().clear();
        // Focus is set without a click, so a Lista target stays unchecked; the two checks at the
        // end of the round confirm that F9 did not switch the group either.
        c.target->setFocus();
        if (c.searchTitle)
            dialogs().answerCancel();
        QTest::keyClick(c.target, c.key, c.modifiers);
        if (c.searchTitle) {
            ASSERT_EQ(dialogs().shown().size(), 1);
            EXPECT_EQ(dialogs().shown().first().kind, DialogKind::MultiSelect);
            EXPECT_EQ(dialogs().shown().first().title, QString::fromUtf8(c.searchTitle));
        } else {
            EXPECT_TRUE(dialogs().shown().isEmpty());
        }
        EXPECT_TRUE(screen->rbtTodosFili->isChecked());
        EXPECT_TRUE(screen->rbtTodosServ->isChecked());
    }
}

// Logged in at branch 0001, with no central code typed and Todas left chosen, the search still
// covers the central's branches and not just the operator's own: 10 * 3 + 2 gives 32 rows, of
// which FILIAL CENTRO has three. The login comes before the screen is opened and replaces the
// central one each test starts with.
TEST_F(SelectionState, AtABranchTheServiceSearchListsEveryBranchOfTheCentral)
{
    logInAtBranch(QStringLiteral("ADMIN"), QStringLiteral("0001"), QStringLiteral("FILIAL CENTRO"));
    TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
    ASSERT_NE(screen, nullptr);
    screen->rbtListaServ->click();
    dialogs().answerSelection(QStringLiteral("'000300002'"));
    screen->sbtServico->click();
    ASSERT_EQ(dialogs().shown().size(), 1);
    // The central's ten branches serve three meals each, and two of them supper too.
    const QStringList listed =
        columnsOf(dialogs().shown().first(), {QStringLiteral("Filial"), QStringLiteral("Código")});
    EXPECT_EQ(listed.size(), 10 * 3 + 2);
    EXPECT_EQ(listed.filter(QStringLiteral("|00004")),
              (QStringList {QStringLiteral("FILIAL HOSPITAL|00004"),
                            QStringLiteral("FILIAL QUARTEL|00004")}));
    EXPECT_EQ(listed.filter(QStringLiteral("FILIAL CENTRO|")).size(), 3);
    EXPECT_EQ(screen->filiaisSelection(), QStringLiteral("T"));
    EXPECT_EQ(screen->servicosSelection(), QStringLiteral("'000300002'"));
    EXPECT_EQ(screen->edtNmCentral->text(), QStringLiteral("FILIAL CENTRO"));
}

// A service list the server refuses must leave the choice as it was: an error box instead of the
// search, no services selected and the connection closed again.
TEST_F(SelectionState, FailedServiceListClosesTheConnectionAndShowsNoSearch)
{
    TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
    ASSERT_NE(screen, nullptr);
    screen->medCdCentral->setText(QStringLiteral("0100"));
    screen->rbtListaServ->click();
    // The token is replaced after the screen has opened, so that the opening runs with the valid
    // session and the service list request is what meets the unknown one.
    LoginContext context = loginContext();
    context.sessionToken = QStringLiteral("sessao-desconhecida");
    setLoginContext(context);

    dialogs().answerOk();
    screen->sbtServico->click();
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().kind, DialogKind::Error);
    EXPECT_FALSE(screen->netLibCardProd->Connected());
    EXPECT_TRUE(screen->servicosSelection().isEmpty());
}

} // namespace
