/*
 * Translates between button names and modal results by scanning one shared table in either
 * direction, so both lookups agree.
 */
#include "dialogs/DialogButtons.h"

#include "dialogs/ModalResult.h"

#include <array>
#include <utility>

namespace DialogButtons {

const char *const Ok = "OK";
const char *const Cancel = "Cancel";
const char *const Yes = "Yes";
const char *const No = "No";
const char *const Abort = "Abort";
const char *const Retry = "Retry";
const char *const Ignore = "Ignore";
const char *const All = "All";
const char *const NoToAll = "NoToAll";
const char *const YesToAll = "YesToAll";
const char *const Help = "Help";

namespace {

const std::array<std::pair<const char *const *, int>, 10> &table()
{
    // Help has no entry here: resultOf("Help") gives mrNone, and no result leads back to it.
    static const std::array<std::pair<const char *const *, int>, 10> entries = {{
        {&Ok, mrOk},
        {&Cancel, mrCancel},
        {&Abort, mrAbort},
        {&Retry, mrRetry},
        {&Ignore, mrIgnore},
        {&Yes, mrYes},
        {&No, mrNo},
        {&All, mrAll},
        {&NoToAll, mrNoToAll},
        {&YesToAll, mrYesToAll},
    }};
    return entries;
}

} // namespace

int resultOf(const QString &button)
{
    for (const auto &[name, result] : table()) {
        if (button == QLatin1String(*name))
            return result;
    }
    return mrNone;
}

QString buttonOf(int result)
{
    for (const auto &[name, value] : table()) {
        if (value == result)
            return QString::fromLatin1(*name);
    }
    return QString();
}

bool offers(const QStringList &buttons, int result)
{
    const QString name = buttonOf(result);
    // A result without an entry gives an empty name. The first test keeps that from matching an
    // empty string in the list, so offers() is true only for a result in the table, such as 6 when
    // "Yes" is listed.
    return !name.isEmpty() && buttons.contains(name);
}

} // namespace DialogButtons
