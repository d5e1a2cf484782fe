/*
 * Keeps one LoginContext for the whole process. setLoginContext() replaces it whole, and the
 * readers below return it or one of its fields.
 */
#include "context/LoginContext.h"

namespace {

LoginContext &current()
{
    static LoginContext context;
    return context;
}

} // namespace

void setLoginContext(const LoginContext &context)
{
    current() = context;
}

// The reference stays valid, but shows the new values after the next setLoginContext().
const LoginContext &loginContext()
{
    return current();
}

QString Operador()
{
    return current().operatorCode;
}

QString FiliProc()
{
    return current().branchCode;
}

QString NomeFiliProc()
{
    return current().branchName;
}

bool ModuFili()
{
    return current().branchMode;
}

QString WebURL()
{
    return current().serverHost;
}

int WebPort()
{
    return current().serverPort;
}
