/*
 * Gives screen buttons keyboard keys and opens the planner's guide. Both key functions create a
 * shortcut owned by the widget they serve and turn its activation into a click on the button, so
 * the button's own handlers do the work. The help function asks through the dialog layer once it
 * has found the guide on disk.
 */
#include "ScreenButtons.h"

#include "context/HostSettings.h"
#include "dialogs/DialogLayer.h"
#include "messages/MessageDlg.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QShortcut>
#include <QWidget>

void addScreenButtonKey(QWidget *screen, QAbstractButton *button, const QKeySequence &key,
                        Qt::ShortcutContext context)
{
    auto *shortcut = new QShortcut(key, screen);
    shortcut->setContext(context);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        // click() already ignores a disabled button but not a hidden one, so the visibility test
        // keeps a key from running an action the user cannot see.
        if (button->isEnabled() && button->isVisible())
            button->click();
    });
}

QString hintWithKey(const QString &hint, const QKeySequence &key)
{
    return QStringLiteral("%1 (%2)").arg(hint, key.toString(QKeySequence::NativeText));
}

void addLookupKey(QWidget *box, QAbstractButton *button, const QKeySequence &key)
{
    auto *shortcut = new QShortcut(key, box);
    // Limited to the box and its children, so several boxes on one screen can share the same key
    // without becoming ambiguous.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isEnabled() && button->isVisible())
            button->click();
    });
    // The hint is read now, so set the button's tool tip before this call; a tip set later
    // replaces the one naming the key.
    button->setToolTip(hintWithKey(button->toolTip(), key));
}

void showScreenHelp(const QString &screenCode, const QString &title)
{
    const QString guide =
        QDir(HostSettings::instance().helpDir()).filePath(QStringLiteral("planner-guide.md"));
    if (!QFileInfo::exists(guide)) {
        MessageDlg(QStringLiteral("%1 - %2\nO guia do planejador não foi encontrado em \"%3\".")
                       .arg(screenCode, title, QDir::toNativeSeparators(guide)),
                   mtInformation, mbOK, 0);
        return;
    }
    DialogRequest request;
    request.kind = DialogKind::Help;
    request.title = QStringLiteral("Ajuda - %1").arg(title);
    request.text = guide;
    // For a help request, text carries the path of the guide and the section travels separately in
    // extra.
    request.extra.insert(QStringLiteral("section"), screenCode);
    DialogLayer::ask(request);
}
