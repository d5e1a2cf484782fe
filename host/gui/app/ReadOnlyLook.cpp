/*
 * Copies colours from the active group into the disabled group of the box's own palette, so an
 * enabled box looks as before and the change shows only while disabled.
 */
#include "app/ReadOnlyLook.h"

#include <QPalette>
#include <QWidget>

void showReadOnly(QWidget *box)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text,
                     palette.color(QPalette::Active, QPalette::Text));
    palette.setColor(QPalette::Disabled, QPalette::WindowText,
                     palette.color(QPalette::Active, QPalette::WindowText));
    palette.setColor(QPalette::Disabled, QPalette::Base,
                     palette.color(QPalette::Active, QPalette::Window));
    box->setPalette(palette);
}
