/*
 * Finds controls whose caption is wider than the control and narrows the root's font until they
 * fit. Each pass of the fitting loop measures the whole widget tree again, because a new font on
 * the root changes the size hints of the children that inherit it. Widget sizes are never changed,
 * so call it once the controls have their final geometry.
 */
#include "forms/TextFit.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QToolButton>

namespace {

constexpr int narrowestStretch = 70;
constexpr int stretchStep = 5;

// Rebuilds the style option that QGroupBox fills in a protected method, then asks the style where
// the caption goes. The check box and flat flags matter because they can shift that rectangle.
QRect captionOf(const QGroupBox *box)
{
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.textAlignment = box->alignment();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box->isFlat())
        option.features |= QStyleOptionFrame::Flat;
    return box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                        box);
}

bool showsText(const QAbstractButton *button)
{
    if (button->text().isEmpty())
        return false;
    // A tool button that follows the style counts as showing text only when it has no icon;
    // otherwise its text is taken as not drawn and cannot be clipped.
    if (const auto *tool = qobject_cast<const QToolButton *>(button))
        return tool->toolButtonStyle() != Qt::ToolButtonIconOnly
            && !(tool->toolButtonStyle() == Qt::ToolButtonFollowStyle && !tool->icon().isNull());
    return true;
}

bool clipped(QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        if (label->text().isEmpty())
            return false;
        // A wrapping label fits when its lines do.
        if (label->wordWrap())
            return label->heightForWidth(label->width()) > label->height();
        return label->sizeHint().width() > label->width();
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return showsText(button) && button->sizeHint().width() > button->width();
    // right() is the last pixel inside the rectangle: in a box 100 wide the last visible pixel is
    // 99, so a caption with right() at 100 is already cut.
    if (const auto *box = qobject_cast<const QGroupBox *>(widget))
        return !box->title().isEmpty() && captionOf(box).right() >= box->width();
    return false;
}

} // namespace

QList<QWidget *> controlsWithClippedText(QWidget *root)
{
    QList<QWidget *> found;
    if (clipped(root))
        found.append(root);
    const QList<QWidget *> children = root->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (clipped(child))
            found.append(child);
    }
    return found;
}

void fitTextsToControls(QWidget *root)
{
    QFont font = root->font();
    // A stretch of 0 means the font sets none, so counting starts from the normal 100.
    int stretch = font.stretch() > 0 ? font.stretch() : int(QFont::Unstretched);
    // From 100 the stretch goes 95, 90 and so on to 70, at most six passes. At 70 the loop ends
    // even if some text is still clipped.
    while (!controlsWithClippedText(root).isEmpty() && stretch > narrowestStretch) {
        // The lower bound catches uneven starts: 72 becomes 70, not 67.
        stretch = qMax(narrowestStretch, stretch - stretchStep);
        font.setStretch(stretch);
        root->setFont(font);
    }
}
