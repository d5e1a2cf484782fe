/*
 * Opens the screen's four lists as real dialogs over the demo data and collects the columns that
 * do not fit. RealListDialogs takes the place of the fixture's dialog answers while it lives: the
 * screen's request reaches ask, which builds the dialog, has inspect measure it and answers with a
 * cancel.
 */
#include "ColumnFitCheck.h"
#include "ReleaseScreenFixture.h"

#include "release_screen/Cli_cdp31400.h"

#include "components/LookupDialog.h"
#include "components/MultiSelectDialog.h"
#include "components/TBtnPesquisa.h"
#include "components/TButtonFlat.h"
#include "dialogs/DialogLayer.h"
#include "dialogs/ModalResult.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

namespace {

// Shows each list the screen asks for as the real dialog, notes what of it is cut off, and
// cancels it.
class RealListDialogs : public DialogDriver
{
public:
    RealListDialogs()
        : m_installation(this)
    { }

    DialogAnswer ask(const DialogRequest &request) override
    {
        DialogAnswer answer;
        answer.result = mrCancel;
        if (request.kind == DialogKind::Lookup) {
            LookupDialog dialog(request);
            inspect(request.title, dialog, *dialog.table());
        } else if (request.kind == DialogKind::MultiSelect) {
            MultiSelectDialog dialog(request);
            inspect(request.title, dialog, *dialog.table());
        } else {
            ADD_FAILURE() << "unexpected dialog: " << request.text.toStdString();
        }
        return answer;
    }

    QStringList titles;
    QStringList cutOff;

private:
    void inspect(const QString &title, QDialog &dialog, const QTableView &table)
    {
        dialog.show();
        // The layout has to settle before the columns are measured.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        titles << title;
        for (const QString &column : columnsCutOff(table))
            cutOff << title + QStringLiteral(": ") + column;
        // A list without rows would have no cell text to cut off and would prove little.
        EXPECT_GT(table.model()->rowCount(), 0) << title.toStdString();
        dialog.hide();
    }

    // Declared last, so it is destroyed before the lists that ask writes to.
    ScopedDialogDriver m_installation;
};

using DemoListWidths = ReleaseScreenTest;

// The screen's lists over the demo data show every column whole, without scrolling sideways.
TEST_F(DemoListWidths, EveryListOfTheScreenShowsItsColumnsWhole)
{
    TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
    ASSERT_NE(screen, nullptr);
    RealListDialogs lists;
    screen->btnCentral->execute();
    screen->medCdCentral->setText(QStringLiteral("0100"));
    // sbtFilial is enabled only while "Lista" is chosen, and click() does nothing on a disabled
    // button. The same holds for sbtServico below.
    screen->rbtListaFili->setChecked(true);
    screen->sbtFilial->click();
    screen->rbtTodosFili->setChecked(true);
    screen->rbtListaServ->setChecked(true);
    screen->sbtServico->click();
    screen->btpMes->execute();

    // A list that never opened would also leave cutOff empty, so the titles prove that all four
    // came up, in this order.
    EXPECT_EQ(lists.titles,
              (QStringList {QStringLiteral("Central"), QStringLiteral("Filial Agregada"),
                            QStringLiteral("Serviço"), QStringLiteral("Mês")}));
    EXPECT_TRUE(lists.cutOff.isEmpty()) << lists.cutOff.join(QLatin1Char('\n')).toStdString();
    screen->Close();
    processEvents();
}

} // namespace
