#include "errors/EventGuard.h"

#include "dialogs/UnscriptedDialogError.h"
#include "errors/HostError.h"

#include <QDebug>

QString unexpectedFailureText()
{
    return QStringLiteral("Ocorreu um erro inesperado.");
}

void reportEscapedFailure(std::exception_ptr failure)
{
    if (!failure)
        return;
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const EHostError &error) {
        if (error.alreadyShown())
            return;
        text = error.message();
    } catch (const UnscriptedDialogError &) {
        // Reported to the test already; showing it would ask the same driver again.
        return;
    } catch (const std::exception &error) {
        text = QString::fromUtf8(error.what());
    } catch (...) {
        text = unexpectedFailureText();
    }
    if (text.trimmed().isEmpty())
        text = unexpectedFailureText();

    try {
        showErrorDialog(text);
    } catch (const UnscriptedDialogError &) {
    } catch (...) {
        // The error dialog itself failed: nothing is left to show it with.
        qCritical().noquote() << "Falha ao mostrar o erro:" << text;
    }
}

bool runGuarded(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (...) {
        reportEscapedFailure(std::current_exception());
    }
    return false;
}
