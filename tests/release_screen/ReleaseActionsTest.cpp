/*
 * Clicks the confirm and print buttons of the release screen against scripted dialogs and a
 * recording service, then compares the dialogs, the service calls, the report and the busy
 * animation with what the path should give. The confirm test is driven by a table: each case's
 * script queues server answers and dialog replies, and the loop plays it on a screen opened for
 * that case. Scripts and probes must be in place before the click, which returns only when the
 * whole path, modal report included, is over. The dialog driver, the animation and
 * boVisibleGrbCard outlive a pass, so each pass sets or resets them.
 */
#include "BusyProbe.h"
#include "OpenReportProbe.h"
#include "RecordingReleaseService.h"
#include "ReleaseScreenFixture.h"

#include "release_screen/Cli_cdp31400.h"
#include "release_report/Cli_cdp31401.h"
#include "release_report/TfrmRelCardNLib.h"

#include "core/ClientDataSet.h"
#include "layouts/RowLayouts.h"

#include "busy/BusyIndicator.h"
#include "components/TDateEditPlus.h"
#include "dialogs/DialogLayer.h"
#include "remote/TipoCusto.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>

namespace {

// Typed into the month box. The check is then expected with the month's first and last day,
// 2024-05-01 and 2024-05-31, and the log rows with this text in DTMESSTRING.
const QString monthText = QStringLiteral("05/2024");
const QDate firstDay(2024, 5, 1);
const QString logTitle = QStringLiteral("Log de cardápios não liberados");

const QString confLib =
    QStringLiteral("O cardápio será liberado para produção. Confirma operação?");
const QString confNLib =
    QStringLiteral("O cardápio será bloqueado para produção. Confirma operação?");
const QString dtrefAtu =
    QStringLiteral("A data de referência para custo será atualizada com a data atual.");
const QString libOk = QStringLiteral("Liberação realizada com sucesso.");
const QString naoLib = QStringLiteral("Bloqueio realizado com sucesso.");
const QString operNPermissao =
    QStringLiteral("Operador não tem permissão para cancelar liberação do cardápio para produção.");

// Rows keep the order of codes, which matters because only the first group decides. An empty list
// is still a successful answer, with a packet of no rows.
Variant groups(const QStringList &codes)
{
    QList<QVariantMap> rows;
    for (const QString &code : codes)
        rows << QVariantMap {{QStringLiteral("CDGRUPOPER"), code}};
    return RecordingReleaseService::ok(Variant::fromPacket(packetOf(grupoInformadoLayout(), rows)));
}

// Menus the check did not release; the service fills the client's fields with its own values,
// which the screen must overwrite.
DataPacket logRows()
{
    // IDRELATORIO and DTMESSTRING differ from what the log must show, so a screen that left them
    // alone would fail the comparison. Branch 0004 stands before 0002, and the expected log keeps
    // that order, so sorting the rows would fail it too.
    const auto row = [](const char *branch, const char *service, QDate month, const char *state) {
        return QVariantMap {{QStringLiteral("IDRELATORIO"), QStringLiteral("do servidor")},
                            {QStringLiteral("CDCENTRAL"), QStringLiteral("0100")},
                            {QStringLiteral("CDFILIAL"), QString::fromLatin1(branch)},
                            {QStringLiteral("CDSERVFILI"), QString::fromLatin1(service)},
                            {QStringLiteral("DTMES"), QDateTime(month, QTime(10, 30))},
                            {QStringLiteral("DTMESSTRING"), QStringLiteral("01/05/2024")},
                            {QStringLiteral("IDCARDLIBAGRE"), QString::fromLatin1(state)},
                            {QStringLiteral("VRCUSTOLIB"), 7.5}};
    };
    return packetOf(servicoLayout(),
                    {row("0004", "00003", QDate(2024, 5, 17), "N"),
                     row("0002", "00002", QDate(2024, 5, 3), "S")});
}

// Built afresh with equal contents at each call, so the packet sent to Exec_Liberacao can be
// compared with a new one.
DataPacket clearedRows()
{
    return packetOf(servLiberadosLayout(),
                    {{{QStringLiteral("CDFILIAL"), QStringLiteral("0001")},
                      {QStringLiteral("CDSERVFILI"), QStringLiteral("00001")},
                      {QStringLiteral("VRCUSTOLIB"), 4.25}}});
}

// The payload is a pair: the log first, the cleared services second. The cleared row is there even
// when the log has rows, so it is the log, not a lack of cleared services, that keeps
// Exec_Liberacao from being called.
Variant checkResult(const DataPacket &log)
{
    return RecordingReleaseService::ok(
        Variant::fromArray({Variant::fromPacket(log), Variant::fromPacket(clearedRows())}));
}

DataPacket noRows()
{
    return packetOf(servicoLayout(), {});
}

class ReleaseActions : public ReleaseScreenTest
{
protected:
    // With valid false the central code stays empty, which is what the validation refuses; the
    // month is filled in either way.
    TfrmLiberaCardProd &openWithChoices(bool valid)
    {
        TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
        EXPECT_NE(screen, nullptr);
        screen->medCdCentral->setText(valid ? QStringLiteral("0100") : QString());
        screen->depMesCard->lineEdit()->setText(monthText);
        return *screen;
    }
};

TEST_F(ReleaseActions, ConfirmFollowsEveryPathInOrder)
{
    using Script = std::function<void(ScriptedDialogDriver &, RecordingReleaseService &)>;
    // The last three fields default to false, so only the two cases that open the report spell out
    // its flags. busyWhenReportShown is taken while the report is open, busyAfter once the click
    // has returned.
    struct Case
    {
        const char *name;
        bool validChoices;
        bool block;
        Script script;
        QStringList dialogs; // texts in order, " [busy]" while the busy animation ran
        QStringList methods; // release service calls after the validation's service lookup
        bool reportOpens = false;
        bool busyWhenReportShown = false;
        bool busyAfter = false;
    };
    const Case cases[] = {
        {"validation refused: no call, no busy animation",
         false,
         false,
         [](ScriptedDialogDriver &d, RecordingReleaseService &) { d.answerOk(); },
         {QStringLiteral("Central deve ser informada.")},
         {}},
        {"block refused by the first group, before its confirmation",
         true,
         true,
         [](ScriptedDialogDriver &d, RecordingReleaseService &s) {
             // Group 02 is refused and 01 let through in these cases. The only dialog expected is
             // the refusal, so asking for confirmation first would show up as an extra text.
             s.answer(QStringLiteral("getAutorizacao"), groups({QStringLiteral("02")}));
             d.answerOk();
         },
         {operNPermissao},
         {QStringLiteral("getAutorizacao")}},
        {"block: only the first group counts, though the operator is in the second",
         true,
         true,
         [](ScriptedDialogDriver &d, RecordingReleaseService &s) {
             // A search through all the groups would find 01 and ask confNLib instead of refusing.
             s.answer(QStringLiteral("getAutorizacao"),
                      groups({QStringLiteral("02"), QStringLiteral("01")}));
             d.answerOk();
         },
         {operNPermissao},
         {QStringLiteral("getAutorizacao")}},
        {"block not confirmed",
         true,
         true,
         [](ScriptedDialogDriver &d, RecordingReleaseService &s) {
             // The check has no scripted answer here, so going on after No would fail the test as
             // an unexpected call.
             s.answer(QStringLiteral("getAutorizacao"), groups({QStringLiteral("01")}));
             d.answerNo();
         },
         {confNLib},
         {QStringLiteral("getAutorizacao")}},
        {"block without groups goes ahead; no rows: done within the check",
         true,
         true,
         [](ScriptedDialogDriver &d, RecordingReleaseService &s) {
             // An empty group list does not refuse the block. Yes answers the confirmation and OK
             // the success message; Exec_Liberacao is not expected, because for a block the check
             // call is the last one.
             s.answer(QStringLiteral("getAutorizacao"), groups({}));
             s.answer(QStringLiteral("Verif_RestricaoCusto"), checkResult(noRows()));
             d.answerYes().answerOk();
         },
         {confNLib, naoLib},
         {QStringLiteral("getAutorizacao"), QStringLiteral("Verif_RestricaoCusto")}},
        {"block with rows opens the log, the animation already stopped",
         true,
         true,
         [](ScriptedDialogDriver &d, RecordingReleaseService &s) {
             // The open log counts as a dialog, listed as "preview", and needs its own reply. No
             // success message follows it.
             s.answer(QStringLiteral("getAutorizacao"), groups({QStringLiteral("01")}));
             s.answer(QStringLiteral("Verif_RestricaoCusto"), checkResult(logRows()));
             d.answerYes().answerPreview();
         },
         {confNLib, QStringLiteral("preview")},
         {QStringLiteral("getAutorizacao"), QStringLiteral("Verif_RestricaoCusto")},
         true,
         false},
        {"release, no rows, CONF_LIB answered No: nothing more",
         true,
         false,
         [](ScriptedDialogDriver &d, RecordingReleaseService &s) {
             // A release runs the check before its question, while a block asks first and checks
             // afterwards.
             s.answer(QStringLiteral("Verif_RestricaoCusto"), checkResult(noRows()));
             d.answerNo();
         },
         {confLib},
         {QStringLiteral("Verif_RestricaoCusto")}},
        {"release, no rows, confirmed: Exec_Liberacao under the animation",
         true,
         false,
         [](ScriptedDialogDriver &d, RecordingReleaseService &s) {
             // Yes answers confLib, the first OK the notice about the reference date and the
             // second OK the success message.
             s.answer(QStringLiteral("Verif_RestricaoCusto"), checkResult(noRows()));
             s.answer(QStringLiteral("Exec_Liberacao"),
                      RecordingReleaseService::ok(Variant::fromInt(1)));
             d.answerYes().answerOk().answerOk();
         },
         {confLib, dtrefAtu, libOk},
         {QStringLiteral("Verif_RestricaoCusto"), QStringLiteral("Exec_Liberacao")}},
        {"release with rows: the log opens with the animation running; nothing released",
         true,
         false,
         [](ScriptedDialogDriver &d, RecordingReleaseService &s) {
             // Neither confLib nor a success message is expected: rows in the log end the release
             // before its question. Unlike the block, the report opens over a running animation,
             // which must still be off once the click has returned.
             s.answer(QStringLiteral("Verif_RestricaoCusto"), checkResult(logRows()));
             d.answerPreview();
         },
         {QStringLiteral("preview")},
         {QStringLiteral("Verif_RestricaoCusto")},
         true,
         true},
        {"refused check: the animation stops, the refusal is shown once",
         true,
         false,
         [](ScriptedDialogDriver &d, RecordingReleaseService &s) {
             // Only one reply is queued and one text expected, so showing the refusal again would
             // break the comparison.
             s.answer(QStringLiteral("Verif_RestricaoCusto"),
                      RecordingReleaseService::refusal(4, QStringLiteral("Sem cardápio no mês.")));
             d.answerOk();
         },
         // CheckResultServ shows the refusal itself, before the action stops the animation.
         {QStringLiteral("Sem cardápio no mês. [busy]")},
         {QStringLiteral("Verif_RestricaoCusto")}},
        {"a check result of another shape: the animation stops, then the failure shows",
         true,
         false,
         [](ScriptedDialogDriver &d, RecordingReleaseService &s) {
             // Code 0 passes as success, but the payload is a number instead of the pair of
             // packets. The expected text has no " [busy]", so the animation must stop before the
             // message appears.
             s.answer(QStringLiteral("Verif_RestricaoCusto"),
                      RecordingReleaseService::ok(Variant::fromInt(3)));
             d.answerOk();
         },
         {QStringLiteral("Resposta inválida do servidor: a verificação de custos não trouxe os "
                         "cardápios e os serviços liberados.")},
         {QStringLiteral("Verif_RestricaoCusto")}},
        {"refused release: the animation stops, no LIB_OK",
         true,
         false,
         [](ScriptedDialogDriver &d, RecordingReleaseService &s) {
             // The third reply goes to the refusal instead of libOk. The reference date notice is
             // expected before it and without " [busy]", so it comes before the animation of
             // Exec_Liberacao starts.
             s.answer(QStringLiteral("Verif_RestricaoCusto"), checkResult(noRows()));
             s.answer(QStringLiteral("Exec_Liberacao"),
                      RecordingReleaseService::refusal(5, QStringLiteral("Verifique antes.")));
             d.answerYes().answerOk().answerOk();
         },
         {confLib, dtrefAtu, QStringLiteral("Verifique antes. [busy]")},
         {QStringLiteral("Verif_RestricaoCusto"), QStringLiteral("Exec_Liberacao")}},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmLiberaCardProd &screen = openWithChoices(c.validChoices);
        // Button 0 releases and button 1 blocks.
        screen.rdgLiberaCardItems->button(c.block ? 1 : 0)->setChecked(true);
        // Created after the screen is open, so calls made while opening are not recorded. The
        // service lookup of the validation goes to the real server and needs no script.
        RecordingReleaseService service({QStringLiteral("getPesqServ")});
        c.script(dialogs(), service);
        QList<QVariantMap> logAtReport;
        QString titleAtReport;
        bool logModeAtReport = false;
        // Copies what it needs out of the report, which is already closed when the expectations
        // below run.
        OpenReportProbe report([&](TfrmRelCardNLib &r) {
            titleAtReport = r.windowTitle();
            logModeAtReport = r.modoLog();
            logAtReport = rowsOf(r.cdsServico->Data(),
                                 {QStringLiteral("CDFILIAL"), QStringLiteral("IDRELATORIO"),
                                  QStringLiteral("DTMESSTRING"), QStringLiteral("IDCARDLIBAGRE")});
        });
        BusyProbe probe(dialogs());
        // Starts at the opposite of the expected value, so the check after the click proves that
        // the action changed it.
        boVisibleGrbCard = true;

        screen.sbtConfirma->click();

        EXPECT_FALSE(boVisibleGrbCard);
        EXPECT_EQ(joined(probe.seen), joined(c.dialogs));
        QStringList methods = service.methods();
        // Leaves the lookups out, so the cases list only what follows the validation.
        methods.removeAll(QStringLiteral("getPesqServ"));
        EXPECT_EQ(joined(methods), joined(c.methods));
        EXPECT_EQ(report.reportsShown(), c.reportOpens ? 1 : 0);
        if (c.reportOpens) {
            EXPECT_EQ(report.busyWhenShown(), c.busyWhenReportShown);
            EXPECT_TRUE(logModeAtReport);
            EXPECT_EQ(titleAtReport, logTitle);
            const QList<QVariantMap> expected = {
                {{QStringLiteral("CDFILIAL"), QStringLiteral("0004")},
                 {QStringLiteral("IDRELATORIO"), logTitle},
                 {QStringLiteral("DTMESSTRING"), monthText},
                 {QStringLiteral("IDCARDLIBAGRE"), QStringLiteral("N")}},
                {{QStringLiteral("CDFILIAL"), QStringLiteral("0002")},
                 {QStringLiteral("IDRELATORIO"), logTitle},
                 {QStringLiteral("DTMESSTRING"), monthText},
                 {QStringLiteral("IDCARDLIBAGRE"), QStringLiteral("S")}},
            };
            EXPECT_TRUE(logAtReport == expected) << joined(describeRows(logAtReport));
        }
        // The loop does nothing when there was no such call; the comparison of methods above is
        // what proves the calls were made. The fifth argument follows the choice: "N" for a block,
        // "S" for a release.
        for (const auto &call : service.callsOf(QStringLiteral("Verif_RestricaoCusto"))) {
            EXPECT_TRUE(call.busyAtCall);
            EXPECT_EQ(call.busyText, processingText);
            EXPECT_EQ(joined(describe(call.args)),
                      joined({QStringLiteral("T"), QStringLiteral("T"),
                              QStringLiteral("2024-05-01"), QStringLiteral("2024-05-31"),
                              c.block ? QStringLiteral("N") : QStringLiteral("S"),
                              QStringLiteral("ADMIN"), QString::number(NumeroTipoCusto(0)),
                              QStringLiteral("0100")}));
        }
        // The last argument is a fixed "S", since only release cases get this far.
        for (const auto &call : service.callsOf(QStringLiteral("Exec_Liberacao"))) {
            EXPECT_TRUE(call.busyAtCall);
            EXPECT_EQ(call.busyText, processingText);
            EXPECT_EQ(joined(describe(call.args)),
                      joined({QStringLiteral("packet:1"), QStringLiteral("2024-05-01"),
                              QStringLiteral("ADMIN"), QStringLiteral("S")}));
            // describe gives only the row count of a packet, here "packet:1", so the contents need
            // a comparison of their own.
            EXPECT_TRUE(call.args.at(0).toPacket() == clearedRows());
        }
        for (const auto &call : service.callsOf(QStringLiteral("getAutorizacao")))
            EXPECT_EQ(joined(describe(call.args)), "LRCD");
        // Must be read before DeactiveShowAvi, which stops an animation left running by a failed
        // case so that it does not leak into the next one.
        EXPECT_EQ(busyIndicatorActive(), c.busyAfter);
        DeactiveShowAvi();
        // Drops replies the case did not use; otherwise they would answer the dialogs of the next
        // case.
        dialogs().clear();
        screen.Close();
        processEvents();
    }
}

TEST_F(ReleaseActions, PrintRequestIgnoresTheReleaseChoiceAndOpensPrintMode)
{
    // With the central code missing, the validation stops before the service lookup, so no call at
    // all is expected; with valid choices there is exactly one lookup.
    for (const bool valid : {false, true}) {
        SCOPED_TRACE(valid ? "valid choices" : "validation refused");
        TfrmLiberaCardProd &screen = openWithChoices(valid);
        // Block is chosen on purpose: if printing looked at it, getAutorizacao would be called
        // without a scripted answer and fail the test.
        screen.rdgLiberaCardItems->button(1)->setChecked(true);
        RecordingReleaseService service({QStringLiteral("getPesqServ")});
        if (!valid)
            dialogs().answerOk();
        bool printMode = false;
        quint16 costType = 0;
        QString services;
        // Runs only if a report opens, so the values it collects are checked only for valid
        // choices. The service data set must still be empty at that moment.
        OpenReportProbe report([&](TfrmRelCardNLib &r) {
            printMode = !r.modoLog();
            costType = r.tipoCusto();
            services = r.servicosRel();
            EXPECT_EQ(r.cdsServico->RecordCount(), 0);
        });
        // The reverse of the confirm test: printing must turn the flag on.
        boVisibleGrbCard = false;

        screen.sbtImprimir->click();

        // Expected even when the validation refuses, so the flag must not depend on the report
        // opening.
        EXPECT_TRUE(boVisibleGrbCard);
        EXPECT_EQ(report.reportsShown(), valid ? 1 : 0);
        if (valid) {
            EXPECT_TRUE(printMode);
            EXPECT_EQ(costType, quint16(NumeroTipoCusto(0)));
            EXPECT_EQ(services, QStringLiteral("T"));
        }
        // Neither the block's authorization nor the check: the report fetches its own rows.
        EXPECT_EQ(joined(service.methods()), valid ? "getPesqServ" : "");
        // Checked in both passes, the refused one included: printing must leave no animation
        // running.
        EXPECT_FALSE(busyIndicatorActive());
        dialogs().clear();
        screen.Close();
        processEvents();
    }
}

} // namespace
