/*
 * Keeps the user in a control whose exit handler failed, unless that control has since been
 * destroyed, disabled or hidden.
 */
#include "components/ExitGuard.h"

bool runExitGuarded(QWidget *control, const std::function<void()> &handler)
{
    QPointer<QWidget> checked(control);
    if (runGuarded(handler))
        return true;
    if (checked && checked->isEnabled() && checked->isVisible())
        checked->setFocus(Qt::OtherFocusReason);
    return false;
}
