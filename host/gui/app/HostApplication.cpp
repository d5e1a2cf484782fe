#include "app/HostApplication.h"

#include "app/TApplication.h"
#include "errors/EventGuard.h"

HostApplication::HostApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{ }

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
