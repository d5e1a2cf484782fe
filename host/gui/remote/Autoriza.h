#pragma once

#include "host_export.h"

#include <QString>

class TNetConnection;

// A supervisor's authorization of kind for code (e.g. 9, "LIBERACAO_CARDAPIO"): asks supervisor
// and password (DialogKind::Authorization) and has the server check them and record the grant on
// the session. True when granted. A refusal shows the server's message as an error and gives
// false; cancelling gives false. text is passed to the server with the request. A failure of the
// connection itself raises EHostError. The password is never kept or logged.
HOST_EXPORT bool Autoriza(TNetConnection *conn, int kind, const QString &code, const QString &text);
