/*
 * Lays out and paints plain captioned group boxes itself, passes other controls on to the base
 * style, and raises the contrast of disabled texts in the palette. subControlRect and
 * drawComplexControl choose their boxes with plainCaptioned and share the same rectangle helpers,
 * so the geometry reported to a layout matches what is painted. A change to one of those helpers
 * therefore moves both.
 */
#include "app/HostStyle.h"

#include "app/ColourContrast.h"

#include <QPainter>
#include <QStyleOptionGroupBox>
#include <qdrawutil.h>

namespace {

// Room left of the caption and around its text on the frame line.
constexpr int captionIndent = 6;
constexpr int captionPadding = 2;
constexpr int frameInset = 2;

// Only the plain boxes with a caption are drawn here; checkable or flat ones keep the base look.
const QStyleOptionGroupBox *plainCaptioned(const QStyleOptionComplex *option)
{
    // The cast gives null for a null option or one of another type, so callers need just the one
    // test.
    const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    if (!box || box->text.isEmpty() || (box->subControls & QStyle::SC_GroupBoxCheckBox)
        || (box->features & QStyleOptionFrame::Flat))
        return nullptr;
    return box;
}

QRect captionRect(const QStyleOptionGroupBox &box)
{
    const int width = box.fontMetrics.horizontalAdvance(box.text) + 2 * captionPadding;
    QRect caption(box.rect.left() + captionIndent, box.rect.top(), width, box.fontMetrics.height());
    // A caption wider than the box is cut to it, so neither the text's rectangle nor the gap in
    // the frame reaches outside.
    return caption.intersected(box.rect);
}

// The frame line runs through the middle of the caption.
QRect frameRect(const QStyleOptionGroupBox &box)
{
    // With a font 16 pixels high the frame's top moves down 8, while the other three sides stay on
    // the box.
    return box.rect.adjusted(0, box.fontMetrics.height() / 2, 0, 0);
}

} // namespace

HostStyle::HostStyle(const QString &key)
    : QProxyStyle(key)
{ }

QRect HostStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                SubControl subControl, const QWidget *widget) const
{
    if (control == CC_GroupBox) {
        if (const QStyleOptionGroupBox *box = plainCaptioned(option)) {
            switch (subControl) {
            case SC_GroupBoxFrame:
                return frameRect(*box);
            case SC_GroupBoxLabel:
                return captionRect(*box);
            case SC_GroupBoxContents:
                // The contents start a full font height down, level with the bottom of the
                // caption.
                return box->rect.adjusted(frameInset, box->fontMetrics.height(), -frameInset,
                                          -frameInset);
            default:
                break;
            }
        }
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

void HostStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                   QPainter *painter, const QWidget *widget) const
{
    const QStyleOptionGroupBox *box = control == CC_GroupBox ? plainCaptioned(option) : nullptr;
    if (!box) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QRect caption = captionRect(*box);
    // Saved because the clip and the pen change below; restore() gives the caller's painter back
    // as it was.
    painter->save();
    // An etched frame, broken where the caption stands.
    painter->setClipRegion(QRegion(box->rect).subtracted(QRegion(caption)));
    qDrawShadeRect(painter, frameRect(*box), box->palette, true, 1, 0, nullptr);
    // The clip leaves out the caption's rectangle, so the text would not show if it stayed on.
    painter->setClipping(false);
    painter->setPen(
        box->palette.color((box->state & State_Enabled) ? QPalette::Active : QPalette::Disabled,
                           QPalette::WindowText));
    int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    // Both flags take the & out of the caption; this one also drops the underline when the style
    // does not want it shown.
    if (!proxy()->styleHint(SH_UnderlineShortcut, option, widget))
        flags |= Qt::TextHideMnemonic;
    painter->drawText(caption, flags, box->text);
    painter->restore();
}

void HostStyle::polish(QPalette &palette)
{
    // The base style goes first, so the contrast is measured on the colours it leaves.
    QProxyStyle::polish(palette);
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> roles[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::Text, QPalette::Base},
        {QPalette::ButtonText, QPalette::Button},
    };
    for (const auto &[text, background] : roles) {
        const QColor back = palette.color(QPalette::Disabled, background);
        // Only the Disabled group is changed, and a text that already reaches the ratio comes back
        // from readableOn as it was.
        palette.setColor(
            QPalette::Disabled, text,
            readableOn(palette.color(QPalette::Disabled, text), back, readableContrast));
    }
}
