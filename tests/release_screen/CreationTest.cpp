/*
 * Opens, refuses, reopens and closes the release screen and checks what remains afterwards. A
 * successful creation sets boCriado and frmLiberaCardProd and leaves a window in the MDI area; a
 * refused or failed one must leave all three empty, or the next attempt could take a form that is
 * not there for an open one. The tests prepare the database, login or settings before opening,
 * because creation and the first activation read them. After a close, processEvents has to run
 * before the flag is tested.
 */
#include "ReleaseScreenFixture.h"

#include "release_screen/Cli_cdp31400.h"

#include "components/TBtnPesquisa.h"
#include "data/TDataSource.h"
#include "context/HostSettings.h"
#include "context/LoginContext.h"
#include "data/TADOIBQuery.h"
#include "dialogs/DialogButtons.h"
#include "errors/HostError.h"
#include "net/TNetConnection.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QStackedWidget>

namespace {

const QString cardPadr = QStringLiteral("O sistema não utiliza cardápio padronizado.");
const QString semCentral = QStringLiteral(
    "Filial não está ligada a uma central. O cadastro deve ser realizado na matriz.");

class ScreenCreation : public ReleaseScreenTest
{
protected:
    // The refusal, shown once as an information with OK, and no screen left.
    void expectRefused(const QString &text, int attempt)
    {
        // The attempt number is also the expected number of dialogs, as the callers clear the
        // record before the first attempt and not between the two.
        ASSERT_EQ(dialogs().shown().size(), attempt);
        const ShownDialog &shown = dialogs().shown().last();
        EXPECT_EQ(shown.kind, DialogKind::Information);
        EXPECT_EQ(shown.text, text);
        EXPECT_EQ(shown.buttons, QStringList {QString::fromLatin1(DialogButtons::Ok)});
        EXPECT_FALSE(boCriado);
        EXPECT_TRUE(frmLiberaCardProd.isNull());
        EXPECT_TRUE(mdiArea()->subWindowList().isEmpty());
    }
};

TEST_F(ScreenCreation, GeneralParameterOtherThanExactlySRefusesTheScreenEveryTime)
{
    struct Case
    {
        const char *name;
        QStringList apply;
    };
    const Case cases[] = {
        {"N",
         {QStringLiteral("UPDATE PARAMGERAL SET IDUTCARDPADR = 'N' WHERE CDPARGERAL = '0001'")}},
        {"lower-case s",
         {QStringLiteral("UPDATE PARAMGERAL SET IDUTCARDPADR = 's' WHERE CDPARGERAL = '0001'")}},
        {"blank",
         {QStringLiteral("UPDATE PARAMGERAL SET IDUTCARDPADR = ' ' WHERE CDPARGERAL = '0001'")}},
        {"null",
         {QStringLiteral("UPDATE PARAMGERAL SET IDUTCARDPADR = NULL WHERE CDPARGERAL = '0001'")}},
        {"no row", {QStringLiteral("DELETE FROM PARAMGERAL WHERE CDPARGERAL = '0001'")}},
    };
    // Deleting first lets one restore serve the whole table: the INSERT finds the key free whether
    // the case had updated the row or removed it.
    const QStringList restore = {
        QStringLiteral("DELETE FROM PARAMGERAL WHERE CDPARGERAL = '0001'"),
        QStringLiteral("INSERT INTO PARAMGERAL (CDPARGERAL, IDUTCARDPADR) VALUES ('0001', 'S')")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().clear();
        {
            // Lives in its own block so that the parameter is back to "S" before the screen is
            // opened again below.
            const DatabaseChange change(c.apply, restore);
            // The second attempt shows that a refusal leaves no flag behind that would make the
            // next call skip the check.
            for (int attempt = 1; attempt <= 2; ++attempt) {
                dialogs().answerOk();
                EXPECT_EQ(openScreen(), nullptr);
                expectRefused(cardPadr, attempt);
            }
        }
        // Back to "S", the same entry opens the screen.
        EXPECT_NE(openScreen(), nullptr);
        EXPECT_TRUE(boCriado);
        frmLiberaCardProd->Close();
        processEvents();
        EXPECT_FALSE(boCriado);
    }
}

TEST_F(ScreenCreation, BranchWithoutCentralRefusesTheScreenOnlyInBranchMode)
{
    struct Case
    {
        QString branch;
        bool branchMode;
        bool refused;
    };
    const Case cases[] = {
        {QStringLiteral("0008"), true, true}, // no central code
        {ExtraData::orphanBranch, true, true}, // its central names no branch
        {QStringLiteral("0001"), true, false},
        {QStringLiteral("0008"), false, false}, // at the central the check is skipped
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.branch.toStdString()
                     + (c.branchMode ? " at the branch" : " at the central"));
        dialogs().clear();
        if (c.branchMode) {
            logInAtBranch(QStringLiteral("ADMIN"), c.branch, QStringLiteral("FILIAL"));
        } else {
            // Logs in at the central and then replaces just the branch code in a copy of the
            // context. That gives branch 0008 without branch mode, so the outcome depends on the
            // mode and not on the branch.
            logIn(QStringLiteral("ADMIN"));
            LoginContext context = loginContext();
            context.branchCode = c.branch;
            setLoginContext(context);
        }
        if (c.refused) {
            for (int attempt = 1; attempt <= 2; ++attempt) {
                dialogs().answerOk();
                EXPECT_EQ(openScreen(), nullptr);
                expectRefused(semCentral, attempt);
            }
        } else {
            TfrmLiberaCardProd *screen = openScreen();
            ASSERT_NE(screen, nullptr);
            EXPECT_TRUE(dialogs().shown().isEmpty());
            // Page 1 shows the fixed branch, page 0 the choice among the branches of a central.
            EXPECT_EQ(screen->ntbFilial->currentIndex(), c.branchMode ? 1 : 0);
            screen->Close();
            processEvents();
        }
    }
}

