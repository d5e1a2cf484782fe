#include "GuiTestFixture.h"

#include "app/HostStyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QPixmap>
#include <QStyleOptionGroupBox>

namespace {

class Box : public QGroupBox
{
public:
    using QGroupBox::QGroupBox;
    // The part as the given style (the box's own when none) lays it out.
    QRect part(QStyle::SubControl subControl, const QStyle *by = nullptr) const
    {
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        return (by ? by : style())->subControlRect(QStyle::CC_GroupBox, &option, subControl, this);
    }
};

// How many pixels of the row differ from the box's background.
int drawnIn(const QImage &image, int y, int fromX, int toX)
{
    const QRgb background = image.pixel(image.width() / 2, image.height() / 2);
    int drawn = 0;
    for (int x = fromX; x < toX; ++x) {
        if (image.pixel(x, y) != background)
            ++drawn;
    }
    return drawn;
}

using HostStyleTest = GuiTestFixture;

// The application's style draws a group box's caption on its frame line, so that the items placed
// just below the caption stand clear of the frame.
TEST_F(HostStyleTest, AGroupsCaptionSitsOnItsFrameLine)
{
    ASSERT_NE(qobject_cast<HostStyle *>(QApplication::style()), nullptr);
    auto *box = new Box(QStringLiteral("Liberação de Cardápio")); // deleted by the fixture
    QFont bold = box->font();
    bold.setPointSize(8);
    bold.setBold(true);
    box->setFont(bold);
    box->resize(407, 36);
    ASSERT_TRUE(showAndActivate(box));

    const QRect caption = box->part(QStyle::SC_GroupBoxLabel);
    const QRect frame = box->part(QStyle::SC_GroupBoxFrame);
    const QRect contents = box->part(QStyle::SC_GroupBoxContents);
    EXPECT_EQ(caption.top(), 0);
    EXPECT_GT(frame.top(), caption.top());
    EXPECT_LT(frame.top(), caption.bottom()) << "the frame line crosses the caption's height";
    EXPECT_GT(contents.top(), frame.top());
    EXPECT_LE(contents.top(), 15) << "room for a row of items at 15, as the layouts put them";
    EXPECT_GE(contents.bottom(), 15 + 17 - 1);

    // Drawn so: the frame line runs left and right of the caption, not through it.
    const QImage image = box->grab().toImage();
    const int line = frame.top();
    EXPECT_GT(drawnIn(image, line, caption.right() + 2, image.width() - 2),
              (image.width() - caption.right()) / 2);
    // Under the caption no stretch of the line's colour as long as a third of the caption.
    const QRgb lineColour = image.pixel(caption.right() + 10, line);
    int run = 0;
    int longest = 0;
    for (int x = caption.left() + 2; x < caption.right() - 2; ++x) {
        run = image.pixel(x, line) == lineColour ? run + 1 : 0;
        longest = qMax(longest, run);
    }
    EXPECT_LT(longest, caption.width() / 3);
}

TEST_F(HostStyleTest, CheckableFlatAndUntitledBoxesKeepTheBaseLook)
{
    const auto *host = qobject_cast<HostStyle *>(QApplication::style());
    ASSERT_NE(host, nullptr);
    const QStyle *base = host->baseStyle();
    Box titled(QStringLiteral("Serviço"));
    Box checkable(QStringLiteral("Serviço"));
    checkable.setCheckable(true);
    Box flat(QStringLiteral("Serviço"));
    flat.setFlat(true);
    Box untitled;
    for (Box *box : {&titled, &checkable, &flat, &untitled}) {
        box->resize(192, 68);
        const bool drawnHere = box == &titled;
        for (const QStyle::SubControl part :
             {QStyle::SC_GroupBoxFrame, QStyle::SC_GroupBoxLabel, QStyle::SC_GroupBoxContents}) {
            EXPECT_EQ(box->part(part) != box->part(part, base), drawnHere)
                << box->title().toStdString() << " checkable " << box->isCheckable() << " flat "
                << box->isFlat() << " part " << part;
        }
    }
}

} // namespace
