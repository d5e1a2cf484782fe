/*
 * Checks the input validation of the release screen by calling ValidaDados directly, without
 * starting a release. A refusal shows one error dialog, moves the focus to the control at fault
 * and then throws an EHostError marked as already shown; a pass returns quietly with both
 * selection strings filled. A table of cases covers the order of the checks at the central, and
 * separate tests cover a login at a branch and a service lookup that fails. A probe around the
 * dialog driver records the focus at the moment of each dialog, which cannot be read afterwards.
 */
#include "ReleaseScreenFixture.h"

#include "release_screen/Cli_cdp31400.h"

#include "core/ClientDataSet.h"

#include "components/TButtonFlat.h"
#include "components/TBtnPesquisa.h"
#include "data/TDataSource.h"
#include "components/TDateEditPlus.h"
#include "context/LoginContext.h"
#include "dialogs/DialogLayer.h"
#include "errors/HostError.h"
#include "net/TNetConnection.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>

namespace {

// Forwards to the scripted driver and notes which control had the focus when each dialog came.
class FocusProbe : public DialogDriver
{
public:
    // Creating the probe installs it as the dialog driver. The installation is the last member, so
    // it is made once the inner driver is bound and is the first to go when the probe ends.
    explicit FocusProbe(DialogDriver &inner)
        : m_inner(inner)
        , m_installation(this)
    { }
    DialogAnswer ask(const DialogRequest &request) override
    {
        // The focus is read before the request is passed on, because the caller may move it as
        // soon as the answer returns.
        const QWidget *focus = QApplication::focusWidget();
        focusAtDialog << (focus ? focus->objectName() : QString());
        return m_inner.ask(request);
    }
    QStringList focusAtDialog;

private:
    // Only referred to, so the inner driver must outlive the probe.
    DialogDriver &m_inner;
    ScopedDialogDriver m_installation;
};

const QString month = QStringLiteral("05/2024");

class InputValidation : public ReleaseScreenTest
{
};

TEST_F(InputValidation, ChecksRunInOrderWithTheirMessagesAndFocus)
{
    using Setup = std::function<void(TfrmLiberaCardProd &, ScriptedDialogDriver &)>;
    // One wrong or right input and all that must hold after the check. The two focus fields differ
    // where the focus moves only after the message is closed: an empty central is reported with
    // the focus still on cbbTipoCusto, and medCdCentral gets it afterwards.
    struct Case
    {
        const char *name;
        Setup setup;
        QString message; // empty: the check passes
        const char *focusAtMessage; // the control focused while the message is shown
        const char *focusAfter;
        const char *filiaisAfter;
        const char *servicosAfter;
        bool connectedAfter = false;
    };
    // Builds a setup that types a central code and a month. It stands alone in the table or is
    // called inside a longer setup, as in central("0100", "")(s, d). The captured pointers refer
    // to string literals, so they stay valid until the setup runs.
    const auto central = [](const char *code, const char *monthText = "05/2024") {
        return [code, monthText](TfrmLiberaCardProd &s, ScriptedDialogDriver &) {
            s.medCdCentral->setText(QString::fromLatin1(code));
            s.depMesCard->lineEdit()->setText(QString::fromLatin1(monthText));
        };
    };
    const auto chooseBranches = [](TfrmLiberaCardProd &s, ScriptedDialogDriver &d) {
        s.rbtListaFili->click();
        d.answerSelection(QStringLiteral("'0002','0003'"));
        s.sbtFilial->click();
    };
    // The cases follow the order of the checks: a malformed month, the central, the branches, the
    // cost type, a missing month and the services. With two faults the earlier check must win.
    // From the cost type on, the branch string is "T" since the branch check has passed by then.
    // The code "100" passes, so a central may be typed without its leading zero.
    const Case cases[] = {
        {"invalid month before anything else",
         [&](TfrmLiberaCardProd &s, ScriptedDialogDriver &d) { central("", "13/2024")(s, d); },
         QStringLiteral("Data inválida."), "cbbTipoCusto", "cbbTipoCusto", "", ""},
        {"empty central", central(""), QStringLiteral("Central deve ser informada."),
         "cbbTipoCusto", "medCdCentral", "", ""},
        {"empty central and empty month: the central first", central("", ""),
         QStringLiteral("Central deve ser informada."), "cbbTipoCusto", "medCdCentral", "", ""},
        {"a branch is no central", central("1"), QStringLiteral("Central não cadastrada."),
         "cbbTipoCusto", "medCdCentral", "", ""},
        {"central without branches", central("0300"),
         QStringLiteral("Não há filial agregada cadastrada."), "rbtTodosFili", "rbtTodosFili", "",
         ""},
        {"Lista without branches",
         [&](TfrmLiberaCardProd &s, ScriptedDialogDriver &d) {
             central("0100")(s, d);
             s.rbtListaFili->click();
         },
         QStringLiteral("Filial agregada deve ser informada."), "cbbTipoCusto", "rbtListaFili", "",
         ""},
        {"no cost type, and no month: the cost type first",
         [&](TfrmLiberaCardProd &s, ScriptedDialogDriver &d) {
             central("0100", "")(s, d);
             s.cbbTipoCusto->clear();
         },
         QStringLiteral("Não há tipo de custo parametrizado."), "cbbTipoCusto", "cbbTipoCusto", "T",
         ""},
        {"no month", central("0100", ""), QStringLiteral("Data deve ser informada."),
         "cbbTipoCusto", "depMesCard", "T", ""},
        {"all services of branches that have none", central("0400"),
         QStringLiteral("Não há serviço cadastrado."), "rbtTodosServ", "rbtTodosServ", "T", ""},
        {"Lista without services",
         [&](TfrmLiberaCardProd &s, ScriptedDialogDriver &d) {
             central("0100")(s, d);
             s.rbtListaServ->click();
         },
         QStringLiteral("Serviço deve ser informado."), "cbbTipoCusto", "rbtListaServ", "T", ""},
        {"Lista with the T the month lookup left",
         [&](TfrmLiberaCardProd &s, ScriptedDialogDriver &d) {
             // The cancelled month lookup leaves "T" in the service string although Lista is
             // chosen. The check must take that as no services chosen instead of as all of them.
             central("0100")(s, d);
             s.rbtListaServ->click();
             d.answerCancel();
             s.btpMes->execute();
         },
         QStringLiteral("Serviço deve ser informado."), "cbbTipoCusto", "rbtListaServ", "T", "T",
         true}, // the month lookup left it connected; this check does not touch it
        {"all branches, all services", central("100"), QString(), nullptr, "cbbTipoCusto", "T", "T",
         true},
        {"chosen branches and services",
         [&](TfrmLiberaCardProd &s, ScriptedDialogDriver &d) {
             // With the services already picked from a list the check has nothing to load, so the
             // connection stays closed, unlike in the case of all services.
             central("0100")(s, d);
             chooseBranches(s, d);
             s.rbtListaServ->click();
             d.answerSelection(QStringLiteral("'000200001'"));
             s.sbtServico->click();
         },
         QString(), nullptr, "cbbTipoCusto", "'0002','0003'", "'000200001'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().clear();
        TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
        ASSERT_NE(screen, nullptr);
        c.setup(*screen, dialogs());
        // An answer not used by the setup would be given to the dialog under test.
        ASSERT_EQ(dialogs().pendingAnswers(), 0);
        // Some setups open searches of their own; the count lets the dialogs of ValidaDados be
        // told apart from those.
        const qsizetype shownBefore = dialogs().shown().size();
        // The setup may have moved the focus. Starting from this control makes an unchanged focus
        // visible as "cbbTipoCusto" in the expectations.
        screen->cbbTipoCusto->setFocus();
        ASSERT_EQ(focusName(*screen), QStringLiteral("cbbTipoCusto"));

        // Installed only after the setup, so that it notes no focus for the searches made there.
        // It is removed at the end of each pass.
        FocusProbe probe(dialogs());
        if (!c.message.isEmpty())
            dialogs().answerOk();
        bool refused = false;
        try {
            screen->ValidaDados();
        } catch (const EHostError &error) {
            refused = true;
            EXPECT_EQ(error.message(), c.message);
            // The mark tells whoever catches the error that the user has seen the message, so that
            // it is not shown a second time.
            EXPECT_TRUE(error.alreadyShown());
        }
        EXPECT_EQ(refused, !c.message.isEmpty());
        const QList<ShownDialog> shown = dialogs().shown().mid(shownBefore);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty());
        } else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown.first().kind, DialogKind::Error);
            EXPECT_EQ(shown.first().text, c.message);
            EXPECT_EQ(probe.focusAtDialog, QStringList {QString::fromLatin1(c.focusAtMessage)});
        }
        EXPECT_EQ(focusName(*screen), QString::fromLatin1(c.focusAfter));
        EXPECT_EQ(screen->filiaisSelection(), QString::fromLatin1(c.filiaisAfter));
        EXPECT_EQ(screen->servicosSelection(), QString::fromLatin1(c.servicosAfter));
        // A passed check of all services leaves the release service connected, its services
        // loaded; a failed one closes it.
        EXPECT_EQ(screen->netLibCardProd->Connected(), c.connectedAfter);
        if (c.message.isEmpty() && screen->rbtTodosServ->isChecked()) {
            EXPECT_FALSE(screen->cdsPesqServ->IsEmpty());
        }
        screen->Close();
        processEvents();
    }
}

