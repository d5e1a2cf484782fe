#pragma once

#include <QStringList>

class QWidget;

// Every label, radio button, check box, button showing text and group box caption under root
// (root included, hidden pages too) whose text is wider than the control that holds it, as
// "name: "text" needs N px of M". Measured from the control's font and the style's metrics, so
// that a screen's test can state that nothing of its layout is clipped.
QStringList textsWiderThanTheirControls(const QWidget *root);
