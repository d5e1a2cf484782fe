/*
 * Translates a message type and a set of button flags into a DialogRequest, and returns the result
 * DialogLayer gives for it. The type sets kind, caption and icon through three separate switches,
 * while one table supplies both the order and the names of the buttons.
 */
#include "messages/MessageDlg.h"

#include "app/TApplication.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/DialogLayer.h"

#include <array>
#include <utility>

namespace {

// Offered buttons in the order a message dialog lays them out.
const std::array<std::pair<TMsgDlgBtn, const char *const *>, 11> &buttonOrder()
{
    // Each entry holds the address of a name, which is read again for every dialog. A flag missing
    // from this table is never offered.
    static const std::array<std::pair<TMsgDlgBtn, const char *const *>, 11> order = {{
        {mbYes, &DialogButtons::Yes},
        {mbNo, &DialogButtons::No},
        {mbOK, &DialogButtons::Ok},
        {mbCancel, &DialogButtons::Cancel},
        {mbAbort, &DialogButtons::Abort},
        {mbRetry, &DialogButtons::Retry},
        {mbIgnore, &DialogButtons::Ignore},
        {mbAll, &DialogButtons::All},
        {mbNoToAll, &DialogButtons::NoToAll},
        {mbYesToAll, &DialogButtons::YesToAll},
        {mbHelp, &DialogButtons::Help},
    }};
    return order;
}

// mtCustom shares the Information kind but not its look: captionOf gives it the application's
// title and iconOf no icon name.
DialogKind kindOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return DialogKind::Warning;
    case mtError:
        return DialogKind::Error;
    case mtConfirmation:
        return DialogKind::Confirmation;
    case mtInformation:
    case mtCustom:
        break;
    }
    return DialogKind::Information;
}

QString captionOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QStringLiteral("Aviso");
    case mtError:
        return QStringLiteral("Erro");
    case mtInformation:
        return QStringLiteral("Informação");
    case mtConfirmation:
        return QStringLiteral("Confirmação");
    case mtCustom:
        break;
    }
    return TApplication::instance().Title;
}

QString iconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QStringLiteral("warning");
    case mtError:
        return QStringLiteral("error");
    case mtInformation:
        return QStringLiteral("information");
    case mtConfirmation:
        return QStringLiteral("question");
    case mtCustom:
        break;
    }
    return QString();
}

} // namespace

int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx)
{
    Q_UNUSED(helpCtx)
    if (buttons == 0)
        buttons = mbOK;

    DialogRequest request;
    request.kind = kindOf(type);
    request.title = captionOf(type);
    request.text = text;
    request.icon = iconOf(type);
    for (const auto &[flag, name] : buttonOrder()) {
        if (buttons & flag)
            request.buttons << QString::fromLatin1(*name);
    }
    // The default is chosen by preference, not by layout order. For mbYesNoCancel, mbOK is absent
    // and mbYes matches, so Yes is the default. For mbAbort with mbRetry nothing matches, and
    // defaultButton keeps its initial value.
    for (const TMsgDlgBtn preferred : {mbOK, mbYes, mbCancel, mbNo}) {
        if (buttons & preferred) {
            for (const auto &[flag, name] : buttonOrder()) {
                if (flag == preferred)
                    request.defaultButton = QString::fromLatin1(*name);
            }
            break;
        }
    }
    return DialogLayer::ask(request).result;
}
