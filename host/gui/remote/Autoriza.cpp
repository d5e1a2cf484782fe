/*
 * Builds an authorization request and runs it as a dialog. The exchange with the server happens
 * inside the dialog's check callback, not after the dialog closes, so the final result only tells
 * a grant from a cancellation. authorizationText() supplies the wording from the code and the
 * subject.
 */
#include "remote/Autoriza.h"

#include "net/TNetConnection.h"
#include "remote/AuthorizationKinds.h"

#include "dialogs/CredentialsDialog.h"
#include "dialogs/DialogLayer.h"
#include "dialogs/ModalResult.h"
#include "errors/HostError.h"
#include "messages/MessageDlg.h"

namespace {

void wipe(QString &text)
{
    // Clearing alone would let go of the buffer with its characters still in it.
    text.fill(QChar(u'\0'));
    text.clear();
}

} // namespace

QString authorizationText(const QString &code, const AuthorizationSubject &subject)
{
    QString text = QStringLiteral("Autorização do supervisor para a %1.")
                       .arg(authorizationKindTexts(code).subject);
    // Month "Maio" with 2 menus adds the line "Mês Maio, 2 cardápios."; zero menus are stated as
    // well, and with neither detail the line is left out.
    QStringList details;
    if (!subject.month.trimmed().isEmpty())
        details << QStringLiteral("Mês %1").arg(subject.month.trimmed());
    if (subject.menus >= 0)
        details << (subject.menus == 1 ? QStringLiteral("1 cardápio")
                                       : QStringLiteral("%1 cardápios").arg(subject.menus));
    if (!details.isEmpty())
        text += QLatin1Char('\n') + details.join(QStringLiteral(", ")) + QLatin1Char('.');
    return text;
}

bool Autoriza(TNetConnection *conn, int kind, const QString &code, const QString &text)
{
    // The default subject has no month and a count of -1, so no detail line appears.
    return Autoriza(conn, kind, code, text, AuthorizationSubject());
}

bool Autoriza(TNetConnection *conn, int kind, const QString &code, const QString &text,
              const AuthorizationSubject &subject)
{
    if (!conn)
        throw EHostError(QStringLiteral("Não há conexão com o servidor de aplicação para a "
                                        "autorização."));
    // The shell registers the real dialog at start; a host without the shell still gets one.
    CredentialsDialog::registerBuilders();

    DialogRequest request;
    request.kind = DialogKind::Authorization;
    request.title = QStringLiteral("Autorização");
    request.text = authorizationText(code, subject);
    if (!text.trimmed().isEmpty())
        request.text += QLatin1Char('\n') + text;
    request.extra.insert(QStringLiteral("kind"), kind);
    request.extra.insert(QStringLiteral("code"), code);
    // The server's refusal stands in the dialog, so that the supervisor types the password again.
    request.check = [conn, kind, code, text](const DialogAnswer &typed) {
        if (typed.text.isEmpty())
            return QStringLiteral("Supervisor deve ser informado.");
        QString refusal;
        if (conn->authorize(kind, code, typed.text, typed.secondText, text, &refusal))
            return QString();
        return refusal.isEmpty() ? QStringLiteral("Autorização recusada.") : refusal;
    };

    DialogAnswer answer = DialogLayer::ask(request);
    // Done before the result is looked at, so that both outcomes pass through it.
    wipe(answer.secondText);
    if (answer.result != mrOk) {
        MessageDlg(authorizationKindTexts(code).cancelled, mtInformation, mbOK, 0);
        return false;
    }
    return true;
}
