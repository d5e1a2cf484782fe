#pragma once

#include <QKeySequence>
#include <QString>
#include <Qt>

class QAbstractButton;
class QWidget;

// The screens' button panels take no focus, so each action button gets a key of its own on its
// screen; the key acts only while the button is enabled and visible.
void addScreenButtonKey(QWidget *screen, QAbstractButton *button, const QKeySequence &key,
                        Qt::ShortcutContext context);

// The help button: the screen's code and title, as there is no help system.
void showScreenHelp(const QString &screenCode, const QString &title);
