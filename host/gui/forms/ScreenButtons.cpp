#include "ScreenButtons.h"

#include "messages/MessageDlg.h"

#include <QAbstractButton>
#include <QShortcut>
#include <QWidget>

void addScreenButtonKey(QWidget *screen, QAbstractButton *button, const QKeySequence &key,
                        Qt::ShortcutContext context)
{
    auto *shortcut = new QShortcut(key, screen);
    shortcut->setContext(context);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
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
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isEnabled() && button->isVisible())
            button->click();
    });
    button->setToolTip(hintWithKey(button->toolTip(), key));
}

void showScreenHelp(const QString &screenCode, const QString &title)
{
    MessageDlg(screenCode.isEmpty() ? title : QStringLiteral("%1 - %2").arg(screenCode, title),
               mtInformation, mbOK, 0);
}
