#include "app/HostApplication.h"

#include "app/HostIcon.h"
#include "app/HostStyle.h"

#include "app/TApplication.h"
#include "errors/EventGuard.h"

HostApplication::HostApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // Every window without an icon of its own, the modules' screens and dialogs included.
    setWindowIcon(hostApplicationIcon());
    setStyle(new HostStyle);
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
