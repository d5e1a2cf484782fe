/*
 * Checks what one click on the log report's release button asks, sends and reports, with a
 * recorder in place of the release service. Each scenario fills the release screen's cleared
 * services and group dataset, opens the report over that screen and clicks from a callback that
 * runs while the report is open. Cleared services, groups and log rows together decide which
 * question appears and which packets go out. Answers for the service and for the dialogs are
 * queued before the click, the dialogs' in the order they will appear.
 */
#include "BusyProbe.h"
#include "ReportFixture.h"

#include "release_screen/Cli_cdp31400.h"
#include "release_report/TfrmRelCardNLib.h"

#include "core/ClientDataSet.h"
#include "layouts/RowLayouts.h"

#include "app/TApplication.h"
#include "busy/BusyIndicator.h"
#include "components/TButtonFlat.h"
#include "dialogs/DialogLayer.h"
#include "dialogs/ModalResult.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace {

// The texts are written out here instead of being read from the program, so a change of wording
// there fails these tests.
const QString applicationTitle = QStringLiteral("Produção de Refeições");
const QString servNLib = QStringLiteral("Não há serviço para ser liberado.");
const QString confLib =
    QStringLiteral("O cardápio será liberado para produção. Confirma operação?");
const QString confCardResMet = QStringLiteral(
    "Existem cardápios fora da meta ou com restrição contratual. Deseja liberá-los?");
const QString libOk = QStringLiteral("Liberação realizada com sucesso.");
const QString authCancelled =
    QStringLiteral("Autorização cancelada: nenhum cardápio foi liberado.");
// What the supervisor is asked for: the kind in words, the month and the log's three menus.
const QString authorizationAsked =
    QStringLiteral("Autorização do supervisor para a liberação de cardápios fora da meta ou com "
                   "restrição contratual.\nMês 05/2024, 3 cardápios.");

// How the release screen's group dataset stands before the click. It decides whether
// getAutorizacao is called, and whether the log's menus can be released along with the cleared
// ones.
enum class Groups {
    NoneFetched, // not loaded yet; "LCMR" answers no groups
    SomeFetched, // not loaded yet; "LCMR" answers a group
    LoadedByBlock, // loaded with the "LRCD" groups by an earlier block: not asked again
};

// Cancelled is not the same as NotAsked: the dialog must still appear and be answered, but no
// release call may follow.
enum class Authorization { NotAsked, Granted, Cancelled };

// With no rows the packet still carries the layout, so the screen has an open, empty dataset. The
// single branch 0001 tells this packet apart from the log's, which holds three branches.
DataPacket clearedPacket(bool withRows)
{
    QList<QVariantMap> rows;
    if (withRows)
        rows << QVariantMap {{QStringLiteral("CDFILIAL"), QStringLiteral("0001")},
                             {QStringLiteral("CDSERVFILI"), QStringLiteral("00001")},
                             {QStringLiteral("VRCUSTOLIB"), 4.25}};
    return packetOf(servLiberadosLayout(), rows);
}

// An empty list of codes gives a packet with the layout and no rows: a successful lookup that
// found no groups, not a failed one.
Variant groupPacket(const QStringList &codes)
{
    QList<QVariantMap> rows;
    for (const QString &code : codes)
        rows << QVariantMap {{QStringLiteral("CDGRUPOPER"), code}};
    return Variant::fromPacket(packetOf(grupoInformadoLayout(), rows));
}

// Lists one code per row without sorting or removing repeats, so the comparison also covers the
// order of the rows sent: the log's are expected as 0003,0001,0002, the order in which reportRows
// builds them.
QStringList branchesOf(const Variant &packet)
{
    QStringList codes;
    for (const QVariantMap &row : rowsOf(packet.toPacket(), {QStringLiteral("CDFILIAL")}))
        codes << row.value(QStringLiteral("CDFILIAL")).toString();
    return codes;
}

class ReleaseFromLog : public ReportTest
{
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        // The message box questions are expected to carry this title, so it has to be in place
        // before a report is opened.
        TApplication::instance().Title = applicationTitle;
    }

    // Queues a single answer for the supervisor's dialog. Only the granted one brings a user and
    // password, those of SUP at the demo server; the cancelled one carries just its result.
    void answerAuthorization(Authorization authorization)
    {
        DialogAnswer answer;
        answer.result = authorization == Authorization::Granted ? mrOk : mrCancel;
        if (authorization == Authorization::Granted) {
            answer.text = QStringLiteral("SUP");
            answer.secondText = server().demoPassword();
        }
        dialogs().expect(DialogKind::Authorization, answer);
    }
};

