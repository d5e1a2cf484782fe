#pragma once

#include "busy/BusyIndicator.h"
#include "dialogs/DialogLayer.h"

#include <QStringList>

// Forwards to another driver and notes, for each dialog, its text and whether the busy animation
// ran while it was shown ("text [busy]"); a preview is noted as "preview".
class BusyProbe : public DialogDriver
{
public:
    explicit BusyProbe(DialogDriver &inner)
        : m_inner(inner)
        , m_installation(this)
    { }
    DialogAnswer ask(const DialogRequest &request) override
    {
        const QString what =
            request.kind == DialogKind::Preview ? QStringLiteral("preview") : request.text;
        seen << QStringLiteral("%1%2").arg(
            what, busyIndicatorActive() ? QStringLiteral(" [busy]") : QString());
        return m_inner.ask(request);
    }
    QStringList seen;

private:
    DialogDriver &m_inner;
    ScopedDialogDriver m_installation;
};
