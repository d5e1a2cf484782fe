/*
 * Hands the direct children of a temporary holder widget to another parent at unchanged positions,
 * then deletes the emptied holder.
 */
#include "forms/FormParts.h"

#include <QList>
#include <QRect>
#include <QWidget>

void moveIntoPart(QWidget *holder, QWidget *part)
{
    const QList<QWidget *> children =
        holder->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        const QRect geometry = child->geometry();
        // setParent hides the child and moves it to (0, 0), hence the geometry saved before and
        // the show() after.
        child->setParent(part);
        child->setGeometry(geometry);
        child->show();
    }
    delete holder;
}