// Takes every row of the table through the same steps and compares the dialogs in order of
// appearance and the calls in order of sending. For example, a group, cleared branch 0001 and
// three log rows, answered Yes and authorized, must give the 0x123 question, the authorization,
// one Exec_LiberacaoTodos with the packets 0001 and 0003,0001,0002, and then libOk.
TEST_F(ReleaseFromLog, DecisionTable)
{
    struct Case
    {
        const char *name;
        Groups groups;
        bool cleared;
        bool logRows;
        bool block = false; // the release screen's choice "Não"
        // The question: its kind, text and flags (0 for a confirmation); none when empty.
        QString question;
        // 0x123 goes with three buttons and 0x124 with two. When services are cleared, No still
        // releases those, so Cancel is needed to release nothing; when none are cleared, No
        // already does that.
        int flags = 0;
        // Queued only when question is not empty, so the 0 in rows without a question is not used.
        int answer = 0;
        Authorization authorization = Authorization::NotAsked;
        // The release call: its method and the branches of each packet; empty: none.
        QString method;
        // The number of entries also tells where the packets end in the call's arguments: month,
        // operator and flag are expected right after them.
        QStringList packets;
        QStringList messages; // after the question (and the authorization)
    };
    // With no groups and nothing cleared, the log's rows make no difference: both cases end in
    // servNLib. With groups, a log with rows brings the question about menus outside the target,
    // while an empty log ends the click without a dialog or a release call.
    const Case cases[] = {
        {"no groups, nothing cleared, a log",
         Groups::NoneFetched,
         false,
         true,
         false,
         {},
         0,
         0,
         Authorization::NotAsked,
         {},
         {},
         {servNLib}},
        {"no groups, nothing cleared, no log",
         Groups::NoneFetched,
         false,
         false,
         false,
         {},
         0,
         0,
         Authorization::NotAsked,
         {},
         {},
         {servNLib}},
        {"no groups, cleared: Yes releases the cleared services only",
         Groups::NoneFetched,
         true,
         true,
         false,
         confLib,
         0,
         mrYes,
         Authorization::NotAsked,
         QStringLiteral("Exec_Liberacao"),
         {QStringLiteral("0001")},
         {libOk}},
        {"no groups, cleared: No",
         Groups::NoneFetched,
         true,
         true,
         false,
         confLib,
         0,
         mrNo,
         Authorization::NotAsked,
         {},
         {},
         {}},
        {"groups, cleared, log: Yes and authorized releases both",
         Groups::SomeFetched,
         true,
         true,
         false,
         confCardResMet,
         0x123,
         mrYes,
         Authorization::Granted,
         QStringLiteral("Exec_LiberacaoTodos"),
         {QStringLiteral("0001"), QStringLiteral("0003,0001,0002")},
         {libOk}},
        {"groups, cleared, log: Yes but not authorized",
         Groups::SomeFetched,
         true,
         true,
         false,
         confCardResMet,
         0x123,
         mrYes,
         Authorization::Cancelled,
         {},
         {},
         {authCancelled}},
        {"groups, cleared, log: No releases the cleared ones without authorization",
         Groups::SomeFetched,
         true,
         true,
         false,
         confCardResMet,
         0x123,
         mrNo,
         Authorization::NotAsked,
         QStringLiteral("Exec_Liberacao"),
         {QStringLiteral("0001")},
         {libOk}},
        {"groups, cleared, log: Cancel",
         Groups::SomeFetched,
         true,
         true,
         false,
         confCardResMet,
         0x123,
         mrCancel,
         Authorization::NotAsked,
         {},
         {},
         {}},
        {"groups, nothing cleared, log: Yes and authorized releases the log",
         Groups::SomeFetched,
         false,
         true,
         false,
         confCardResMet,
         0x124,
         mrYes,
         Authorization::Granted,
         QStringLiteral("Exec_Liberacao"),
         {QStringLiteral("0003,0001,0002")},
         {libOk}},
        {"groups, nothing cleared, log: No",
         Groups::SomeFetched,
         false,
         true,
         false,
         confCardResMet,
         0x124,
         mrNo,
         Authorization::NotAsked,
         {},
         {},
         {}},
        {"groups, cleared, no log: nothing at all",
         Groups::SomeFetched,
         true,
         false,
         false,
         {},
         0,
         0,
         Authorization::NotAsked,
         {},
         {},
         {}},
        {"groups, nothing cleared, no log: nothing at all",
         Groups::SomeFetched,
         false,
         false,
         false,
         {},
         0,
         0,
         Authorization::NotAsked,
         {},
         {},
         {}},
        {"a block's groups are used, LCMR is not asked",
         Groups::LoadedByBlock,
         true,
         true,
         false,
         confCardResMet,
         0x123,
         mrNo,
         Authorization::NotAsked,
         QStringLiteral("Exec_Liberacao"),
         {QStringLiteral("0001")},
         {libOk}},
        {"the choice says block: the flag is N, the texts a release's",
         Groups::SomeFetched,
         true,
         true,
         true,
         confCardResMet,
         0x123,
         mrYes,
         Authorization::Granted,
         QStringLiteral("Exec_LiberacaoTodos"),
         {QStringLiteral("0001"), QStringLiteral("0003,0001,0002")},
         {libOk}},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmLiberaCardProd &screen = releaseScreen();
        // The choice and both datasets are set again for each case, so that nothing a former case
        // left on the release screen decides the outcome of this one.
        screen.rdgLiberaCardItems->button(c.block ? 1 : 0)->setChecked(true);
        screen.cdsServLiberados->setData(clearedPacket(c.cleared));
        // A closed dataset is what makes the click look the groups up. Left open from the case
        // before, it would suppress the getAutorizacao call expected below.
        screen.cdsGrupoInformado->Close();
        RecordingReleaseService service;
        if (c.groups == Groups::LoadedByBlock)
            screen.cdsGrupoInformado->setData(groupPacket({QStringLiteral("01")}));
        else
            service.answer(QStringLiteral("getAutorizacao"),
                           RecordingReleaseService::ok(groupPacket(
                               c.groups == Groups::SomeFetched ? QStringList {QStringLiteral("01")}
                                                               : QStringList {})));
        if (!c.method.isEmpty())
            service.answer(c.method, RecordingReleaseService::ok(Variant::fromInt(1)));
        qsizetype before = 0;
        openReport(true, c.logRows ? reportRows() : packetOf(servicoLayout(), {}),
                   [&](TfrmRelCardNLib &report) {
                       // Marked inside the callback, when the log's opening preview has already
                       // been shown, so that only dialogs caused by the click are compared.
                       before = dialogs().shown().size();
                       // The answers are queued in the order the dialogs must come: question,
                       // authorization, closing message.
                       if (!c.question.isEmpty())
                           dialogs().answerResult(c.answer);
                       if (c.authorization != Authorization::NotAsked)
                           answerAuthorization(c.authorization);
                       // These are the three closing messages the table uses. A new row that ends
                       // in another text needs it added here, or its dialog has no answer waiting.
                       if (c.messages.contains(libOk) || c.messages.contains(servNLib)
                           || c.messages.contains(authCancelled))
                           dialogs().answerOk();
                       report.btnLiberar->click();
                   });

        // Taken apart from the front: first the question, then the authorization. What remains
        // must equal the expected messages, so a surplus dialog fails the case as well.
        QList<ShownDialog> shown = dialogs().shown().mid(before);
        if (!c.question.isEmpty()) {
            // takeFirst needs a non-empty list, hence an assertion, which ends the whole test and
            // leaves the later cases unrun.
            ASSERT_FALSE(shown.isEmpty()) << "no question was asked";
            const ShownDialog question = shown.takeFirst();
            EXPECT_EQ(question.text, c.question);
            // Zero flags stand for the plain confirmation, another kind of dialog, for which
            // title, icon and default button are not compared.
            if (c.flags) {
                EXPECT_EQ(question.kind, DialogKind::MessageBox);
                EXPECT_EQ(question.flags, c.flags);
                EXPECT_EQ(question.title, applicationTitle);
                EXPECT_EQ(question.buttons.size(), c.flags == 0x123 ? 3 : 2);
                EXPECT_EQ(question.defaultButton, question.buttons.value(1)) << "No by default";
                EXPECT_EQ(question.icon, QStringLiteral("question"));
            } else {
                EXPECT_EQ(question.kind, DialogKind::Confirmation);
                EXPECT_EQ(question.buttons.size(), 2);
            }
        }
        if (c.authorization != Authorization::NotAsked) {
            ASSERT_FALSE(shown.isEmpty());
            const ShownDialog authorization = shown.takeFirst();
            EXPECT_EQ(authorization.kind, DialogKind::Authorization);
            EXPECT_EQ(authorization.text, authorizationAsked);
        }
        QStringList messages;
        for (const ShownDialog &dialog : shown)
            messages << dialog.text;
        EXPECT_EQ(joined(messages), joined(c.messages));

        // The lookup comes before the release and is expected even when nothing can be released;
        // only groups already loaded by a block spare it.
        QStringList expectedMethods;
        if (c.groups != Groups::LoadedByBlock)
            expectedMethods << QStringLiteral("getAutorizacao");
        if (!c.method.isEmpty())
            expectedMethods << c.method;
        EXPECT_EQ(joined(service.methods()), joined(expectedMethods));
        for (const auto &call : service.callsOf(QStringLiteral("getAutorizacao")))
            EXPECT_EQ(joined(describe(call.args)), "LCMR");
        if (!c.method.isEmpty()) {
            const auto calls = service.callsOf(c.method);
            ASSERT_EQ(calls.size(), 1);
            const auto &call = calls.first();
            // Recorded at the moment of the call: the animation has to be running before the
            // request goes out, not just at some point during the click.
            EXPECT_TRUE(call.busyAtCall);
            EXPECT_EQ(call.busyText, processingText);
            const qsizetype packets = c.packets.size();
            QStringList sent;
            // For Exec_LiberacaoTodos there are two packets, so arguments 0 and 1 are read as rows
            // and mid(2) leaves the month, operator and flag.
            for (qsizetype i = 0; i < packets; ++i)
                sent << branchesOf(call.args.at(i)).join(QLatin1Char(','));
            EXPECT_EQ(joined(sent), joined(c.packets));
            // The month is sent as its first day, 2024-05-01, although the log's rows are dated 9
            // May.
            EXPECT_EQ(joined(describe(call.args.mid(packets))),
                      joined({QStringLiteral("2024-05-01"), QStringLiteral("ADMIN"),
                              c.block ? QStringLiteral("N") : QStringLiteral("S")}));
        }
        EXPECT_FALSE(busyIndicatorActive());
        dialogs().clear();
    }
}

