/*
 * Measures whether the texts in a widget tree fit the controls that show them and returns one
 * message for each that does not. Root and its descendants pass one by one through check(), which
 * tries the height of a wrapping label first and the width of anything else second. Both
 * measurements answer -1 when there is nothing to compare. Sizes are read as they are at the call,
 * so the layout must have been applied before.
 */
#include "TextFitCheck.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

namespace {

QString plain(QString text)
{
    // A mnemonic's "&" takes no room; "&&" shows one.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    // The pairs must be set aside before this: "A && &B" ends as "A & B", while removing every "&"
    // first would lose the visible one too.
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

int textWidth(const QWidget *widget, const QString &text)
{
    return QFontMetrics(widget->font()).horizontalAdvance(plain(text));
}

// Width the text needs inside the control, or -1 when the control shows no text to check.
int neededWidth(const QWidget *widget, QString *text)
{
    const QStyle *style = widget->style();
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        *text = label->text();
        // Markup would be measured as if its tags were shown, so rich text is left out.
        if (text->isEmpty() || Qt::mightBeRichText(*text))
            return -1;
        return textWidth(label, *text) + 2 * label->margin() + 2 * label->frameWidth();
    }
    if (const auto *radio = qobject_cast<const QRadioButton *>(widget)) {
        *text = radio->text();
        // No test for empty text here or for check boxes: the indicator and its spacing need room
        // even alone.
        return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio)
            + style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio)
            + textWidth(radio, *text);
    }
    if (const auto *check = qobject_cast<const QCheckBox *>(widget)) {
        *text = check->text();
        return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, check)
            + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, check)
            + textWidth(check, *text);
    }
    if (const auto *push = qobject_cast<const QPushButton *>(widget)) {
        *text = push->text();
        return text->isEmpty() ? -1 : textWidth(push, *text);
    }
    if (const auto *tool = qobject_cast<const QToolButton *>(widget)) {
        *text = tool->text();
        // A button that follows the style counts as showing its text only when it has no icon.
        const bool textShown = tool->toolButtonStyle() == Qt::ToolButtonTextOnly
            || tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon
            || tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon
            || (tool->toolButtonStyle() == Qt::ToolButtonFollowStyle && tool->icon().isNull());
        return text->isEmpty() || !textShown ? -1 : textWidth(tool, *text);
    }
    if (const auto *box = qobject_cast<const QGroupBox *>(widget)) {
        *text = box->title();
        return text->isEmpty() ? -1 : textWidth(box, *text);
    }
    return -1;
}

// A wrapping label: the height its lines need at its width; -1 for any other control.
int neededHeight(const QWidget *widget, QString *text)
{
    const auto *label = qobject_cast<const QLabel *>(widget);
    if (!label || !label->wordWrap() || label->text().isEmpty())
        return -1;
    *text = label->text();
    // Margin and frame take room on both sides: width 120, margin 4 and frame 1 leave 110 for the
    // lines.
    const int room = label->width() - 2 * label->margin() - 2 * label->frameWidth();
    const QRect lines =
        QFontMetrics(label->font())
            .boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, plain(*text));
    return lines.height() + 2 * label->margin() + 2 * label->frameWidth();
}

void check(const QWidget *widget, QStringList &found)
{
    QString text;
    const int high = neededHeight(widget, &text);
    if (high >= 0) {
        if (high > widget->height())
            found << QStringLiteral("%1: \"%2\" needs %3 px of height, has %4")
                         .arg(widget->objectName(), text)
                         .arg(high)
                         .arg(widget->height());
        // Stops here because neededWidth() would measure the wrapped text as a single line and
        // report labels that fit.
        return;
    }
    const int needed = neededWidth(widget, &text);
    // An exact fit passes: 80 of 80 is silent, 81 of 80 is reported. The -1 for no text is below
    // any width.
    if (needed > widget->width())
        found << QStringLiteral("%1: \"%2\" needs %3 px of %4")
                     .arg(widget->objectName(), text)
                     .arg(needed)
                     .arg(widget->width());
}

} // namespace

QStringList textsWiderThanTheirControls(const QWidget *root)
{
    QStringList found;
    // findChildren() descends through all levels but leaves out root itself.
    check(root, found);
    const QList<QWidget *> children = root->findChildren<QWidget *>();
    for (const QWidget *child : children)
        check(child, found);
    return found;
}
