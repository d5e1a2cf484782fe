#pragma once

#include <QString>

// The application-server objects the module talks to (a connection's ServerName).
inline const QString LibCardProdServerName = QStringLiteral("CDP31400.rdmLibCardProd");
inline const QString CustProdServerName = QStringLiteral("VLR18000.rdmCustProd");
