#include "remote/Autoriza.h"

#include "net/TNetConnection.h"

#include "dialogs/CredentialsDialog.h"
#include "dialogs/DialogLayer.h"
#include "dialogs/ModalResult.h"
#include "errors/HostError.h"
#include "messages/MessageDlg.h"

namespace {

void wipe(QString &text)
{
    text.fill(QChar(u'\0'));
    text.clear();
}

} // namespace

bool Autoriza(TNetConnection *conn, int kind, const QString &code, const QString &text)
{
    if (!conn)
        throw EHostError(QStringLiteral("Não há conexão com o servidor de aplicação para a "
                                        "autorização."));
    // The shell registers the real dialog at start; a host without the shell still gets one.
    CredentialsDialog::registerBuilders();

    DialogRequest request;
    request.kind = DialogKind::Authorization;
    request.title = QStringLiteral("Autorização");
    request.text = QStringLiteral("Autorização do supervisor para %1.").arg(code);
    if (!text.trimmed().isEmpty())
        request.text += QLatin1Char('\n') + text;
    request.extra.insert(QStringLiteral("kind"), kind);
    request.extra.insert(QStringLiteral("code"), code);

    DialogAnswer answer = DialogLayer::ask(request);
    if (answer.result != mrOk) {
        wipe(answer.secondText);
        return false;
    }

    QString refusal;
    bool granted = false;
    try {
        granted = conn->authorize(kind, code, answer.text, answer.secondText, text, &refusal);
    } catch (...) {
        wipe(answer.secondText);
        throw;
    }
    wipe(answer.secondText);
    if (!granted)
        MessageDlg(refusal, mtError, mbOK, 0);
    return granted;
}
