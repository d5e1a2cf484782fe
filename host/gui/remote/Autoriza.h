#pragma once

#include "host_export.h"

#include <QString>

class TNetConnection;

// What an authorization is asked for, where the caller knows it: the month as the screen shows
// it and the number of menus; an empty month or a negative count is left unsaid.
struct HOST_EXPORT AuthorizationSubject
{
    QString month;
    int menus = -1;
};

// A supervisor's authorization of kind for code (e.g. 9, "LIBERACAO_CARDAPIO"): asks supervisor
// and password (DialogKind::Authorization), naming the code in the host's words and the subject,
// and has the server check them and record the grant on the session. True when granted. A refusal
// stands in the dialog, which stays open for another try; cancelling says what was left undone
// and gives false. text is passed to the server with the request. A failure of the connection
// itself raises EHostError. The password is never kept or logged.
HOST_EXPORT bool Autoriza(TNetConnection *conn, int kind, const QString &code, const QString &text);
HOST_EXPORT bool Autoriza(TNetConnection *conn, int kind, const QString &code, const QString &text,
                          const AuthorizationSubject &subject);

// The dialog's text for code and subject.
HOST_EXPORT QString authorizationText(const QString &code, const AuthorizationSubject &subject);
