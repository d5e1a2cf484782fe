#pragma once

#include "dialogs/DialogAction.h"
#include "host_export.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QAbstractItemModel;
class QPrinter;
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
    Preview,
    TextInput,
    Help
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
// - FileSave: a path to write; text is the proposed path, extra["filter"] the file types
//   ("PDF (*.pdf);;CSV (*.csv)"), extra["selectedFilter"] the type offered first.
// - Print: the printer dialog over printer, which the answer configures; title names the job.
// - Preview: a preview window of what render paints on printer (its page layout); render paints
//   every page on the printer it is given and returns the number of pages; title names it.
//   actions are commands the window offers on their keys, on its tool bar and in the menu of a
//   right click; pick gives the part of a page (in points from the paper's top left corner) that
//   a click at a point of it selects, empty where a click selects nothing.
// - TextInput: a line of text; title the caption, text the prompt, extra["value"] the proposal.
// - Help: the guide file in text, opened at the section whose heading holds extra["section"]
//   (the screen's code); title names the screen. The help window stays open beside the screens.
struct DialogAnswer;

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
    QPrinter *printer = nullptr;
    std::function<int(QPrinter *printer)> render;
    QList<DialogAction> actions;
    std::function<QRectF(int page, const QPointF &point)> pick;
    // Login and Authorization: runs on OK with the answer while the dialog stays open. A text it
    // returns is shown in the dialog, which keeps the code, selects the password and waits for
    // another try; an empty text closes the dialog with that answer. A failure it raises closes
    // the dialog and passes on.
    std::function<QString(const DialogAnswer &answer)> check;
};

// What is answered, per kind:
// - message kinds and MessageBox: result is the modal result of the button pressed (ModalResult).
// - Lookup: result mrOk and row the chosen model row, or mrCancel and row -1.
// - MultiSelect: result mrOk and selection the chosen keys as a selection string
//   ('k1','k2'), or mrCancel.
// - Authorization: result mrOk with text the supervisor's code and secondText the password, or
//   mrCancel. The password is handed on to the check and never stored or logged.
// - Login: result mrOk with text the operator and secondText the password, or mrCancel.
// - Login and Authorization with a check: mrOk only with an answer the check took.
// - FileSave: result mrOk, text the chosen path and extra["selectedFilter"] the chosen type, or
//   mrCancel.
// - Print: result mrOk when the user chose to print (the printer then holds the choice), or
//   mrCancel. A scripted answer names the PDF file to print to in extra["outputFileName"], and
//   may choose pages with extra["fromPage"] and extra["toPage"].
// - Preview: result mrOk once the window closed. A scripted answer with extra["print"] set to a
//   PDF file path prints from the window to that file, as the window's print button would; one
//   with extra["action"] naming an action runs it with the mouse at extra["page"] and
//   extra["point"] (points from the paper's top left corner), nothing clicked before.
// - TextInput: result mrOk and text the line typed, or mrCancel.
// - Help: result mrOk once the guide is shown.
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
