#pragma once

#include "host_export.h"

#include <QString>

// How the host speaks of an authorization code to the supervisor: what it allows, in words, and
// what a cancelled authorization leaves undone. A code the host does not know reads as itself.
struct HOST_EXPORT AuthorizationKindTexts
{
    QString subject;
    QString cancelled;
};

HOST_EXPORT AuthorizationKindTexts authorizationKindTexts(const QString &code);
