#pragma once

#include "host_export.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

class QAbstractItemModel;
class QWidget;

// Every answer a user gives goes through here: messages, confirmations, message boxes, lookups,
// multi-select searches, authorizations, logins, file choices, print and preview. The product shows
// real Qt dialogs (QtDialogDriver); tests install a scripted driver that records each request and
// answers from a queue.
enum class DialogKind {
    Information,
    Error,
    Warning,
    Confirmation,
    MessageBox,
    Lookup,
    MultiSelect,
    Authorization,
    Login,
    FileSave,
    Print,
    Preview
};

HOST_EXPORT QString dialogKindName(DialogKind kind);

// What is asked, per kind:
// - Information, Error, Warning, Confirmation: a message dialog; text, title, buttons (names from
//   DialogButtons), defaultButton, icon ("information", "error", "warning", "question" or empty).
// - MessageBox: the application's message box; flags are the box's flags (0x123, 0x124...),
//   buttons and defaultButton spelled out from them, icon from them.
// - Lookup: pick one row of model; title, keyColumn (the field whose value is picked),
//   emptyMessage (shown instead when the model has no rows).
// - MultiSelect: pick some rows of model; title, keyColumn, emptyMessage, selection (the current
//   selection string, to pre-check its keys).
// - Authorization: a supervisor's consent; text says what for, extra may hold "kind" and "code".
// - Login: operator and password; text may hold the operator to propose.
// - FileSave: a path to write; text is the proposed path, extra["filter"] the file filter.
// - Print, Preview: extra may hold the document ("document": a QVariant holding the printable
//   object) and the title; the driver prints or previews it.
struct HOST_EXPORT DialogRequest
{
    DialogKind kind = DialogKind::Information;
    QString title;
    QString text;
    QStringList buttons;
    QString defaultButton;
    int flags = 0;
    QString icon;
    QAbstractItemModel *model = nullptr;
    QString keyColumn;
    QString emptyMessage;
    QString selection;
    QWidget *parent = nullptr;
    QVariantMap extra;
};

// What is answered, per kind:
// - message kinds and MessageBox: result is the modal result of the button pressed (ModalResult).
// - Lookup: result mrOk and row the chosen model row, or mrCancel and row -1.
// - MultiSelect: result mrOk and selection the chosen keys as a selection string
//   ('k1','k2'), or mrCancel.
// - Authorization: result mrOk with text the supervisor's code and secondText the password, or
//   mrCancel. The password is handed on to the check and never stored or logged.
// - Login: result mrOk with text the operator and secondText the password, or mrCancel.
// - FileSave: result mrOk and text the chosen path, or mrCancel.
// - Print, Preview: result mrOk when printed / previewed and closed normally, mrCancel otherwise.
struct HOST_EXPORT DialogAnswer
{
    int result = 0;
    int row = -1;
    QString selection;
    QString text;
    QString secondText;
    QVariantMap extra;
};

class HOST_EXPORT DialogDriver
{
public:
    virtual ~DialogDriver();
    virtual DialogAnswer ask(const DialogRequest &request) = 0;
};

class HOST_EXPORT DialogLayer
{
public:
    // Asks the installed driver (the Qt driver unless another one is installed).
    static DialogAnswer ask(const DialogRequest &request);
    // Installs a driver, not owned; nullptr goes back to the Qt driver.
    static void setDriver(DialogDriver *driver);
    static DialogDriver *driver();
};

// Installs a driver for a scope and puts the previous one back at its end.
class HOST_EXPORT ScopedDialogDriver
{
public:
    explicit ScopedDialogDriver(DialogDriver *driver);
    ~ScopedDialogDriver();
    ScopedDialogDriver(const ScopedDialogDriver &) = delete;
    ScopedDialogDriver &operator=(const ScopedDialogDriver &) = delete;

private:
    DialogDriver *m_previous = nullptr;
};
