#pragma once

#include "host_export.h"

#include <QByteArray>
#include <QString>

#include <exception>

// The host's failure: a text for the user, and whether it has been shown already, so that the
// event guard does not show it a second time.
class HOST_EXPORT EHostError : public std::exception
{
public:
    explicit EHostError(const QString &message, bool alreadyShown = false);

    QString message() const { return m_message; }
    bool alreadyShown() const { return m_alreadyShown; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    bool m_alreadyShown = false;
};

// Shows the text as an error through the dialog layer, with the single button OK.
HOST_EXPORT void showErrorDialog(const QString &text);

// Abandons the current operation with a failure. With show true the text is shown first as an
// error through the dialog layer and the failure is marked as shown; with show false the failure
// carries the text and whoever catches it last (the event guard) shows it. Never returns.
[[noreturn]] HOST_EXPORT void MensErro(const QString &text, bool show = true);
