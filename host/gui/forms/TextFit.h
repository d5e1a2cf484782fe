#pragma once

#include "host_export.h"

#include <QStringList>

class QWidget;

// The controls under root (root itself included) whose caption, drawn as the style draws it, is
// wider than the control: labels, radio buttons, check boxes, buttons showing text and group box
// captions. Hidden ones count too: a screen shows other pages later.
HOST_EXPORT QList<QWidget *> controlsWithClippedText(QWidget *root);

// Narrows the font of root, in steps, until every caption under it fits its control (or the
// narrowest step is reached). The layout's sizes stay as they are; the text fits them.
HOST_EXPORT void fitTextsToControls(QWidget *root);
