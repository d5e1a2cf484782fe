#include "LoginStep.h"

#include "context/HostSettings.h"
#include "context/LoginContext.h"

bool LoginStep(const HostSettings &settings, QString *error)
{
    if (settings.operatorCode().trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("Operador não informado (login/operator ou --operator).");
        return false;
    }
    LoginContext context;
    context.operatorCode = settings.operatorCode().trimmed();
    context.branchCode = settings.branchCode();
    context.branchName = settings.branchName();
    context.branchMode = settings.isBranchMode();
    context.serverHost = settings.serverHost();
    context.serverPort = settings.serverPort();
    setLoginContext(context);
    return true;
}
