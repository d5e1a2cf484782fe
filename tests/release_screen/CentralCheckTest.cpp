/*
 * Puts central codes through the release screen's check and compares the code, name, dialogs and
 * focus that result. The check is reached in three ways: by calling Vd_CdFilial directly, by
 * moving the focus out of the box, and through the lookup button. The answer to a dialog is queued
 * before the step that opens it, since the dialog runs inside that step. Changing the code clears
 * the name box, so a name has to be written after its code, by the tests as well as by the screen.
 */
#include "ReleaseScreenFixture.h"

#include "release_screen/Cli_cdp31400.h"

#include "components/TBtnPesquisa.h"
#include "data/TADOIBQuery.h"
#include "data/TDataSource.h"
#include "errors/HostError.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

const QString centralInf = QStringLiteral("Central deve ser informada.");
const QString centralNCad = QStringLiteral("Central não cadastrada.");
const QString filialNCad = QStringLiteral("Filial não cadastrada.");
const QString semPermissao = QStringLiteral("Operador sem permissão para a filial.");

class CentralCheck : public ReleaseScreenTest
{
};

TEST_F(CentralCheck, CodeIsAdjustedCheckedAndNamedOrRefusedWithFocusBack)
{
    struct Case
    {
        const char *name;
        const char *operatorCode;
        const char *typed;
        bool required;
        QString error; // empty: accepted
        const char *codeAfter;
        const char *nameAfter; // nullptr: the name box keeps what it held
    };
    // The adjusted code stays in the box even when it is refused: "1" becomes "0001", and "zz"
    // becomes "ZZ" without added zeros. The messages differ by cause: 0001 is a branch but no
    // central, while ZZ is not found at all. An accepted empty code leaves the name alone; a
    // refused one clears it.
    const Case cases[] = {
        {"empty, not required", "ADMIN", "", false, QString(), "", nullptr},
        {"empty, required", "ADMIN", "", true, centralInf, "", ""},
        {"padded to a central", "ADMIN", "100", false, QString(), "0100", "CENTRAL NORTE"},
        {"exact central", "ADMIN", "0200", true, QString(), "0200", "CENTRAL SUL"},
        {"a branch is no central", "ADMIN", "1", true, centralNCad, "0001", ""},
        {"unknown code", "ADMIN", "zz", false, filialNCad, "ZZ", ""},
        {"central of another operator", "PLAN", "0200", true, semPermissao, "0200", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        logIn(QString::fromLatin1(c.operatorCode));
        // Empties the record of shown dialogs, so the count of one below belongs to this row
        // alone.
        dialogs().clear();
        TfrmLiberaCardProd *screen = openScreen();
        ASSERT_NE(screen, nullptr);
        // The focus is elsewhere first: leaving the code would check it already.
        screen->cbbTipoCusto->setFocus();
        // The code goes in first because its change handler clears the name box. In the other
        // order a typed code would wipe "ANTERIOR" before the check ran, and a cleared name would
        // prove nothing.
        screen->medCdCentral->setText(QString::fromLatin1(c.typed));
        screen->edtNmCentral->setText(QStringLiteral("ANTERIOR"));
        ASSERT_EQ(QApplication::focusWidget(), screen->cbbTipoCusto);
        if (!c.error.isEmpty())
            dialogs().answerOk();

        bool raised = false;
        try {
            screen->Vd_CdFilial(c.required);
        } catch (const EHostError &error) {
            raised = true;
            EXPECT_TRUE(error.alreadyShown());
            EXPECT_EQ(error.message(), c.error);
        }
        EXPECT_EQ(raised, !c.error.isEmpty());
        if (c.error.isEmpty()) {
            EXPECT_TRUE(dialogs().shown().isEmpty());
            EXPECT_EQ(QApplication::focusWidget(), screen->cbbTipoCusto);
        } else {
            ASSERT_EQ(dialogs().shown().size(), 1);
            EXPECT_EQ(dialogs().shown().first().kind, DialogKind::Error);
            EXPECT_EQ(dialogs().shown().first().text, c.error);
            EXPECT_EQ(QApplication::focusWidget(), screen->medCdCentral);
        }
        EXPECT_EQ(screen->medCdCentral->text(), QString::fromLatin1(c.codeAfter));
        EXPECT_EQ(screen->edtNmCentral->text(),
                  c.nameAfter ? QString::fromLatin1(c.nameAfter) : QStringLiteral("ANTERIOR"));
        // The pending events run after the close so that the next row gets a new form and not this
        // one with its old text.
        screen->Close();
        processEvents();
    }
}

// At a branch the operator's right is checked on the logged-in branch, whose name the central's
// box then shows; the disabled code box never takes the focus.
TEST_F(CentralCheck, AtABranchTheLoggedInBranchIsChecked)
{
    struct Case
    {
        const char *operatorCode;
        const char *branch;
        QString error;
        const char *nameAfter;
    };
    const Case cases[] = {
        {"ADMIN", "0001", QString(), "FILIAL CENTRO"},
        {"PLAN", "0005", semPermissao, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operatorCode);
        // The third argument is "FILIAL" while the ADMIN row expects "FILIAL CENTRO", so the
        // expected name cannot come from this text.
        logInAtBranch(QString::fromLatin1(c.operatorCode), QString::fromLatin1(c.branch),
                      QStringLiteral("FILIAL"));
        dialogs().clear();
        TfrmLiberaCardProd *screen = openScreen();
        ASSERT_NE(screen, nullptr);
        screen->cbbTipoCusto->setFocus();
        if (!c.error.isEmpty())
            dialogs().answerOk();
        bool raised = false;
        try {
            // No code is typed here: at a branch the screen fills in the central itself, 0100 for
            // branch 0001. The check then replaces that central's name with the branch's, or
            // clears it on a refusal.
            screen->Vd_CdFilial(true);
        } catch (const EHostError &error) {
            raised = true;
            EXPECT_EQ(error.message(), c.error);
        }
        EXPECT_EQ(raised, !c.error.isEmpty());
        EXPECT_EQ(screen->edtNmCentral->text(), QString::fromLatin1(c.nameAfter));
        EXPECT_EQ(QApplication::focusWidget(), screen->cbbTipoCusto);
        screen->Close();
        processEvents();
    }
}

// No events are processed between a setFocus and the lines that check its effect, so the exit
// check, its dialog and the return of the focus must all be finished when setFocus returns.
TEST_F(CentralCheck, LeavingTheFieldChecksItAndAnyChangeResetsTheBranchChoice)
{
    TfrmLiberaCardProd *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    screen->medCdCentral->setFocus();

    // Leaving it empty is accepted and leaves the name box alone.
    screen->edtNmCentral->setText(QStringLiteral("ANTERIOR"));
    screen->cbbTipoCusto->setFocus();
    EXPECT_TRUE(dialogs().shown().isEmpty());
    EXPECT_EQ(screen->edtNmCentral->text(), QStringLiteral("ANTERIOR"));

    // A code not among the centrals: message, name cleared, focus back.
    screen->medCdCentral->setFocus();
    screen->medCdCentral->setText(QStringLiteral("0001"));
    EXPECT_TRUE(screen->edtNmCentral->text().isEmpty()) << "a change clears the name";
    dialogs().answerOk();
    screen->cbbTipoCusto->setFocus();
    ASSERT_EQ(dialogs().texts(), QStringList {centralNCad});
    EXPECT_EQ(QApplication::focusWidget(), screen->medCdCentral);
    EXPECT_TRUE(screen->medCdCentral->hasFocus());

    // A central: named on leaving.
    screen->medCdCentral->setText(QStringLiteral("100"));
    screen->cbbTipoCusto->setFocus();
    // The record is not cleared in this test, so the one dialog is still the earlier refusal; a
    // second would mean that 0100 was refused too.
    EXPECT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(screen->medCdCentral->text(), QStringLiteral("0100"));
    EXPECT_EQ(screen->edtNmCentral->text(), QStringLiteral("CENTRAL NORTE"));
    EXPECT_EQ(QApplication::focusWidget(), screen->cbbTipoCusto);

    // Writing the code it already holds is no change: "Lista" stays.
    screen->rbtListaFili->setChecked(true);
    screen->medCdCentral->setText(QStringLiteral("0100"));
    EXPECT_TRUE(screen->rbtListaFili->isChecked());
    EXPECT_EQ(screen->edtNmCentral->text(), QStringLiteral("CENTRAL NORTE"));

    // A change while "Lista" is chosen for branches goes back to "Todas".
    screen->medCdCentral->setText(QStringLiteral("0200"));
    EXPECT_TRUE(screen->rbtTodosFili->isChecked());
    EXPECT_TRUE(screen->edtNmCentral->text().isEmpty());
}

TEST_F(CentralCheck, LookupWritesCodeThenName)
{
    TfrmLiberaCardProd *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    // The demo's two centrals, the two the tests add, then the one added below.
    const QList<QStringList> centrals = {
        {QStringLiteral("0100"), QStringLiteral("CENTRAL NORTE")},
        {QStringLiteral("0200"), QStringLiteral("CENTRAL SUL")},
        {ExtraData::emptyCentral, QStringLiteral("CENTRAL VAZIA")},
        {ExtraData::barrenCentral, QStringLiteral("CENTRAL OESTE")},
        {QStringLiteral("0500"), QStringLiteral("CENTRAL NOVA")},
    };
    const int row = 1; // CENTRAL SUL
    // With "Lista" chosen beforehand, the return to "Todas" at the end is visible; from the
    // default choice it would show nothing.
    screen->rbtListaFili->setChecked(true);
    // Opened once before: the lookup lists the centrals afresh all the same.
    screen->qryCentral->Open();
    // The row is added after the query was opened, so a list taken from the open result would lack
    // 0500. The change is undone when the object goes out of scope, also when an ASSERT leaves the
    // test early. It needs a name: a temporary would remove the row at once.
    const DatabaseChange added(
        {QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL, IDFILCENTPME) VALUES ('0500', "
                        "'CENTRAL NOVA', 'S')")},
        {QStringLiteral("DELETE FROM FILIAL WHERE CDFILIAL = '0500'")});

    dialogs().answerLookupRow(row);
    EXPECT_TRUE(screen->btnCentral->execute());
    ASSERT_EQ(dialogs().shown().size(), 1);
    const ShownDialog &lookup = dialogs().shown().first();
    EXPECT_EQ(lookup.kind, DialogKind::Lookup);
    EXPECT_EQ(lookup.title, QStringLiteral("Central"));
    EXPECT_EQ(lookup.columns, (QStringList {QStringLiteral("Código"), QStringLiteral("Nome")}));
    EXPECT_EQ(lookup.rows, centrals);
    EXPECT_EQ(screen->medCdCentral->text(), QStringLiteral("0200"));
    // A filled box shows that the name was written last; written before the code, it would have
    // been wiped by the change handler.
    EXPECT_EQ(screen->edtNmCentral->text(), QStringLiteral("CENTRAL SUL"));
    EXPECT_TRUE(screen->rbtTodosFili->isChecked()) << "the new code ran the change handler";
}

} // namespace
