/*
 * Routes each dialog request to whichever driver is current and names dialog kinds for messages.
 * The current driver is one global pointer shared by DialogLayer and ScopedDialogDriver.
 */
#include "dialogs/DialogLayer.h"

#include "dialogs/QtDialogDriver.h"

namespace {

// Null means the Qt driver; driver() resolves that on every call, so a change takes effect with
// the next request.
DialogDriver *g_driver = nullptr;

} // namespace

QString dialogKindName(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Information:
        return QStringLiteral("Information");
    case DialogKind::Error:
        return QStringLiteral("Error");
    case DialogKind::Warning:
        return QStringLiteral("Warning");
    case DialogKind::Confirmation:
        return QStringLiteral("Confirmation");
    case DialogKind::MessageBox:
        return QStringLiteral("MessageBox");
    case DialogKind::Lookup:
        return QStringLiteral("Lookup");
    case DialogKind::MultiSelect:
        return QStringLiteral("MultiSelect");
    case DialogKind::Authorization:
        return QStringLiteral("Authorization");
    case DialogKind::Login:
        return QStringLiteral("Login");
    case DialogKind::FileSave:
        return QStringLiteral("FileSave");
    case DialogKind::Print:
        return QStringLiteral("Print");
    case DialogKind::Preview:
        return QStringLiteral("Preview");
    case DialogKind::Help:
        return QStringLiteral("Help");
    case DialogKind::TextInput:
        return QStringLiteral("TextInput");
    }
    return QStringLiteral("Unknown");
}

DialogDriver::~DialogDriver() = default;

DialogAnswer DialogLayer::ask(const DialogRequest &request)
{
    return driver()->ask(request);
}

void DialogLayer::setDriver(DialogDriver *driver)
{
    g_driver = driver;
}

DialogDriver *DialogLayer::driver()
{
    return g_driver ? g_driver : &QtDialogDriver::instance();
}

// m_previous is read in the initializer list, before the body replaces g_driver; the other way
// round the old driver would be lost.
ScopedDialogDriver::ScopedDialogDriver(DialogDriver *driver)
    : m_previous(g_driver)
{
    DialogLayer::setDriver(driver);
}

// Nested scopes have to end in reverse order, or an outer driver that is already gone could be put
// back.
ScopedDialogDriver::~ScopedDialogDriver()
{
    DialogLayer::setDriver(m_previous);
}
