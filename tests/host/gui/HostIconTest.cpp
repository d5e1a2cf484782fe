#include "GuiTestFixture.h"

#include "app/HostIcon.h"

#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

bool hasOpaquePixel(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 255)
                return true;
        }
    }
    return false;
}

using HostIcon = GuiTestFixture;

// The icon is drawn at every size a window asks for, and every window wears it: the application's,
// a top-level window's and a screen's in the MDI area.
TEST_F(HostIcon, DrawnAtEverySizeAndWornByEveryWindow)
{
    for (const int size : {16, 32, 48, 64}) {
        SCOPED_TRACE(size);
        const QImage image = hostApplicationIcon().pixmap(size).toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), size);
        EXPECT_TRUE(hasOpaquePixel(image));
    }
    const QImage expected = hostApplicationIcon().pixmap(32).toImage();
    EXPECT_EQ(QApplication::windowIcon().pixmap(32).toImage(), expected);

    auto *window = new QWidget; // deleted by the fixture
    EXPECT_EQ(window->windowIcon().pixmap(32).toImage(), expected);
    QMdiSubWindow *screen = mdiArea()->addSubWindow(new QWidget);
    EXPECT_EQ(screen->windowIcon().pixmap(32).toImage(), expected);
}

} // namespace
