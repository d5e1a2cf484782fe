#pragma once

#include "host_export.h"

#include <QString>

// The name of a branch the operator may work with. Raises through MensErro (shown when show is
// true) when the code names no branch or when the operator has no right to it.
HOST_EXPORT QString ValidaFilial(const QString &branchCode, const QString &operador,
                                 bool show = true);
