#include "GuiTestFixture.h"

#include "app/HostStyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QPalette>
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

// How many pixels of the row stand out from the box's background (a text drawn in the
// background's own colour blends to within a step or two of it).
int drawnIn(const QImage &image, int y, int fromX, int toX)
{
    const QColor background = image.pixelColor(image.width() / 2, image.height() / 2);
    int drawn = 0;
    for (int x = fromX; x < toX; ++x) {
        const QColor pixel = image.pixelColor(x, y);
        if (qAbs(pixel.red() - background.red()) + qAbs(pixel.green() - background.green())
                + qAbs(pixel.blue() - background.blue())
            > 12)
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

    // Drawn so: the frame line runs left and right of the caption, not under it (the caption's
    // text is drawn in the background's colour here, so that only the line could show).
    QPalette hidden = box->palette();
    hidden.setColor(QPalette::WindowText, hidden.color(QPalette::Window));
    box->setPalette(hidden);
    const QImage image = box->grab().toImage();
    const int line = frame.top();
    EXPECT_GT(drawnIn(image, line, caption.right() + 2, image.width() - 2),
              (image.width() - caption.right()) / 2);
    EXPECT_EQ(drawnIn(image, line, caption.left() + 1, caption.right() - 1), 0);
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
