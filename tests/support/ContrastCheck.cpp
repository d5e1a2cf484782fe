/*
 * Walks a widget tree and compares text and background colours as the palette gives them, without
 * rendering anything. Each widget passes through check(), which skips those without text, picks
 * the colour groups for its state and appends a line for each pair that falls short.
 */
#include "ContrastCheck.h"

#include "app/ColourContrast.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {

// An empty label, button or caption draws no text, so its colours do not matter. Widgets of other
// kinds are left out.
bool showsText(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return !label->text().isEmpty();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return !button->text().isEmpty();
    if (const auto *group = qobject_cast<const QGroupBox *>(widget))
        return !group->title().isEmpty();
    // A box shows whatever it is given later; an empty one counts as well.
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget);
}

// A group box's caption and a combo box's text are drawn in these roles whatever the widget's
// own roles say.
QPalette::ColorRole foregroundOf(const QWidget *widget)
{
    if (qobject_cast<const QGroupBox *>(widget))
        return QPalette::WindowText;
    if (qobject_cast<const QComboBox *>(widget))
        return QPalette::ButtonText;
    return widget->foregroundRole();
}

QPalette::ColorRole backgroundOf(const QWidget *widget)
{
    if (qobject_cast<const QGroupBox *>(widget))
        return QPalette::Window;
    if (qobject_cast<const QComboBox *>(widget))
        return QPalette::Button;
    return widget->backgroundRole();
}

void check(const QWidget *widget, double minimum, QStringList &found)
{
    if (!showsText(widget))
        return;
    // An enabled widget is tested twice, since its window may be active or not, and can therefore
    // be reported twice.
    const QList<QPalette::ColorGroup> groups = widget->isEnabled()
        ? QList<QPalette::ColorGroup> {QPalette::Active, QPalette::Inactive}
        : QList<QPalette::ColorGroup> {QPalette::Disabled};
    for (const QPalette::ColorGroup group : groups) {
        const QColor text = widget->palette().color(group, foregroundOf(widget));
        const QColor back = widget->palette().color(group, backgroundOf(widget));
        const double ratio = contrastRatio(text, back);
        // The unrounded ratio decides: 4.497 against a minimum of 4.5 is reported, although it
        // reads 4.50:1. A ratio equal to the minimum passes.
        if (ratio < minimum)
            found << QStringLiteral("%1: text %2 on %3 is %4:1")
                         .arg(widget->objectName(), text.name(), back.name())
                         .arg(ratio, 0, 'f', 2);
    }
}

} // namespace

QStringList textsBelowContrast(const QWidget *root, double minimum)
{
    QStringList found;
    // findChildren() returns descendants at every depth but not root itself, so root is checked
    // separately.
    check(root, minimum, found);
    for (const QWidget *child : root->findChildren<QWidget *>())
        check(child, minimum, found);
    return found;
}
