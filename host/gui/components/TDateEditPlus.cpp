/*
 * A date edit made of a masked edit and two step buttons. The text in the edit is the only copy of
 * the date: SetDate formats into it and Date parses it back, both through m_layout, so the mask
 * and layout must change together, as applyLayout does. Arrow keys and buttons meet in stepBy, and
 * each text change refreshes the colour. The event filter on the edit also decides which focus
 * losses count as leaving the control and emit exited.
 */
#include "components/TDateEditPlus.h"

#include "components/TMaskEdit.h"

#include "errors/HostError.h"

#include "core/FormatSettings.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *makeStepButton(QWidget *parent, Qt::ArrowType arrow)
{
    auto *button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setFocusPolicy(Qt::NoFocus);
    // Holding the button down repeats clicked, so the date keeps stepping.
    button->setAutoRepeat(true);
    // Ignoring the height hint lets the two stacked buttons share the height of the edit instead
    // of making the row taller.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    button->setFixedWidth(16);
    return button;
}

// The screen a widget belongs to: its window, or the widget an MDI child window frames.
const QWidget *formOf(const QWidget *widget)
{
    // Climbs until a window or a widget directly inside an MDI child window, so two screens in one
    // main window count as different. A null widget gives null.
    while (widget && !widget->isWindow()
           && !qobject_cast<const QMdiSubWindow *>(widget->parentWidget()))
        widget = widget->parentWidget();
    return widget;
}

} // namespace

TDateEditPlus::TDateEditPlus(QWidget *parent)
    : QWidget(parent)
    , m_edit(new TMaskEdit(this))
{
    m_edit->setObjectName(QStringLiteral("edit"));
    // Taken before any colour is applied, so that updateTextColor can return to it.
    m_normalTextColor = m_edit->palette().color(QPalette::Text);
    m_up = makeStepButton(this, Qt::UpArrow);
    m_down = makeStepButton(this, Qt::DownArrow);

    auto *steps = new QVBoxLayout;
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(0);
    steps->addWidget(m_up);
    steps->addWidget(m_down);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_edit);
    row->addLayout(steps);

    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);
    m_edit->installEventFilter(this);

    connect(m_up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepBy(-1); });
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        updateTextColor();
        emit textChanged();
    });
    applyLayout();
}

void TDateEditPlus::setShowDia(bool show)
{
    if (m_showDia == show)
        return;
    // Must be read before applyLayout, while the text still matches the layout that wrote it.
    const QDate shown = Date();
    m_showDia = show;
    applyLayout();
    SetDate(shown);
}

void TDateEditPlus::setValidDateColor(const QColor &color)
{
    m_validDateColor = color;
    updateTextColor();
}

void TDateEditPlus::setColor(const QColor &color)
{
    m_color = color;
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, color);
    m_edit->setPalette(palette);
}

void TDateEditPlus::SetDate(const QDate &date)
{
    // An invalid date empties the edit, so SetDate(QDate()) is a way to clear it.
    if (!date.isValid()) {
        clear();
        return;
    }
    m_edit->setText(m_layout.format(date));
}

QDate TDateEditPlus::Date() const
{
    if (isEmpty())
        return QDate();
    return m_layout.parse(m_edit->displayText());
}

QDate TDateEditPlus::GetPrimDia() const
{
    const QDate date = Date();
    return date.isValid() ? QDate(date.year(), date.month(), 1) : QDate();
}

QDate TDateEditPlus::GetUltDia() const
{
    const QDate date = Date();
    // For any date in February 2024 this gives the 29th. Empty or malformed text gives an invalid
    // date.
    return date.isValid() ? QDate(date.year(), date.month(), date.daysInMonth()) : QDate();
}

void TDateEditPlus::CheckValidDate() const
{
    // Empty text passes; only text that is there but does not parse is an error.
    if (!isEmpty() && !Date().isValid())
        MensErro(QStringLiteral("Data inválida."), true);
}

QString TDateEditPlus::Text() const
{
    return isEmpty() ? QString() : m_edit->displayText();
}

bool TDateEditPlus::isEmpty() const
{
    return DateEditLayout::isBlank(m_edit->displayText());
}

void TDateEditPlus::clear()
{
    m_edit->clear();
}

void TDateEditPlus::stepBy(int steps)
{
    // An empty edit steps from today, so the first Up with the day shown gives tomorrow.
    QDate date = isEmpty() ? QDate::currentDate() : Date();
    if (!date.isValid())
        return; // a malformed text is left for CheckValidDate to report
    // addMonths keeps within the target month: one month after 31 January is the last day of
    // February.
    date = m_showDia ? date.addDays(steps) : date.addMonths(steps);
    SetDate(date);
}

bool TDateEditPlus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                stepBy(key->key() == Qt::Key_Up ? 1 : -1);
                // Consumed, so the edit does not act on the arrow as well.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // A window or popup taking over is no exit: a message shown meanwhile would
            // otherwise check the date again underneath it. Nor is another screen taking the
            // focus, or the screen closing: only a move to another control of the same screen.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // By now the focus widget is the one that takes over.
            const QWidget *next = QApplication::focusWidget();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
                && isVisible() && next && !isAncestorOf(next) && formOf(next) == formOf(this)) {
                // The edit ends its editing first, so that an exit check that fails may give it
                // the focus back with a working caret.
                static_cast<QObject *>(m_edit)->event(event);
                emit exited();
                // The edit has already handled this event above; returning true prevents a second
                // delivery.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TDateEditPlus::applyLayout()
{
    // The format is read only here, so a later change to the settings shows at the next
    // applyLayout.
    const FormatSettings &settings = formatSettings();
    m_layout = DateEditLayout::fromShortDateFormat(settings.ShortDateFormat, settings.DateSeparator,
                                                   m_showDia);
    m_edit->setInputMask(m_layout.inputMask());
    updateTextColor();
}

void TDateEditPlus::updateTextColor()
{
    QPalette palette = m_edit->palette();
    const bool valid = !isEmpty() && Date().isValid();
    // The special colour needs both a parsed date and a colour that was set; empty or malformed
    // text keeps the normal one.
    palette.setColor(QPalette::Text,
                     valid && m_validDateColor.isValid() ? m_validDateColor : m_normalTextColor);
    m_edit->setPalette(palette);
}
