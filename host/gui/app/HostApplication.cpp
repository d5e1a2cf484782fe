#include "app/HostApplication.h"

#include "app/HostIcon.h"
#include "app/HostStyle.h"

#include "app/TApplication.h"
#include "errors/EventGuard.h"

#include <QStyle>

HostApplication::HostApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // Every window without an icon of its own, the modules' screens and dialogs included.
    setWindowIcon(hostApplicationIcon());
    // Over the style chosen for the application (by -style too).
    setStyle(new HostStyle(style()->name()));
}

HostApplication::~HostApplication()
{
    // Forms must go while the application still exists.
    TApplication::instance().destroyForms();
}

bool HostApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportEscapedFailure(std::current_exception());
    }
    return false;
}
