/*
 * Checks that setScreenCursor keeps Qt's override cursor in step with a numeric cursor value,
 * which screenCursor reads back. The override belongs to the whole application, so each test ends
 * by returning to the default.
 */
#include "app/ScreenCursor.h"

#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// At most one override cursor of ours, whatever the sequence of calls.
TEST(ScreenCursorTest, OverridesStayBalanced)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);

    setScreenCursor(crHourGlass);
    EXPECT_EQ(screenCursor(), crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

    // Qt stacks its override cursors, so three plain pushes would need three restores. Here a
    // single crDefault must clear them, which holds only if a new cursor replaces the former one.
    setScreenCursor(crHourGlass);
    setScreenCursor(crHandPoint);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);

    setScreenCursor(crDefault);
    EXPECT_EQ(screenCursor(), crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    setScreenCursor(crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The callers' numeric cursor values, as the module passes them.
TEST(ScreenCursorTest, NumericValuesGiveTheirCursors)
{
    const struct
    {
        int value;
        int named;
        Qt::CursorShape shape;
    } cases[] = {
        {-11, crHourGlass, Qt::WaitCursor}, {-17, crSQLWait, Qt::WaitCursor},
        {-19, crAppStart, Qt::BusyCursor},  {-21, crHandPoint, Qt::PointingHandCursor},
        {-2, crArrow, Qt::ArrowCursor},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        setScreenCursor(c.value);
        // The shape alone cannot tell -11 from -17, as both give the wait cursor, so the value is
        // compared too.
        EXPECT_EQ(screenCursor(), c.named);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), c.shape);
    }
    setScreenCursor(0);
    EXPECT_EQ(screenCursor(), crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
