#include "ReleaseScreenFixture.h"

#include "release_screen/Cli_cdp31400.h"

#include "core/ClientDataSet.h"

#include "components/TBtnPesquisa.h"
#include "components/TDateEditPlus.h"
#include "net/TNetConnection.h"

#include <QDate>
#include <QLineEdit>
#include <QStackedWidget>

namespace {

using LetterBranchCode = ReleaseScreenTest;

// Branch codes are up to four letters or digits: a branch coded with letters works at its own
// login like any other, the whole code shown and sent.
TEST_F(LetterBranchCode, BranchModeUsesTheWholeCode)
{
    const QString branch = QStringLiteral("AB12");
    const DatabaseChange added(
        {QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL, IDFILCENTPME, CDFILCENTPME) "
                        "VALUES ('AB12', 'FILIAL LETRAS', 'N', '0100')"),
         QStringLiteral("INSERT INTO OPERFILIAL (CDOPERADOR, CDFILIAL) VALUES ('ADMIN', 'AB12')"),
         QStringLiteral("INSERT INTO SERVFILI (CDFILIAL, CDSERVFILI, NMSERVICO) "
                        "VALUES ('AB12', '00001', 'ALMOCO')"),
         QStringLiteral("INSERT INTO CARDAPIO (CDFILIAL, CDSERVFILI, DTCARDAPIO) "
                        "VALUES ('AB12', '00001', '1999-07-12')")},
        {QStringLiteral("DELETE FROM CARDAPIO WHERE CDFILIAL = 'AB12'"),
         QStringLiteral("DELETE FROM SERVFILI WHERE CDFILIAL = 'AB12'"),
         QStringLiteral("DELETE FROM OPERFILIAL WHERE CDFILIAL = 'AB12'"),
         QStringLiteral("DELETE FROM FILIAL WHERE CDFILIAL = 'AB12'")});
    logInAtBranch(QStringLiteral("ADMIN"), branch, QStringLiteral("FILIAL LETRAS"));

    TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(dialogs().shown().isEmpty());
    EXPECT_EQ(screen->ntbFilial->currentIndex(), 1);
    EXPECT_EQ(screen->medCdFilial->text(), branch);
    EXPECT_EQ(screen->medCdFilial->displayText(), branch);
    // The central is found through the whole code.
    EXPECT_EQ(screen->medCdCentral->text(), QStringLiteral("0100"));
    EXPECT_FALSE(screen->edtNmCentral->text().isEmpty());

    // The months are those of this branch alone.
    dialogs().answerLookupRow(0);
    EXPECT_TRUE(screen->btpMes->execute());
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().rows.size(), 1);
    EXPECT_EQ(screen->depMesCard->Date(), QDate(1999, 7, 1));

    // Validation passes and names the branch by its whole code.
    screen->ValidaDados();
    EXPECT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(screen->filiaisSelection(), branch);
    EXPECT_EQ(screen->cdsPesqServ->RecordCount(), 1);
    screen->netLibCardProd->setConnected(false);
    screen->Close();
    processEvents();
}

} // namespace
