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

void showScreenHelp(const QString &screenCode, const QString &title)
{
    MessageDlg(screenCode.isEmpty() ? title : QStringLiteral("%1 - %2").arg(screenCode, title),
               mtInformation, mbOK, 0);
}
