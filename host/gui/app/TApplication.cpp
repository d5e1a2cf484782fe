#include "app/TApplication.h"

#include "dialogs/DialogButtons.h"
#include "dialogs/DialogLayer.h"
#include "dialogs/ModalResult.h"
#include "errors/HostError.h"
#include "forms/TextFit.h"

#include <QWidget>

#include <memory>

namespace {

// The buttons of a message box's low digit, in their order on the box.
bool buttonsOfFlags(int flags, QList<int> *results)
{
    switch (flags & 0xF) {
    case 0:
        *results = {mrOk};
        return true;
    case 1:
        *results = {mrOk, mrCancel};
        return true;
    case 2:
        *results = {mrAbort, mrRetry, mrIgnore};
        return true;
    case 3:
        *results = {mrYes, mrNo, mrCancel};
        return true;
    case 4:
        *results = {mrYes, mrNo};
        return true;
    case 5:
        *results = {mrRetry, mrCancel};
        return true;
    default:
        return false;
    }
}

QString iconOfFlags(int flags)
{
    switch (flags & 0xF0) {
    case 0x10:
        return QStringLiteral("error");
    case 0x20:
        return QStringLiteral("question");
    case 0x30:
        return QStringLiteral("warning");
    case 0x40:
        return QStringLiteral("information");
    default:
        return QString();
    }
}

} // namespace

TApplication &TApplication::instance()
{
    static TApplication application;
    return application;
}

int TApplication::MessageBox(const QString &text, const QString &caption, int flags)
{
    QList<int> results;
    if (!buttonsOfFlags(flags, &results))
        throw EHostError(QStringLiteral("Botões de mensagem desconhecidos: 0x%1.")
                             .arg(QString::number(flags, 16)));

    DialogRequest request;
    request.kind = DialogKind::MessageBox;
    request.title = caption.isEmpty() ? Title : caption;
    request.text = text;
    request.flags = flags;
    request.icon = iconOfFlags(flags);
    for (const int result : results)
        request.buttons << DialogButtons::buttonOf(result);
    // A default beyond the last button falls back to the first, as the platform's box does.
    const int defaultIndex = (flags >> 8) & 0xF;
    request.defaultButton = request.buttons.value(defaultIndex, request.buttons.first());
    return DialogLayer::ask(request).result;
}

bool TApplication::runCreation(QObject *object, HostForm *form)
{
    m_forms.removeAll(nullptr);
    m_forms << object;

    // The QPointer in CreateForm clears by itself when the form goes; these lines only decide
    // when it goes.
    std::unique_ptr<QObject> owner(object);
    form->m_creating = true;
    form->m_refused = false;
    try {
        form->FormCreate(object);
    } catch (...) {
        form->m_creating = false;
        throw; // owner destroys the form
    }
    form->m_creating = false;

    if (form->refusedDuringCreation()) {
        // A refusal closes the form the normal way, so that its close handling runs.
        TCloseAction action = caFree;
        form->FormClose(object, action);
        return false;
    }
    // Every text of the layout fits the size the layout gives it, whatever the font's metrics.
    if (auto *widget = qobject_cast<QWidget *>(object))
        fitTextsToControls(widget);
    form->afterCreation(); // a failure here destroys the form as well
    owner.release();
    return true;
}

void TApplication::destroyForms()
{
    const QList<QPointer<QObject>> forms = m_forms;
    m_forms.clear();
    for (const QPointer<QObject> &form : forms)
        delete form.data();
}
