/*
 * Builds a box from a spinner and a label and keeps it centred over the widget it covers. place()
 * works out the geometry once at construction, and again from the event filter when that widget is
 * resized or shown.
 */
#include "busy/BusyOverlay.h"

#include "busy/BusySpinner.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

BusyOverlay::BusyOverlay(QWidget *screen, const QString &text)
    : QFrame(screen,
             screen ? Qt::Widget : Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_screen(screen)
{
    setObjectName(QStringLiteral("busyIndicator"));
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);

    m_spinner = new BusySpinner(this);
    m_label = new QLabel(text, this);
    m_label->setObjectName(QStringLiteral("busyText"));
    m_label->setWordWrap(true);
    QFont font = m_label->font();
    font.setBold(true);
    m_label->setFont(font);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(10);
    layout->addWidget(m_spinner, 0, Qt::AlignVCenter);
    layout->addWidget(m_label, 1, Qt::AlignVCenter);

    // Qt does not move a child when its parent is resized, so the box has to watch the parent's
    // events.
    if (m_screen)
        m_screen->installEventFilter(this);
    place();
}

QString BusyOverlay::text() const
{
    return m_label->text();
}

int BusyOverlay::frames() const
{
    return m_spinner->frames();
}

void BusyOverlay::place()
{
    QRect area;
    if (m_screen) {
        area = m_screen->rect();
    } else if (QWidget *active = QApplication::activeWindow()) {
        // Without a screen the box is a window of its own and needs global coordinates; as a child
        // it uses the parent's, which start at 0,0.
        area = active->frameGeometry();
    } else if (QScreen *primary = QGuiApplication::primaryScreen()) {
        area = primary->availableGeometry();
    }
    // At least 240 by 56, then cut to the area: a hint of 180 by 40 over a screen of 200 by 300
    // gives 200 by 56.
    QSize box(qMax(sizeHint().width(), 240), qMax(sizeHint().height(), 56));
    if (!area.isEmpty())
        box = box.boundedTo(area.size());
    QRect geometry(QPoint(0, 0), box);
    geometry.moveCenter(area.center());
    setGeometry(geometry);
}

bool BusyOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // The box follows the screen it covers and stays above the screen's own controls.
    if (watched == m_screen && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        place();
        raise();
    }
    // The event is only observed; the screen still receives it.
    return QFrame::eventFilter(watched, event);
}
