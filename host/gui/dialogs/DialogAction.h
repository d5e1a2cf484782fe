#pragma once

#include <QKeySequence>
#include <QString>
#include <QVariantMap>

#include <functional>

// A command a dialog offers beside its answer, on a key and as an entry of its own (a preview's
// "Detalhar custo"). It runs while the dialog stays open.
struct DialogAction
{
    // The object name of the dialog's entry; a script names the action by it.
    QString name;
    QString text;
    QKeySequence key;
    // Runs with what the dialog points at. A preview gives "page" (1-based) and "point" (a
    // QPointF in points from the paper's top left corner) of the place under the mouse when the
    // preview's pick takes it, else of the place last clicked; nothing when neither is there.
    std::function<void(const QVariantMap &where)> trigger;
};