// The first click meets a refused lookup and must end there, with no question. The second click
// looks up again, finds no groups, asks the plain confirmation and has its release refused.
TEST_F(ReleaseFromLog, FailuresStopTheAnimationAndAFailedGroupLookupIsAskedAgain)
{
    TfrmLiberaCardProd &screen = releaseScreen();
    screen.cdsServLiberados->setData(clearedPacket(true));
    screen.cdsGrupoInformado->Close();
    RecordingReleaseService service;
    service.answer(QStringLiteral("getAutorizacao"),
                   RecordingReleaseService::refusal(2, QStringLiteral("Grupos indisponíveis.")));
    // The second answer for the same method serves the second click; the two are used in the order
    // they were queued.
    service.answer(QStringLiteral("getAutorizacao"), RecordingReleaseService::ok(groupPacket({})));
    service.answer(QStringLiteral("Exec_Liberacao"),
                   RecordingReleaseService::refusal(5, QStringLiteral("Verifique antes.")));
    bool groupsOpenAfterFailure = true;
    QStringList releaseDialogs;
    openReport(true, reportRows(), [&](TfrmRelCardNLib &report) {
        dialogs().answerOk();
        report.btnLiberar->click();
        // Read between the clicks, because the second lookup succeeds and would hide what the
        // failure left behind.
        groupsOpenAfterFailure = screen.cdsGrupoInformado->Active();
        // Created after the first click, so it notes only the dialogs of the second.
        BusyProbe probe(dialogs());
        dialogs().answerYes().answerOk();
        report.btnLiberar->click();
        releaseDialogs = probe.seen;
    });
    EXPECT_FALSE(groupsOpenAfterFailure);
    // The server's answer is checked before the animation stops: its refusal shows over it.
    EXPECT_EQ(joined(releaseDialogs), joined({confLib, QStringLiteral("Verifique antes. [busy]")}));
    EXPECT_EQ(joined(service.methods()), "getAutorizacao | getAutorizacao | Exec_Liberacao");
    QStringList texts = dialogs().texts();
    texts.removeAll(QString()); // the log's preview
    EXPECT_EQ(joined(texts),
              joined({QStringLiteral("Grupos indisponíveis."), confLib,
                      QStringLiteral("Verifique antes.")}));
    EXPECT_FALSE(busyIndicatorActive());
}

} // namespace
