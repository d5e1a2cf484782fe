#pragma once

#include "forms/TCloseAction.h"
#include "host_export.h"

class QObject;

// The creation protocol that the application's form factory runs on every form: FormCreate while
// the form is being created, and a close asked for during that time turned into a refusal, so
// that a form that refused itself is never shown.
class HOST_EXPORT HostForm
{
public:
    virtual ~HostForm();

    virtual void FormCreate(QObject *sender);
    virtual void FormClose(QObject *sender, TCloseAction &action);

    bool isCreating() const { return m_creating; }
    bool refusedDuringCreation() const { return m_refused; }

protected:
    // A derived form's close calls this while isCreating(): the factory then destroys the form.
    void refuseCreation() { m_refused = true; }
    // Runs once the form has survived its creation (a screen shows itself here).
    virtual void afterCreation();

private:
    friend class TApplication;

    bool m_creating = false;
    bool m_refused = false;
};
