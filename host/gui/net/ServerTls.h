#pragma once

#include "host_export.h"

#include <QString>

// Whether the host reaches the application server over HTTPS, and whom it trusts there. The
// server's certificate is always verified, name included; caFile empty means the system's store.
struct ServerTls
{
    bool enabled = false;
    QString caFile;
};

// For every connection opened afterwards (the shell sets it from its settings at start).
HOST_EXPORT void setServerTls(const ServerTls &tls);
HOST_EXPORT ServerTls serverTls();
