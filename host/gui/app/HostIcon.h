#pragma once

#include "host_export.h"

#include <QIcon>

// The application's own icon, drawn from the SVG in the host's resources.
HOST_EXPORT QIcon hostApplicationIcon();
