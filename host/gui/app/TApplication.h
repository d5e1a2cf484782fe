#pragma once

#include "forms/HostForm.h"
#include "host_export.h"

#include <QList>
#include <QMdiArea>
#include <QPointer>
#include <QString>

#include <type_traits>

// The application object: title, message box, the MDI area that holds the screens, and the form
// factory.
class HOST_EXPORT TApplication
{
public:
    static TApplication &instance();

    QString Title;

    // The application's message box. flags: buttons in the low digit (0 OK, 1 OK/Cancel,
    // 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel), icon in the second
    // (0x10 error, 0x20 question, 0x30 warning, 0x40 information), default button in the third
    // (0x000 first, 0x100 second, 0x200 third). Returns 1 OK, 2 Cancel, 3 Abort, 4 Retry,
    // 5 Ignore, 6 Yes, 7 No. An empty caption is replaced by Title. Flags naming no known
    // buttons raise an EHostError.
    int MessageBox(const QString &text, const QString &caption, int flags);

    void setMdiArea(QMdiArea *area) { m_mdiArea = area; }
    QMdiArea *mdiArea() const { return m_mdiArea; }

    // Creates a form: constructs it, assigns ref before its FormCreate runs (so the handler may use
    // the reference), runs FormCreate. A form that asked to close during FormCreate gets its
    // close handling (FormClose) and is destroyed without ever being shown; ref is then null. A
    // failure in FormCreate destroys the form, clears ref and goes on to the caller. Otherwise the
    // form is shown as its kind wants it at creation (a screen becomes a visible MDI child).
    template<class T>
    void CreateForm(QPointer<T> &ref)
    {
        static_assert(std::is_base_of_v<HostForm, T>, "CreateForm needs a HostForm");
        T *form = new T();
        ref = form;
        if (!runCreation(form, form))
            ref = nullptr;
    }

    // Destroys every form the factory created that still exists (at shutdown and between tests).
    void destroyForms();

private:
    TApplication() = default;
    // True when the form survived its creation; it is destroyed otherwise.
    bool runCreation(QObject *object, HostForm *form);

    QPointer<QMdiArea> m_mdiArea;
    QList<QPointer<QObject>> m_forms;
};
