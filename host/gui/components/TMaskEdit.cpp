/*
 * Puts the caret at position 0 after a left press or release while the box is still blank. Blank
 * means showing the same text as an empty edit under the same mask.
 */
#include "components/TMaskEdit.h"

#include <QMouseEvent>

TMaskEdit::TMaskEdit(QWidget *parent)
    : QLineEdit(parent)
{ }

bool TMaskEdit::isBlank() const
{
    if (inputMask().isEmpty())
        return false;
    // What the same mask shows with nothing typed.
    QLineEdit empty;
    empty.setInputMask(inputMask());
    return displayText() == empty.displayText();
}

void TMaskEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && isBlank())
        setCursorPosition(0);
}

void TMaskEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    // A drag selection is left alone, since setCursorPosition() would drop it.
    if (event->button() == Qt::LeftButton && isBlank() && !hasSelectedText())
        setCursorPosition(0);
}
