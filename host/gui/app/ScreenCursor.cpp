/*
 * Translates the host's cursor numbers into Qt shapes and puts them on Qt's override stack, with
 * g_overridden recording whether an entry of ours is there. The number itself is stored even
 * without a GUI application, so screenCursor() returns the last value set either way.
 */
#include "app/ScreenCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

// qGuiApp is a mere cast: a program without a GUI would pass for one and crash.
bool guiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

int g_cursor = crDefault;
bool g_overridden = false;

Qt::CursorShape shapeOf(int cursor)
{
    switch (cursor) {
    case crHourGlass:
    case crSQLWait:
        return Qt::WaitCursor;
    case crAppStart:
        return Qt::BusyCursor;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crNo:
        return Qt::ForbiddenCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    // crArrow and unknown numbers end here; crDefault does not, as setScreenCursor() handles it
    // before asking for a shape.
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

void setScreenCursor(int cursor)
{
    if (cursor == crDefault) {
        if (g_overridden && guiApplication())
            QGuiApplication::restoreOverrideCursor();
        g_overridden = false;
    } else if (guiApplication()) {
        if (g_overridden)
            QGuiApplication::changeOverrideCursor(QCursor(shapeOf(cursor)));
        else
            QGuiApplication::setOverrideCursor(QCursor(shapeOf(cursor)));
        g_overridden = true;
    }
    g_cursor = cursor;
}

int screenCursor()
{
    return g_cursor;
}
