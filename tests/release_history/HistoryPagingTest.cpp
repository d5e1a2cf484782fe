// The pages as the screen asks for them and takes them, on a recording fake of the release
// service: what each call sends, and what a page out of order or a failed page does.

#include "HistoryFixture.h"
#include "RecordingReleaseService.h"

#include "release_history/TfrmHistLiberacao.h"

#include "core/ClientDataSet.h"

#include "components/TButtonFlat.h"
#include "dialogs/DialogLayer.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace {

using HistoryPaging = HistoryTest;

// A page of changes with these log numbers, newest first.
Variant page(const QList<int> &logs)
{
    QList<QVariantMap> rows;
    for (const int log : logs)
        rows.append({{QStringLiteral("NRLOG"), log},
                     {QStringLiteral("CDOPERADOR"), QStringLiteral("ADMIN")},
                     {QStringLiteral("IDACAO"), QStringLiteral("L")},
                     {QStringLiteral("DSACAO"), QStringLiteral("Liberação")},
                     {QStringLiteral("CDFILIAL"), QStringLiteral("0001")},
                     {QStringLiteral("CDSERVFILI"), QStringLiteral("00001")},
                     {QStringLiteral("IDCARDLIBAGRE"), QStringLiteral("S")}});
    return RecordingReleaseService::ok(Variant::fromPacket(packetOf(histLiberacaoLayout(), rows)));
}

QList<int> range(int newest, int oldest)
{
    QList<int> logs;
    for (int log = newest; log >= oldest; --log)
        logs.append(log);
    return logs;
}

QString argText(const RecordingReleaseService::Call &call, int index)
{
    return describe(call.args.value(index));
}

TEST_F(HistoryPaging, EachCallSendsTheChoicesAndThePageStartsBelowTheLastRow)
{
    logIn(QStringLiteral("SUP"));
    RecordingReleaseService service({QStringLiteral("getPesqServ")});
    TfrmHistLiberacao &screen = openHistory(QStringLiteral("0100"), QDate(2024, 5, 1));
    screen.setPageRows(5);
    screen.rbtListaFili->click();
    dialogs().answerSelection(QStringLiteral("'0001','0002'"));
    screen.sbtFilial->click();
    screen.rbtListaServ->click();
    dialogs().answerSelection(QStringLiteral("'000100001'"));
    screen.sbtServico->click();
    screen.edtOperador->setText(QStringLiteral(" admin "));
    screen.cbbAcao->setCurrentIndex(3);
    // Two full pages fill the list no more than it shows, so the third is asked at once; it is
    // short, the last.
    service.answer(QStringLiteral("getHistLiberacao"), page(range(40, 36)));
    service.answer(QStringLiteral("getHistLiberacao"), page(range(35, 31)));
    service.answer(QStringLiteral("getHistLiberacao"), page(range(30, 28)));
    screen.sbtConfirma->click();

    const QList<RecordingReleaseService::Call> calls =
        service.callsOf(QStringLiteral("getHistLiberacao"));
    ASSERT_EQ(calls.size(), 3);
    const char *const below[] = {"0", "36", "31"};
    for (int i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        const RecordingReleaseService::Call &call = calls.at(i);
        ASSERT_EQ(call.args.size(), 9);
        EXPECT_EQ(argText(call, 0), "0100");
        EXPECT_EQ(argText(call, 1), "'0001','0002'");
        EXPECT_EQ(argText(call, 2), "'000100001'");
        EXPECT_EQ(argText(call, 3), "2024-05-01");
        EXPECT_EQ(argText(call, 4), "ADMIN");
        EXPECT_EQ(argText(call, 5), "A");
        EXPECT_EQ(argText(call, 6), below[i]);
        EXPECT_EQ(argText(call, 7), "5");
        EXPECT_EQ(argText(call, 8), "SUP");
    }
    EXPECT_TRUE(screen.allPagesFetched());
    EXPECT_EQ(listedLogs(screen), range(40, 28));
    EXPECT_TRUE(dialogs().shown().size() == 2) << dialogs().texts().join('|').toStdString();
}

