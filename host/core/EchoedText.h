#pragma once

#include "host_core_export.h"

#include <QString>

// Outside input as a message or a log line may quote it: control characters written as escapes
// (so a forged newline cannot start a line of its own) and anything past maxChars cut off, with
// the full length said, so that a huge input never makes a huge message.
HOST_CORE_EXPORT QString echoedText(const QString &text, qsizetype maxChars = 40);

// Control characters of a whole message or log line as escapes; the rest as it is.
HOST_CORE_EXPORT QString escapeControls(const QString &text);