TEST_F(ScreenCreation, LocalDatabaseFailurePassesOnAndLeavesNoScreen)
{
    // Points the local database at a file name that is not expected to exist, so that creation
    // fails when it needs the database.
    HostSettings::instance().setDatabasePath(server().directory() + QStringLiteral("/nada.db"));
    mdiArea();
    try {
        CriaLibCardAgreg();
        // A normal return has to be reported by hand, since it skips the assertion in the catch
        // block.
        ADD_FAILURE() << "the creation failure was swallowed";
    } catch (const EHostError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("banco de dados local")))
            << error.message().toStdString();
    }
    processEvents();
    EXPECT_FALSE(boCriado);
    EXPECT_TRUE(frmLiberaCardProd.isNull());
    EXPECT_TRUE(mdiArea()->subWindowList().isEmpty());
}

TEST_F(ScreenCreation, FirstActivationLoadsTheCostTypesAndSelectsTheFirst)
{
    TfrmLiberaCardProd *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    QStringList items;
    for (int i = 0; i < screen->cbbTipoCusto->count(); ++i)
        items << screen->cbbTipoCusto->itemText(i);
    // The demo's cost types by number: average, standard, last purchase.
    EXPECT_EQ(items,
              (QStringList {QStringLiteral("CUSTO MÉDIO"), QStringLiteral("CUSTO PADRÃO"),
                            QStringLiteral("ÚLTIMO CUSTO")}));
    EXPECT_EQ(screen->cbbTipoCusto->currentIndex(), 0);
    // The connection is open just for the load and is closed again once the list is filled.
    EXPECT_FALSE(screen->netCustProd->Connected());
    EXPECT_EQ(screen->ntbFilial->currentIndex(), 0);
    EXPECT_TRUE(screen->medCdCentral->isEnabled());
    EXPECT_TRUE(dialogs().shown().isEmpty());

    // Later activations change nothing, even when the cost types changed meanwhile.
    const DatabaseChange renamed(
        {QStringLiteral("UPDATE TIPOCUSTO SET NMTIPOCUSTO = 'RENOMEADO' WHERE NRTIPOCUSTO = 1")},
        {QStringLiteral("UPDATE TIPOCUSTO SET NMTIPOCUSTO = 'CUSTO MÉDIO' WHERE NRTIPOCUSTO = 1")});
    // Index 1 differs from the default, so a reload that selected the first item again would be
    // noticed.
    screen->cbbTipoCusto->setCurrentIndex(1);
    // A second window takes the activation away, which makes the Show below a real activation. The
    // ASSERT after it confirms this; if the form had not become active again, the unchanged list
    // would prove nothing.
    QMdiSubWindow *other = mdiArea()->addSubWindow(new QWidget);
    other->show();
    mdiArea()->setActiveSubWindow(other);
    screen->Show();
    processEvents();
    ASSERT_EQ(mdiArea()->activeSubWindow()->widget(), screen);
    EXPECT_EQ(screen->cbbTipoCusto->itemText(0), items.value(0));
    EXPECT_EQ(screen->cbbTipoCusto->currentIndex(), 1);
}

