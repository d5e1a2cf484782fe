/*
 * Builds the host's exception and sends error texts to the dialog layer; MensErro joins the two,
 * showing the text first and throwing after.
 */
#include "errors/HostError.h"

#include "dialogs/DialogButtons.h"
#include "dialogs/DialogLayer.h"

EHostError::EHostError(const QString &message, bool alreadyShown)
    : m_message(message)
    , m_utf8(message.toUtf8())
    , m_alreadyShown(alreadyShown)
{ }

void showErrorDialog(const QString &text)
{
    DialogRequest request;
    request.kind = DialogKind::Error;
    request.title = QStringLiteral("Erro");
    request.text = text;
    request.buttons = {QString::fromLatin1(DialogButtons::Ok)};
    request.defaultButton = QString::fromLatin1(DialogButtons::Ok);
    request.icon = QStringLiteral("error");
    DialogLayer::ask(request);
}

void MensErro(const QString &text, bool show)
{
    if (show)
        showErrorDialog(text);
    // The flag repeats show, so reportEscapedFailure skips a text the user has seen and shows one
    // they have not.
    throw EHostError(text, show);
}
