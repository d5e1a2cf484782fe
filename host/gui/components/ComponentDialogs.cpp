/*
 * Hands the ask functions of both dialogs to the driver; the static's initialiser runs once, so
 * later calls change nothing.
 */
#include "components/ComponentDialogs.h"

#include "components/LookupDialog.h"
#include "components/MultiSelectDialog.h"
#include "dialogs/QtDialogDriver.h"

void registerComponentDialogs()
{
    static const bool registered = [] {
        QtDialogDriver::setBuilder(DialogKind::Lookup, &LookupDialog::ask);
        QtDialogDriver::setBuilder(DialogKind::MultiSelect, &MultiSelectDialog::ask);
        return true;
    }();
    Q_UNUSED(registered)
}