TEST_F(HistoryPaging, APageOutOfOrderStopsTheFetchWithAMessage)
{
    logIn(QStringLiteral("SUP"));
    RecordingReleaseService service;
    TfrmHistLiberacao &screen = openHistory(QStringLiteral("0100"), QDate(2024, 5, 1));
    screen.setPageRows(5);
    service.answer(QStringLiteral("getHistLiberacao"), page(range(10, 6)));
    // The same numbers again: taken, it would be asked for again and again.
    service.answer(QStringLiteral("getHistLiberacao"), page(range(8, 4)));
    dialogs().answerOk();
    screen.sbtConfirma->click();

    EXPECT_EQ(service.callsOf(QStringLiteral("getHistLiberacao")).size(), 2);
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().text,
              QStringLiteral("O servidor devolveu o histórico fora de ordem."));
    EXPECT_EQ(listedLogs(screen), range(10, 6));
    EXPECT_FALSE(screen.allPagesFetched());
}

// A later page that fails leaves the list saying more is at the server; the output asks again
// and holds every row once the server answers.
TEST_F(HistoryPaging, AFailedLaterPageIsAskedAgainAndNothingPassesForWhole)
{
    logIn(QStringLiteral("SUP"));
    RecordingReleaseService service;
    TfrmHistLiberacao &screen = openHistory(QStringLiteral("0100"), QDate(2024, 5, 1));
    screen.setPageRows(5);
    service.answer(QStringLiteral("getHistLiberacao"), page(range(20, 16)));
    service.answer(QStringLiteral("getHistLiberacao"),
                   RecordingReleaseService::refusal(1, QStringLiteral("Servidor ocupado.")));
    dialogs().answerOk();
    screen.sbtConfirma->click();
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().text, QStringLiteral("Servidor ocupado."));
    EXPECT_FALSE(screen.allPagesFetched());
    EXPECT_EQ(screen.lblTotal->text(), QStringLiteral("5 alterações (role para ver mais)"));

    service.answer(QStringLiteral("getHistLiberacao"), page(range(15, 14)));
    screen.fetchAllPages();
    EXPECT_TRUE(screen.allPagesFetched());
    EXPECT_EQ(listedLogs(screen), range(20, 14));
    const QList<RecordingReleaseService::Call> calls =
        service.callsOf(QStringLiteral("getHistLiberacao"));
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(argText(calls.at(1), 6), "16");
    EXPECT_EQ(argText(calls.at(2), 6), "16");
}

// The list's filter shows fewer rows than a page brings: the list asks for more pages until it
// is full or the server has no more, and every page after keeps the filter.
TEST_F(HistoryPaging, AFilteredListAsksForPagesUntilItIsFull)
{
    logIn(QStringLiteral("SUP"));
    RecordingReleaseService service;
    TfrmHistLiberacao &screen = openHistory(QStringLiteral("0100"), QDate(2024, 5, 1));
    screen.setPageRows(30);
    service.answer(QStringLiteral("getHistLiberacao"), page(range(100, 71)));
    screen.sbtConfirma->click();
    ASSERT_EQ(service.callsOf(QStringLiteral("getHistLiberacao")).size(), 1);

    screen.cbbCampoFiltro->setCurrentIndex(screen.cbbCampoFiltro->findText("Operador"));
    service.answer(QStringLiteral("getHistLiberacao"), page(range(70, 41)));
    service.answer(QStringLiteral("getHistLiberacao"), page({}));
    screen.edtFiltro->setText(QStringLiteral("SUP"));
    EXPECT_EQ(service.callsOf(QStringLiteral("getHistLiberacao")).size(), 3);
    EXPECT_TRUE(screen.allPagesFetched());
    EXPECT_EQ(screen.cdsHistorico->RecordCount(), 0);
    EXPECT_TRUE(screen.cdsHistorico->Filtered());
    screen.edtFiltro->clear();
    EXPECT_EQ(listedLogs(screen), range(100, 41));
    EXPECT_TRUE(dialogs().shown().isEmpty()) << dialogs().texts().join('|').toStdString();
}

} // namespace
