#pragma once

#include "host_export.h"

#include <QByteArray>
#include <QString>

#include <exception>

// Raised by the scripted driver when a dialog comes that the test did not script (or scripted
// otherwise). The failure has been reported to the test already; the event guard lets it pass
// silently, since showing it would ask the same driver again.
class HOST_EXPORT UnscriptedDialogError : public std::exception
{
public:
    explicit UnscriptedDialogError(const QString &message);

    QString message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
