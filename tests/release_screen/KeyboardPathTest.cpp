#include "ReleaseScreenFixture.h"

#include "release_screen/Cli_cdp31400.h"

#include "components/TButtonFlat.h"
#include "components/TDateEditPlus.h"
#include "net/TNetConnection.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace {

class KeyboardPath : public ReleaseScreenTest
{
protected:
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
    }

    static void type(const QString &text)
    {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClicks(focus, text);
    }
};

// Tab goes from group to group and stops at the selected button of each, as radio groups do;
// the arrow keys move, and select, within a group.
TEST_F(KeyboardPath, TabFollowsTheScreensOrder)
{
    TfrmLiberaCardProd *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(focusName(*screen), QStringLiteral("medCdCentral")) << "the first input at opening";

    const auto tabRound = [&] {
        QStringList order {focusName(*screen)};
        for (int i = 0; i < 6; ++i) {
            press(Qt::Key_Tab);
            order << focusName(*screen);
        }
        return order;
    };
    EXPECT_EQ(tabRound(),
              (QStringList {QStringLiteral("medCdCentral"), QStringLiteral("rbtTodosFili"),
                            QStringLiteral("cbbTipoCusto"), QStringLiteral("depMesCard"),
                            QStringLiteral("rbtTodosServ"), QStringLiteral("rdgLiberaCardSim"),
                            QStringLiteral("medCdCentral")}));

    // The other choice of each group, and Tab from there.
    screen->rbtListaFili->setChecked(true);
    screen->rbtListaServ->setChecked(true);
    screen->rdgLiberaCardItems->button(1)->setChecked(true);
    screen->medCdCentral->setFocus();
    EXPECT_EQ(tabRound(),
              (QStringList {QStringLiteral("medCdCentral"), QStringLiteral("rbtListaFili"),
                            QStringLiteral("cbbTipoCusto"), QStringLiteral("depMesCard"),
                            QStringLiteral("rbtListaServ"), QStringLiteral("rdgLiberaCardNao"),
                            QStringLiteral("medCdCentral")}));
    // Backwards too.
    press(Qt::Key_Backtab);
    EXPECT_EQ(focusName(*screen), QStringLiteral("rdgLiberaCardNao"));
    EXPECT_TRUE(dialogs().shown().isEmpty());
}

TEST_F(KeyboardPath, AtABranchTheCentralAndBranchAreSkipped)
{
    logInAtBranch(QStringLiteral("ADMIN"), QStringLiteral("0001"), QStringLiteral("FILIAL CENTRO"));
    TfrmLiberaCardProd *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    screen->cbbTipoCusto->setFocus();
    QStringList order {focusName(*screen)};
    for (int i = 0; i < 4; ++i) {
        press(Qt::Key_Tab);
        order << focusName(*screen);
    }
    EXPECT_EQ(order,
              (QStringList {QStringLiteral("cbbTipoCusto"), QStringLiteral("depMesCard"),
                            QStringLiteral("rbtTodosServ"), QStringLiteral("rdgLiberaCardSim"),
                            QStringLiteral("cbbTipoCusto")}));
}

