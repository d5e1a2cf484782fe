#pragma once

#include "host_export.h"

#include <QKeySequence>
#include <QString>
#include <Qt>

class QAbstractButton;
class QWidget;

// The screens' button panels take no focus, so each action button gets a key of its own on its
// screen; the key acts only while the button is enabled and visible.
void addScreenButtonKey(QWidget *screen, QAbstractButton *button, const QKeySequence &key,
                        Qt::ShortcutContext context);

// A button's hint with the key that does what it does: "Imprimir (Ctrl+P)".
HOST_EXPORT QString hintWithKey(const QString &hint, const QKeySequence &key);

// A key that clicks a lookup button while the focus is in its box (or inside it), named in the
// button's hint.
HOST_EXPORT void addLookupKey(QWidget *box, QAbstractButton *button, const QKeySequence &key);

// The help button: the planner's guide at the screen's section (the heading that names the
// screen's code), in the shell's help window; where the guide is missing, the planner is told.
void showScreenHelp(const QString &screenCode, const QString &title);
