/*
 * Loads the icon by its resource path on each call.
 */
#include "app/HostIcon.h"

QIcon hostApplicationIcon()
{
    return QIcon(QStringLiteral(":/host/icons/host-icon.svg"));
}
