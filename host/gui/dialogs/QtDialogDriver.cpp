/*
 * Shows dialog requests as modal Qt windows and turns what the user did into a DialogAnswer. A
 * request first goes to the builder registered for its kind; without one, the switch in ask()
 * picks a function here, and the kinds it doesn't cover get an error message and mrCancel.
 * Builders live in the single instance, so registering one through the static methods affects the
 * driver that DialogLayer falls back to. Message boxes translate button names to Qt buttons
 * through one table and translate the pressed button back through the same table.
 */
#include "dialogs/QtDialogDriver.h"

#include "dialogs/DialogButtons.h"
#include "dialogs/FileDatesInLocale.h"
#include "dialogs/ModalResult.h"
#include "dialogs/TitleWidth.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QFileDialog>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>

#include <array>

namespace {

// Ties a request's button name to the Qt button that stands for it and the caption shown. Each
// standard value must occur once, since askMessage() finds the pressed button's name by it.
struct ButtonInfo
{
    const char *const *name;
    QMessageBox::StandardButton standard;
    const char *caption;
};

// Captions in the system's language, whatever Qt translations are installed.
const std::array<ButtonInfo, 11> &buttonInfos()
{
    // QMessageBox has no plain "All" button, so SaveAll takes its place; only its identity matters
    // because the caption is replaced. Captions are UTF-8 and must be read as such for the
    // accented ones.
    static const std::array<ButtonInfo, 11> infos = {{
        {&DialogButtons::Yes, QMessageBox::Yes, "&Sim"},
        {&DialogButtons::No, QMessageBox::No, "&Não"},
        {&DialogButtons::Ok, QMessageBox::Ok, "OK"},
        {&DialogButtons::Cancel, QMessageBox::Cancel, "Cancelar"},
        {&DialogButtons::Abort, QMessageBox::Abort, "&Abortar"},
        {&DialogButtons::Retry, QMessageBox::Retry, "&Repetir"},
        {&DialogButtons::Ignore, QMessageBox::Ignore, "&Ignorar"},
        {&DialogButtons::All, QMessageBox::SaveAll, "&Todos"},
        {&DialogButtons::NoToAll, QMessageBox::NoToAll, "Não para todos"},
        {&DialogButtons::YesToAll, QMessageBox::YesToAll, "Sim para todos"},
        {&DialogButtons::Help, QMessageBox::Help, "Aj&uda"},
    }};
    return infos;
}

// The pointer leads into the static table and stays valid; an unknown name gives nullptr.
const ButtonInfo *infoOf(const QString &name)
{
    for (const ButtonInfo &info : buttonInfos()) {
        if (name == QLatin1String(*info.name))
            return &info;
    }
    return nullptr;
}

QMessageBox::Icon iconOf(const QString &icon)
{
    if (icon == QLatin1String("information"))
        return QMessageBox::Information;
    if (icon == QLatin1String("error"))
        return QMessageBox::Critical;
    if (icon == QLatin1String("warning"))
        return QMessageBox::Warning;
    if (icon == QLatin1String("question"))
        return QMessageBox::Question;
    return QMessageBox::NoIcon;
}

QWidget *parentOf(const DialogRequest &request)
{
    // activeWindow() may be null too, and the dialog then opens without a parent.
    return request.parent ? request.parent : QApplication::activeWindow();
}

DialogAnswer askFileSave(const DialogRequest &request)
{
    QFileDialog dialog(parentOf(request), request.title, request.text,
                       request.extra.value("filter").toString());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QString offered = request.extra.value("selectedFilter").toString();
    if (!offered.isEmpty())
        dialog.selectNameFilter(offered);
    // The dialog is the proxy's parent and deletes it; setProxyModel() itself takes no ownership.
    dialog.setProxyModel(new FileDatesInLocale(&dialog));
    DialogAnswer answer;
    // value(0) gives an empty path when nothing is selected, so a cancelled dialog and an accepted
    // one without a file both end as mrCancel.
    const QString path =
        dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    answer.result = path.isEmpty() ? mrCancel : mrOk;
    answer.text = path;
    // On cancel the filter offered at the start is returned, not one the user switched to before
    // giving up.
    answer.extra.insert(QStringLiteral("selectedFilter"),
                        answer.result == mrOk ? dialog.selectedNameFilter() : offered);
    return answer;
}

DialogAnswer askPrint(const DialogRequest &request)
{
    DialogAnswer answer;
    answer.result = mrCancel;
    if (!request.printer)
        return answer;
    QPrintDialog dialog(request.printer, parentOf(request));
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    // On acceptance the dialog has written the user's choices into request.printer, so the answer
    // itself carries only the result.
    if (dialog.exec() == QDialog::Accepted)
        answer.result = mrOk;
    return answer;
}

DialogAnswer askPreview(const DialogRequest &request)
{
    DialogAnswer answer;
    answer.result = mrCancel;
    if (!request.printer || !request.render)
        return answer;
    QPrintPreviewDialog dialog(request.printer, parentOf(request));
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    // Pages are read, not glanced at: most of the screen, not the dialog's small default.
    if (const QScreen *screen = dialog.screen())
        dialog.resize(screen->availableSize() * 4 / 5);
    const auto render = request.render;
    // The preview asks for its pages when it opens and again whenever the layout changes, so
    // render must be able to run several times. Its page count isn't needed here.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [render](QPrinter *printer) { render(printer); });
    dialog.exec();
    // Closing a preview is not a refusal, so the value of exec() is ignored.
    answer.result = mrOk;
    return answer;
}

DialogAnswer askTextInput(const DialogRequest &request)
{
    QInputDialog prompt(parentOf(request));
    prompt.setWindowTitle(request.title);
    prompt.setLabelText(request.text);
    prompt.setTextValue(request.extra.value("value").toString());
    // The prompt sizes itself to its fields: the line is made as wide as the title needs.
    if (auto *line = prompt.findChild<QLineEdit *>()) {
        // The width asked for is the whole window's, so the layout's side margins come off: for a
        // title needing 400 pixels and margins of 9 on each side, the line gets at least 382.
        const QMargins margins = prompt.layout() ? prompt.layout()->contentsMargins() : QMargins();
        line->setMinimumWidth(widthShowingTitle(&prompt, request.title) - margins.left()
                              - margins.right());
    }
    DialogAnswer answer;
    answer.result = prompt.exec() == QDialog::Accepted ? mrOk : mrCancel;
    // A cancelled prompt leaves the text empty even if something was typed.
    if (answer.result == mrOk)
        answer.text = prompt.textValue();
    return answer;
}

} // namespace

