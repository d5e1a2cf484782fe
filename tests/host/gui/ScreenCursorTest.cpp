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

    setScreenCursor(crHourGlass);
    setScreenCursor(crHandPoint);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);

    setScreenCursor(crDefault);
    EXPECT_EQ(screenCursor(), crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    setScreenCursor(crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
