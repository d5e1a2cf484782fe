/*
 * Logs the operator in at the application server and fills the login context. The password comes
 * either from a file, with a single attempt, or from the login dialog, whose check callback runs
 * once per answer. Both ways go through tryLogin, which sets the context only after the server has
 * accepted. LoginStep empties the context first, so a refusal or a cancelled dialog leaves no
 * operator from an earlier login behind.
 */
#include "hostapp/LoginStep.h"

#include "context/HostSettings.h"
#include "context/LoginContext.h"
#include "context/LoginDevices.h"
#include "dialogs/DialogLayer.h"
#include "dialogs/ModalResult.h"
#include "errors/HostError.h"
#include "net/ServerLogin.h"

#include <QFile>

namespace {

// Callers may pass a null error when they do not want the reason.
void fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Only the first line counts. trimmed takes off its line end and also blanks at either end, so a
// password read this way cannot begin or end with a space.
bool readPasswordFile(const QString &path, QString *password, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, QStringLiteral("Não foi possível ler o arquivo de senha \"%1\".").arg(path));
        return false;
    }
    *password = QString::fromUtf8(file.readLine()).trimmed();
    return true;
}

void setContext(const HostSettings &settings, const QString &operatorCode, const QString &token)
{
    LoginContext context;
    context.operatorCode = operatorCode;
    context.branchCode = settings.branchCode();
    context.branchName = settings.branchName();
    context.branchMode = settings.isBranchMode();
    context.serverHost = settings.serverHost();
    context.serverPort = settings.serverPort();
    context.sessionToken = token;
    setLoginContext(context);
}

// Turns an EHostError into false with its message; an exception of another type passes through to
// the caller.
bool tryLogin(const HostSettings &settings, const QString &operatorCode, const QString &password,
              QString *error)
{
    try {
        // The device token kept for this operator goes out with the password, and the server may
        // hand back a new one through nextDevice for the next login.
        const QString devices = settings.loginDevicesFile();
        QString nextDevice;
        const QString token =
            serverLogin(settings.serverHost(), settings.serverPort(), operatorCode, password, 60000,
                        LoginDevices::token(devices, operatorCode), &nextDevice);
        // Without it the next login is merely treated like one from a new workstation.
        if (!nextDevice.isEmpty())
            LoginDevices::store(devices, operatorCode, nextDevice);
        setContext(settings, operatorCode, token);
        return true;
    } catch (const EHostError &refusal) {
        fail(error, refusal.message());
        return false;
    }
}

} // namespace

bool LoginStep(const HostSettings &settings, const LoginCredentials &credentials, QString *error)
{
    setLoginContext(LoginContext());
    const QString proposed = settings.operatorCode().trimmed();

    if (!credentials.passwordFile.isEmpty()) {
        // There is no dialog to type an operator into on this path, so the settings must already
        // name one.
        if (proposed.isEmpty()) {
            fail(error, QStringLiteral("Operador não informado (login/operator ou --operator)."));
            return false;
        }
        QString password;
        return readPasswordFile(credentials.passwordFile, &password, error)
            && tryLogin(settings, proposed, password, error);
    }

    // A refusal stands in the open dialog, which keeps the operator for another password; the
    // last refusal closes it.
    int refused = 0;
    bool loggedIn = false;
    QString lastRefusal;
    DialogRequest request;
    request.kind = DialogKind::Login;
    request.title = QStringLiteral("Login");
    request.text = proposed;
    // An empty text returned from here lets the dialog close, any other text keeps it open with
    // that message. The lambda refers to locals of LoginStep, so it must not be called after
    // LoginStep has returned.
    request.check = [&](const DialogAnswer &typed) {
        const QString operatorCode = typed.text.trimmed();
        if (operatorCode.isEmpty())
            return QStringLiteral("Operador deve ser informado.");
        if (tryLogin(settings, operatorCode, typed.secondText, &lastRefusal)) {
            loggedIn = true;
            return QString();
        }
        ++refused;
        // With loginAttempts at 3, refusals 1 and 2 return their text and the third returns an
        // empty one. A missing operator returns earlier and does not use up an attempt.
        return refused < loginAttempts ? lastRefusal : QString();
    };
    const DialogAnswer answer = DialogLayer::ask(request);
    if (answer.result != mrOk) {
        fail(error, QStringLiteral("Login cancelado."));
        return false;
    }
    // mrOk alone does not prove a login, since the last refusal closes the dialog in the same way;
    // loggedIn tells the two apart.
    if (loggedIn)
        return true;
    // The dialog closed without showing this last refusal, so it is shown here.
    showErrorDialog(lastRefusal);
    fail(error, lastRefusal);
    return false;
}