QtDialogDriver &QtDialogDriver::instance()
{
    static QtDialogDriver driver;
    return driver;
}

// A second builder for the same kind replaces the first. Removing a kind that has none does
// nothing.
void QtDialogDriver::setBuilder(DialogKind kind, Builder builder)
{
    if (builder)
        instance().m_builders[kind] = std::move(builder);
    else
        instance().m_builders.erase(kind);
}

bool QtDialogDriver::hasBuilder(DialogKind kind)
{
    return instance().m_builders.count(kind) != 0;
}

DialogAnswer QtDialogDriver::ask(const DialogRequest &request)
{
    // Lets a test that drives the real windows from outside read what each dialog said.
    if (qEnvironmentVariableIsSet("HOST_DIALOG_TRACE"))
        qInfo().noquote() << "dialog:" << dialogKindName(request.kind) << '|' << request.title
                          << '|'
                          << QString(request.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Builders come before the switch, so one registered for a kind handled below, such as Print,
    // takes its place.
    const auto builder = m_builders.find(request.kind);
    if (builder != m_builders.end())
        return builder->second(request);

    switch (request.kind) {
    case DialogKind::Information:
    case DialogKind::Error:
    case DialogKind::Warning:
    case DialogKind::Confirmation:
    case DialogKind::MessageBox:
        return askMessage(request);
    case DialogKind::FileSave:
        return askFileSave(request);
    case DialogKind::Print:
        return askPrint(request);
    case DialogKind::Preview:
        return askPreview(request);
    case DialogKind::TextInput:
        return askTextInput(request);
    // Lookup, MultiSelect, Authorization, Login and Help end up here when nobody registered a
    // builder for them.
    default:
        break;
    }

    // A kind whose component registered no builder: say so instead of pretending an answer.
    DialogRequest missing;
    missing.kind = DialogKind::Error;
    missing.title = QStringLiteral("Erro");
    missing.text = QStringLiteral("Diálogo não disponível: %1.").arg(dialogKindName(request.kind));
    missing.buttons = {QString::fromLatin1(DialogButtons::Ok)};
    missing.icon = QStringLiteral("error");
    missing.parent = request.parent;
    // Called directly instead of through ask(), so a builder registered for Error isn't involved.
    // The user's OK on this message is dropped, and the caller gets mrCancel for the dialog that
    // couldn't be shown.
    askMessage(missing);
    DialogAnswer answer;
    answer.result = mrCancel;
    return answer;
}

DialogAnswer QtDialogDriver::askMessage(const DialogRequest &request)
{
    QMessageBox box(parentOf(request));
    box.setIcon(iconOf(request.icon));
    box.setWindowTitle(request.title);
    box.setText(request.text);

    QStringList buttons = request.buttons;
    if (buttons.isEmpty())
        buttons = {QString::fromLatin1(DialogButtons::Ok)};

    QAbstractButton *escape = nullptr;
    for (const QString &name : buttons) {
        const ButtonInfo *info = infoOf(name);
        // A name missing from the table adds no button.
        if (!info)
            continue;
        QPushButton *button = box.addButton(info->standard);
        button->setText(QString::fromUtf8(info->caption));
        if (name == request.defaultButton)
            box.setDefaultButton(button);
        // Escape and the window's close button answer Cancel if it is offered, otherwise No. With
        // Yes, No, Cancel, No is taken first and then replaced by Cancel; with Cancel before No,
        // the !escape test keeps Cancel. With neither, Qt's own choice applies.
        if (name == QLatin1String(DialogButtons::Cancel)
            || (!escape && name == QLatin1String(DialogButtons::No)))
            escape = button;
    }
    if (escape)
        box.setEscapeButton(escape);
    keepTitleVisible(box);

    box.exec();
    DialogAnswer answer;
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    // If no table entry matches the pressed button, the result keeps its initial 0, which is
    // mrNone.
    for (const ButtonInfo &info : buttonInfos()) {
        if (info.standard == pressed)
            answer.result = DialogButtons::resultOf(QLatin1String(*info.name));
    }
    // Help has no modal result, so it reaches this point as mrNone as well. Where Cancel was
    // offered, such an answer counts as mrCancel.
    if (answer.result == mrNone)
        answer.result = buttons.contains(QLatin1String(DialogButtons::Cancel)) ? mrCancel : mrNone;
    return answer;
}
