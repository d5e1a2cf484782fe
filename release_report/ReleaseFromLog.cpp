// The release of menus from the log: the cleared services, the menus of the log, or both.

#include "release_report/TfrmRelCardNLib.h"

#include "release_report/ReleaseScreenLink.h"

#include "core/ClientDataSet.h"
#include "core/FormatDateTime.h"
#include "protocol/ReleaseServiceCalls.h"

#include "app/TApplication.h"
#include "busy/BusyIndicator.h"
#include "components/TDateEditPlus.h"
#include "context/LoginContext.h"
#include "errors/HostError.h"
#include "messages/MessageDlg.h"
#include "net/CheckResultServ.h"
#include "remote/Autoriza.h"
#include "util/EnteredText.h"

namespace {

// Yes, No and Cancel / Yes and No; question icon; No as the default.
constexpr int questionYesNoCancel = 0x123;
// Windows message box flags added up: 0x100 makes the second button the default, 0x20 is the
// question icon and 4 is Yes and No; the 3 in 0x123 adds Cancel.
constexpr int questionYesNo = 0x124;
// The standard Windows results for Yes and No. Cancel gives another number, matches neither and so
// releases nothing.
constexpr int answerYes = 6;
constexpr int answerNo = 7;

constexpr int authorizationKind = 9;

// The supervisor is told the month and how many menus of the log he lets through.
bool authorized(ReleaseScreenLink &screen, const ReleaseSelection &selection, int logMenus)
{
    const AuthorizationSubject subject {
        FormatDateTime(selection.monthMask, QDateTime(selection.firstDay, QTime())), logMenus};
    return Autoriza(&screen.releaseConnection(), authorizationKind,
                    QStringLiteral("LIBERACAO_CARDAPIO"), QString(), subject);
}

} // namespace

// The server call comes in as a function so that it starts only once the busy indicator is up. If
// the call or the check of its result throws, the lines after it are skipped: no success message
// appears, and the catch in btnLiberarClick takes the indicator down.
void TfrmRelCardNLib::runRelease(ReleaseScreenLink &screen, const std::function<Variant()> &call)
{
    ActiveShowAvi(this, 1, screen.releaseMessages().Msg(QStringLiteral("PROC_DADOS")));
    CheckResultServ(call(), true, 0);
    DeactiveShowAvi();
    MessageDlg(screen.releaseMessages().Msg(QStringLiteral("LIB_OK")), mtInformation, mbOK, 0);
}

// Two kinds of menus can be released: the cleared services of the last check and the menus in this
// log. Groups for the authorization code decide whether the log's menus may be offered at all;
// sending them then takes a Yes and a supervisor's authorization, while the cleared services need
// only the operator's answer.
void TfrmRelCardNLib::btnLiberarClick(QObject *sender)
{
    Q_UNUSED(sender)
    try {
        ReleaseScreenLink &screen = releaseScreen();
        const ReleaseSelection selection = screen.releaseSelection();
        QString flag = selection.flag;
        TClientDataSet &informedGroups = screen.informedGroups();
        TClientDataSet &clearedServices = screen.clearedServices();
        TNetConnection &connection = screen.releaseConnection();
        // Loaded once for the screen's life; a block's "LRCD" groups, when asked since, count.
        if (!informedGroups.Active())
            informedGroups.setData(
                CheckResultServ(getAutorizacao(connection, QStringLiteral("LCMR")), true, 0));

        // Taken after the load above, so that a first click already sees the groups the server
        // returned.
        const bool groups = !informedGroups.IsEmpty();
        const bool cleared = !clearedServices.IsEmpty();
        const bool logRows = !cdsServico->IsEmpty();
        const QDate firstDay = selection.firstDay;

        // These three closures differ only in the rows they send. They capture locals by
        // reference, which holds because each one runs before this method returns.
        const auto releaseCleared = [&] {
            runRelease(screen, [&] {
                return Exec_Liberacao(connection, clearedServices.DataVariant(), firstDay,
                                      Operador(), flag);
            });
        };
        const auto releaseLog = [&] {
            runRelease(screen, [&] {
                return Exec_Liberacao(connection, cdsServico->DataVariant(), firstDay, Operador(),
                                      flag);
            });
        };
        const auto releaseBoth = [&] {
            runRelease(screen, [&] {
                return Exec_LiberacaoTodos(connection, clearedServices.DataVariant(),
                                           cdsServico->DataVariant(), firstDay, Operador(), flag);
            });
        };

        if (!groups) {
            // Without groups for the code the log's menus are never sent.
            if (!cleared)
                MensErro(msgPadrao->Msg(QStringLiteral("SERV_N_LIB")), true);
            if (screen.releaseMessages().ShowMsg(QStringLiteral("CONF_LIB"), mtConfirmation,
                                                 mbYesNo, 0)
                == mrYes)
                releaseCleared();
            // Ends here whatever the answer, so the question about the log's menus is not reached
            // without groups.
            return;
        }
        if (!logRows)
            return;

        TApplication &application = TApplication::instance();
        const QString question = msgPadrao->Msg(QStringLiteral("CONF_CARD_RES_MET"));
        // With 3 cleared services and 2 log menus, Yes sends both sets after authorization for 2
        // menus, No sends just the 3 services, and Cancel sends nothing.
        if (cleared) {
            const int answer =
                application.MessageBox(question, application.Title, questionYesNoCancel);
            if (answer == answerYes) {
                // A refused authorization ends the click with nothing released, the cleared
                // services included.
                if (authorized(screen, selection, cdsServico->RecordCount()))
                    releaseBoth();
            } else if (answer == answerNo) {
                // No supervisor is asked, because the log's menus stay out of this call.
                releaseCleared();
            }
        } else {
            const int answer = application.MessageBox(question, application.Title, questionYesNo);
            if (answer == answerYes && authorized(screen, selection, cdsServico->RecordCount()))
                releaseLog();
        }
    } catch (...) {
        // The failure may have come while the indicator was showing. The bare throw then passes
        // the same exception on to the caller.
        DeactiveShowAvi();
        throw;
    }
}