// A planner goes from the central to a checked choice without the mouse.
TEST_F(KeyboardPath, CentralToValidatedChoiceWithTheKeyboardAlone)
{
    TfrmLiberaCardProd *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(focusName(*screen), QStringLiteral("medCdCentral"));

    // The central, checked and named when the field is left.
    type(QStringLiteral("200"));
    press(Qt::Key_Tab);
    EXPECT_EQ(screen->medCdCentral->text(), QStringLiteral("0200"));
    EXPECT_EQ(screen->edtNmCentral->text(), QStringLiteral("CENTRAL SUL"));
    ASSERT_EQ(focusName(*screen), QStringLiteral("rbtTodosFili"));

    // "Lista" of branches by arrow (it stands to the right), then F9 for the branch search.
    press(Qt::Key_Right);
    ASSERT_EQ(focusName(*screen), QStringLiteral("rbtListaFili"));
    EXPECT_TRUE(screen->rbtListaFili->isChecked());
    EXPECT_TRUE(screen->sbtFilial->isEnabled());
    dialogs().answerSelection(QStringLiteral("'0005','0007'"));
    press(Qt::Key_F9);
    EXPECT_EQ(screen->filiaisSelection(), QStringLiteral("'0005','0007'"));

    // The second cost type.
    press(Qt::Key_Tab);
    ASSERT_EQ(focusName(*screen), QStringLiteral("cbbTipoCusto"));
    press(Qt::Key_Down);
    EXPECT_EQ(screen->cbbTipoCusto->currentIndex(), 1);

    // The month, typed and checked on leaving.
    press(Qt::Key_Tab);
    ASSERT_EQ(focusName(*screen), QStringLiteral("depMesCard"));
    type(QStringLiteral("052024"));
    press(Qt::Key_Tab);
    EXPECT_EQ(screen->depMesCard->Date(), QDate(2024, 5, 1));

    // "Lista" of services and its search.
    ASSERT_EQ(focusName(*screen), QStringLiteral("rbtTodosServ"));
    press(Qt::Key_Down);
    ASSERT_EQ(focusName(*screen), QStringLiteral("rbtListaServ"));
    EXPECT_TRUE(screen->rbtListaServ->isChecked());
    dialogs().answerSelection(QStringLiteral("'000500001','000700002'"));
    press(Qt::Key_F9);
    EXPECT_EQ(screen->servicosSelection(), QStringLiteral("'000500001','000700002'"));

    // Block instead of release.
    press(Qt::Key_Tab);
    ASSERT_EQ(focusName(*screen), QStringLiteral("rdgLiberaCardSim"));
    press(Qt::Key_Right);
    EXPECT_EQ(screen->rdgLiberaCardItemIndex(), 1);

    ASSERT_EQ(dialogs().shown().size(), 2);
    for (const ShownDialog &shown : dialogs().shown())
        EXPECT_EQ(shown.kind, DialogKind::MultiSelect);

    // The confirm key checks the choice; the block then asks its confirmation, declined here.
    dialogs().answerNo();
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(dialogs().shown().size(), 3) << "the confirm key did nothing";
    EXPECT_EQ(dialogs().shown().last().text,
              QStringLiteral("O cardápio será bloqueado para produção. Confirma operação?"))
        << "the check refused the choice";
    EXPECT_EQ(screen->filiaisSelection(), QStringLiteral("'0005','0007'"));
    EXPECT_EQ(screen->servicosSelection(), QStringLiteral("'000500001','000700002'"));
    EXPECT_EQ(screen->depMesCard->GetPrimDia(), QDate(2024, 5, 1));
    EXPECT_EQ(screen->depMesCard->GetUltDia(), QDate(2024, 5, 31));
}

// F9 in the central's box and in the month's box opens their lookups, as the hints say.
TEST_F(KeyboardPath, F9InABoxOpensItsLookup)
{
    TfrmLiberaCardProd *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(focusName(*screen), QStringLiteral("medCdCentral"));
    dialogs().answerLookupRow(1);
    press(Qt::Key_F9);
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().kind, DialogKind::Lookup);
    EXPECT_EQ(dialogs().shown().first().title, QStringLiteral("Central"));
    EXPECT_FALSE(screen->medCdCentral->text().isEmpty());
    EXPECT_FALSE(screen->edtNmCentral->text().isEmpty());

    screen->depMesCard->setFocus();
    ASSERT_EQ(focusName(*screen), QStringLiteral("depMesCard"));
    dialogs().clear();
    dialogs().answerLookupRow(0);
    press(Qt::Key_F9);
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().title, QStringLiteral("Mês"));
    EXPECT_TRUE(screen->depMesCard->Date().isValid());

    // Elsewhere F9 opens nothing.
    screen->cbbTipoCusto->setFocus();
    dialogs().clear();
    press(Qt::Key_F9);
    EXPECT_TRUE(dialogs().shown().isEmpty());
}

} // namespace