TEST_F(InputValidation, AtABranchTheBranchIsTheSelection)
{
    logInAtBranch(QStringLiteral("ADMIN"), QStringLiteral("0003"),
                  QStringLiteral("FILIAL HOSPITAL"));
    TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
    ASSERT_NE(screen, nullptr);
    screen->depMesCard->lineEdit()->setText(month);

    // With a service list.
    screen->rbtListaServ->click();
    dialogs().answerSelection(QStringLiteral("'000300001'"));
    screen->sbtServico->click();
    // This one dialog is the service search. The count staying at one further down means that
    // ValidaDados showed nothing.
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(screen->filiaisSelection(), QStringLiteral("T"));
    screen->ValidaDados();
    EXPECT_EQ(dialogs().shown().size(), 1);
    // The check replaces the "T" left by the search with the branch of the login, written without
    // the quotes that a searched selection has.
    EXPECT_EQ(screen->filiaisSelection(), QStringLiteral("0003"));
    EXPECT_EQ(screen->servicosSelection(), QStringLiteral("'000300001'"));
    EXPECT_EQ(screen->edtNmCentral->text(), QStringLiteral("FILIAL HOSPITAL"));

    // The hidden central-mode buttons say nothing at a branch, even "Lista" with no branch.
    screen->rbtListaFili->setChecked(true);
    ASSERT_TRUE(screen->filiaisSelection().isEmpty());
    screen->ValidaDados();
    EXPECT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(screen->filiaisSelection(), QStringLiteral("0003"));
    EXPECT_EQ(screen->servicosSelection(), QStringLiteral("T"));
    EXPECT_TRUE(screen->netLibCardProd->Connected());
}

TEST_F(InputValidation, FailedServiceLookupClosesTheConnection)
{
    TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
    ASSERT_NE(screen, nullptr);
    screen->medCdCentral->setText(QStringLiteral("0100"));
    screen->depMesCard->lineEdit()->setText(month);
    // The connection is opened beforehand, so that finding it closed at the end shows that the
    // failure closed it.
    screen->netLibCardProd->setConnected(true);
    LoginContext context = loginContext();
    // An unknown session makes the lookup fail at the server, although the central and the month
    // are valid.
    context.sessionToken = QStringLiteral("sessao-desconhecida");
    setLoginContext(context);
    EXPECT_THROW(screen->ValidaDados(), EHostError);
    EXPECT_FALSE(screen->netLibCardProd->Connected());
    EXPECT_TRUE(dialogs().shown().isEmpty()) << "shown by whoever catches it";
}

} // namespace
