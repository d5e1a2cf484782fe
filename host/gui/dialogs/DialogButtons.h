#pragma once

#include "host_export.h"

#include <QString>
#include <QStringList>

// Button names used in dialog requests ("OK", "Cancel", "Yes", "No", "Abort", "Retry", "Ignore",
// "All", "NoToAll", "YesToAll", "Help") and the modal result each answers.
namespace DialogButtons {

HOST_EXPORT extern const char *const Ok;
HOST_EXPORT extern const char *const Cancel;
HOST_EXPORT extern const char *const Yes;
HOST_EXPORT extern const char *const No;
HOST_EXPORT extern const char *const Abort;
HOST_EXPORT extern const char *const Retry;
HOST_EXPORT extern const char *const Ignore;
HOST_EXPORT extern const char *const All;
HOST_EXPORT extern const char *const NoToAll;
HOST_EXPORT extern const char *const YesToAll;
HOST_EXPORT extern const char *const Help;

// The modal result of a button name; mrNone for an unknown name.
HOST_EXPORT int resultOf(const QString &button);
// The button name of a modal result; empty for a result no button gives.
HOST_EXPORT QString buttonOf(int result);
// True when one of the buttons answers that result.
HOST_EXPORT bool offers(const QStringList &buttons, int result);

} // namespace DialogButtons
