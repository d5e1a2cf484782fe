#include "dialogs/TitleWidth.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace {

// Icon, minimize, maximize and close buttons and the bar's paddings, as common window managers
// draw them.
constexpr int titleBarAllowance = 160;
// Window managers draw titles somewhat larger than the application's text.
constexpr double titleFontScale = 1.2;

} // namespace

int widthShowingTitle(const QWidget *window, const QString &title)
{
    QFont font = window ? window->font() : QApplication::font();
    font.setBold(true);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * titleFontScale);
    else
        font.setPixelSize(int(font.pixelSize() * titleFontScale));
    return QFontMetrics(font).horizontalAdvance(title) + titleBarAllowance;
}

void keepTitleVisible(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    const int width = widthShowingTitle(&box, box.windowTitle()) - margins.left() - margins.right();
    // A box ignores a minimum width of its own; a spacer across its grid is honoured.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}