TEST_F(ScreenCreation, EmptyCostListLeavesNoSelectionAndShowsNoError)
{
    // Read before the DELETE, so the restore statements put back the rows the table held. The
    // two-argument arg() fills %1 and %2 in one pass, so a % inside a name is not taken for a
    // placeholder.
    const QList<QStringList> saved =
        selectRows(QStringLiteral("SELECT NRTIPOCUSTO, NMTIPOCUSTO FROM TIPOCUSTO"));
    QStringList restore;
    for (const QStringList &row : saved)
        restore << QStringLiteral(
                       "INSERT INTO TIPOCUSTO (NRTIPOCUSTO, NMTIPOCUSTO) VALUES (%1, '%2')")
                       .arg(row.value(0), row.value(1));
    const DatabaseChange empty({QStringLiteral("DELETE FROM TIPOCUSTO")}, restore);

    TfrmLiberaCardProd *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->cbbTipoCusto->count(), 0);
    // Qt reports -1 as the index of a combo box without a selection.
    EXPECT_EQ(screen->cbbTipoCusto->currentIndex(), -1);
    EXPECT_TRUE(screen->cbbTipoCusto->currentText().isEmpty());
    EXPECT_TRUE(dialogs().shown().isEmpty());
}

TEST_F(ScreenCreation, FailedFirstLoadIsNotRetriedAtTheNextActivation)
{
    LoginContext context = loginContext();
    context.serverPort = 1; // nothing listens there
    setLoginContext(context);
    dialogs().answerOk(); // the connection failure, reported by the event guard
    TfrmLiberaCardProd *screen = openScreen();
    // The failed load does not stop the opening: the form is there, with an empty list.
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().kind, DialogKind::Error);
    EXPECT_EQ(screen->cbbTipoCusto->count(), 0);
    EXPECT_FALSE(screen->netCustProd->Connected());

    // The working port is put back before the second activation. A retry would now succeed and
    // fill the list, so a count of zero shows that none was made.
    context.serverPort = server().port();
    setLoginContext(context);
    QMdiSubWindow *other = mdiArea()->addSubWindow(new QWidget);
    other->show();
    mdiArea()->setActiveSubWindow(other);
    screen->Show();
    processEvents();
    EXPECT_EQ(screen->cbbTipoCusto->count(), 0);
    EXPECT_EQ(dialogs().shown().size(), 1);
}

TEST_F(ScreenCreation, BranchModeFixesCentralAndBranchInOrder)
{
    logInAtBranch(QStringLiteral("ADMIN"), QStringLiteral("0001"), QStringLiteral("FILIAL CENTRO"));
    TfrmLiberaCardProd *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(dialogs().shown().isEmpty());
    EXPECT_EQ(screen->ntbFilial->currentIndex(), 1);
    EXPECT_EQ(screen->ntbFilial->currentWidget()->objectName(), QStringLiteral("FILIAL"));
    EXPECT_FALSE(screen->lblCentral->isEnabled());
    EXPECT_FALSE(screen->medCdCentral->isEnabled());
    EXPECT_FALSE(screen->btnCentral->isEnabled());
    EXPECT_EQ(screen->medCdFilial->text(), QStringLiteral("0001"));
    EXPECT_EQ(screen->edtNmFilial->text(), QStringLiteral("FILIAL CENTRO"));
    EXPECT_EQ(screen->medCdCentral->text(), QStringLiteral("0100"));
    // Written after the code, whose change handler clears it.
    EXPECT_EQ(screen->edtNmCentral->text(), QStringLiteral("CENTRAL NORTE"));
    EXPECT_TRUE(screen->rbtTodosFili->isChecked());
    // Finding the central for 0001 must leave no query open behind it; the values are already in
    // the boxes.
    EXPECT_FALSE(screen->qryPesqCentral->Active());
    EXPECT_FALSE(screen->cbbTipoCusto->currentText().isEmpty());
    for (QWidget *fixed :
         QList<QWidget *> {screen->medCdFilial, screen->edtNmFilial, screen->btnFilialAgreg})
        EXPECT_FALSE(fixed->isEnabled()) << fixed->objectName().toStdString();
}

TEST_F(ScreenCreation, ClosingClearsTheFlagSoTheNextOpenIsFresh)
{
    TfrmLiberaCardProd *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(boCriado);
    screen->medCdCentral->setText(QStringLiteral("0100"));
    // With the form open, a second call must keep it: the text written just before would be gone
    // from a new one.
    CriaLibCardAgreg();
    EXPECT_EQ(frmLiberaCardProd.data(), screen);
    EXPECT_EQ(screen->medCdCentral->text(), QStringLiteral("0100"));

    screen->Close();
    processEvents();
    EXPECT_FALSE(boCriado);
    TfrmLiberaCardProd *fresh = openScreen();
    ASSERT_NE(fresh, nullptr);
    // The empty box is the proof of a new form. Comparing pointers would not do, as a new object
    // can be given an address that was freed before.
    EXPECT_TRUE(fresh->medCdCentral->text().isEmpty());
}

} // namespace
