/*
 * Runs Qt's print preview dialog for the dialog layer's Preview requests. ask builds the dialog
 * around the request's printer, adds the request's actions and the close button, fits the pages to
 * the width and blocks in exec until the window closes. The pages come from the request's render
 * function, called whenever the dialog asks for a paint, while a PreviewPagePointer tells the
 * actions which place in the report they are meant for. Placing happens twice, because the size of
 * the window's frame is known only after it is shown.
 */
#include "report/ReportPreviewWindow.h"

#include "dialogs/ModalResult.h"
#include "dialogs/QtDialogDriver.h"
#include "errors/EventGuard.h"
#include "report/PreviewPagePointer.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace {

// The window's frame as the window manager draws it: nothing before the window is shown.
QMargins frameOf(const QWidget *window)
{
    // geometry leaves the frame out and frameGeometry includes it, so an inner left of 108 and an
    // outer left of 100 give a left margin of 8.
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

void addCloseButton(QPrintPreviewDialog &dialog)
{
    auto *close = new QAction(QStringLiteral("Fechar"), &dialog);
    close->setObjectName(QStringLiteral("actFechar"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    close->setShortcutContext(Qt::WindowShortcut);
    close->setToolTip(QStringLiteral("Fechar a visualização (Esc)"));
    QObject::connect(close, &QAction::triggered, &dialog, &QDialog::reject);
    // Added to the dialog itself too, so that Esc works even when no tool bar is found.
    dialog.addAction(close);
    if (QToolBar *bar = dialog.findChild<QToolBar *>()) {
        bar->addSeparator();
        bar->addAction(close);
        if (QWidget *button = bar->widgetForAction(close))
            button->setObjectName(QStringLiteral("btnFechar"));
    }
}

// The request's actions on their keys and on the tool bar, before the close button.
QList<QAction *> addActions(QPrintPreviewDialog &dialog, const DialogRequest &request,
                            const PreviewPagePointer &pointer)
{
    QList<QAction *> added;
    QToolBar *bar = dialog.findChild<QToolBar *>();
    if (bar && !request.actions.isEmpty())
        bar->addSeparator();
    for (const DialogAction &action : request.actions) {
        auto *entry = new QAction(action.text, &dialog);
        entry->setObjectName(action.name);
        entry->setShortcut(action.key);
        entry->setShortcutContext(Qt::WindowShortcut);
        entry->setToolTip(action.key.isEmpty()
                              ? action.text
                              : QStringLiteral("%1 (%2)").arg(
                                  action.text, action.key.toString(QKeySequence::NativeText)));
        // The trigger is copied into the lambda, but the pointer is held by reference and so must
        // live as long as the actions can fire. where() is asked at the moment of the trigger, not
        // when the action is made.
        const auto trigger = action.trigger;
        QObject::connect(entry, &QAction::triggered, &dialog,
                         [trigger, &pointer] { runGuarded([&] { trigger(pointer.where()); }); });
        dialog.addAction(entry);
        if (bar)
            bar->addAction(entry);
        added << entry;
    }
    return added;
}

void fitToWidth(QPrintPreviewDialog &dialog)
{
    // The dialog's own action, so that its toolbar shows the mode that is on.
    if (auto *fit = dialog.findChild<QAction *>(QStringLiteral("fitWidthAction"))) {
        if (!fit->isChecked())
            fit->trigger();
        return;
    }
    if (auto *pages = dialog.findChild<QPrintPreviewWidget *>())
        pages->fitToWidth();
}

} // namespace

void ReportPreviewWindow::registerBuilder()
{
    static const bool registered = [] {
        QtDialogDriver::setBuilder(DialogKind::Preview, &ReportPreviewWindow::ask);
        return true;
    }();
    Q_UNUSED(registered)
}

DialogAnswer ReportPreviewWindow::ask(const DialogRequest &request)
{
    DialogAnswer answer;
    answer.result = mrCancel;
    // The only way to get mrCancel; once the dialog has run, the answer is mrOk however it was
    // closed.
    if (!request.printer || !request.render)
        return answer;
    QWidget *parent = request.parent ? request.parent : QApplication::activeWindow();
    QPrintPreviewDialog dialog(request.printer, parent);
    dialog.setObjectName(QStringLiteral("frmPreview"));
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    // Made after the dialog, whose preview widget it needs, and before the actions, which refer to
    // it.
    PreviewPagePointer pointer(dialog.findChild<QPrintPreviewWidget *>(), request.printer,
                               request.pick);
    const auto render = request.render;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [render, &pointer](QPrinter *printer) {
                         // Each paint may lay the report out anew, so a selection made on the
                         // former pages is dropped first.
                         pointer.forgetSelection();
                         render(printer);
                     });
    pointer.setMenuActions(addActions(dialog, request, pointer));
    addCloseButton(dialog);
    fitToWidth(dialog);
    place(&dialog, parent);
    // The frame is known once the window manager has framed the window.
    QTimer::singleShot(0, &dialog, [&dialog, parent] { place(&dialog, parent); });
    dialog.exec();
    answer.result = mrOk;
    return answer;
}

void ReportPreviewWindow::place(QWidget *window, const QWidget *parent)
{
    const QScreen *screen = parent ? parent->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = frameOf(window);
    const QSize outer = available.size();
    // resize takes the size without the frame: 1920 x 1040 available, with margins of 8, 31, 8 and
    // 8, gives 1904 x 1001.
    window->resize(outer.shrunkBy(frame).expandedTo(QSize(1, 1)));
    QRect placed(QPoint(0, 0), outer);
    placed.moveCenter(parent ? parent->frameGeometry().center() : available.center());
    // Over the parent as far as the screen lets it be, never off the screen.
    placed.moveLeft(std::clamp(placed.left(), available.left(),
                               std::max(available.left(), available.right() - outer.width() + 1)));
    // bottom() is the last row inside the rectangle, hence the + 1. The max keeps the upper bound
    // from falling below the lower one, which std::clamp requires.
    placed.moveTop(std::clamp(placed.top(), available.top(),
                              std::max(available.top(), available.bottom() - outer.height() + 1)));
    // move sets the corner of the frame, which is why the rectangle has the outer size.
    window->move(placed.topLeft());
}
