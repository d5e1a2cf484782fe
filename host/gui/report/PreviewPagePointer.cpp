/*
 * Turns mouse positions over a print preview into a page number and a point on that page, and
 * keeps one marked selection. The event filter on the view's viewport passes clicks and
 * context-menu requests to select, which asks placeAt for the page and the pick callback for the
 * area to mark. The where method prefers the live mouse position and falls back to the selection.
 * Both the selection and its mark refer to items of the preview's scene, so forgetSelection has to
 * run before the preview discards those items.
 */
#include "report/PreviewPagePointer.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <algorithm>

PreviewPagePointer::PreviewPagePointer(QPrintPreviewWidget *pages, const QPrinter *printer,
                                       Pick pick, QObject *parent)
    : QObject(parent)
    , m_view(pages ? pages->findChild<QGraphicsView *>() : nullptr)
    , m_printer(printer)
    , m_pick(std::move(pick))
{
    // Without a view no filter is installed, nothing can be selected, and where returns an empty
    // map.
    if (m_view)
        m_view->viewport()->installEventFilter(this);
}

PreviewPagePointer::~PreviewPagePointer() = default;

PreviewPagePointer::Place PreviewPagePointer::placeAt(const QPoint &viewportPosition) const
{
    Place place;
    if (!m_view || !m_view->scene() || !m_printer)
        return place;
    // The preview's scene holds one item per page, laid out in page order, a page's paper at
    // the item's origin in the printer's pixels.
    QList<QGraphicsItem *> pageItems;
    const QList<QGraphicsItem *> items = m_view->scene()->items();
    for (QGraphicsItem *item : items) {
        // The selection mark is itself a scene item, but a child of its page, so this test keeps
        // it from being counted as a page.
        if (!item->parentItem())
            pageItems << item;
    }
    // The scene lists its items in stacking order, so page order is rebuilt from the positions:
    // top to bottom, then left to right for pages side by side.
    std::sort(pageItems.begin(), pageItems.end(),
              [](const QGraphicsItem *a, const QGraphicsItem *b) {
                  return a->pos().y() < b->pos().y()
                      || (a->pos().y() == b->pos().y() && a->pos().x() < b->pos().x());
              });
    const int resolution = m_printer->resolution();
    const QRectF paper(QPointF(0, 0),
                       QSizeF(m_printer->pageLayout().fullRectPixels(resolution).size()));
    const QPointF scenePosition = m_view->mapToScene(viewportPosition);
    for (int i = 0; i < pageItems.size(); ++i) {
        const QPointF local = pageItems.at(i)->mapFromScene(scenePosition);
        // A position in the gap between pages lies on no paper, so page stays 0, which callers
        // read as no place.
        if (paper.contains(local)) {
            place.page = i + 1;
            // Pixels become points: at 600 dpi a local x of 1200 gives 1200 * 72 / 600 = 144
            // points.
            place.point = local * (72.0 / resolution);
            place.pageItem = pageItems.at(i);
            break;
        }
    }
    return place;
}

QVariantMap PreviewPagePointer::whereOf(const Place &place)
{
    QVariantMap where;
    if (place.page > 0) {
        where.insert(QStringLiteral("page"), place.page);
        where.insert(QStringLiteral("point"), place.point);
    }
    return where;
}

QVariantMap PreviewPagePointer::where() const
{
    if (m_view && !m_menuOpen) {
        const QPoint position = m_view->viewport()->mapFromGlobal(QCursor::pos());
        if (m_view->viewport()->rect().contains(position)) {
            const Place under = placeAt(position);
            // Without a pick callback any place on a page counts here, while select then takes
            // nothing.
            if (under.page > 0 && (!m_pick || !m_pick(under.page, under.point).isEmpty()))
                return whereOf(under);
        }
    }
    return whereOf(m_selected);
}

void PreviewPagePointer::forgetSelection()
{
    // The mark is a child of its page's item, which the preview deletes when it paints again.
    delete m_mark;
    m_mark = nullptr;
    m_selected = Place();
}

bool PreviewPagePointer::select(const QPoint &viewportPosition)
{
    const Place place = placeAt(viewportPosition);
    const QRectF area = place.page > 0 && m_pick ? m_pick(place.page, place.point) : QRectF();
    // Leaving before forgetSelection means that a click on nothing selectable keeps the earlier
    // selection and its mark.
    if (area.isEmpty())
        return false;
    forgetSelection();
    m_selected = place;
    // The reverse of the conversion in placeAt: the picked area is in points, the page item in
    // printer pixels.
    const double pixels = m_printer->resolution() / 72.0;
    m_mark = new QGraphicsRectItem(QRectF(area.topLeft() * pixels, area.size() * pixels),
                                   place.pageItem);
    m_mark->setPen(Qt::NoPen);
    QColor highlight = m_view->palette().color(QPalette::Highlight);
    highlight.setAlpha(70);
    m_mark->setBrush(highlight);
    return true;
}

bool PreviewPagePointer::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_view || watched != m_view->viewport())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            m_pressedAt = mouse->position().toPoint();
        break;
    }
    case QEvent::MouseButtonRelease: {
        // A click, not the end of a drag of the pages.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // With a drag distance of 10, a move by (4, 5) adds up to 9 and is a click, while (6, 4)
        // reaches 10 and is not.
        const QPoint at = mouse->position().toPoint();
        if (mouse->button() == Qt::LeftButton
            && (at - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
            select(at);
        break;
    }
    case QEvent::ContextMenu: {
        const auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        // The action list is tested first, so with no actions a right click leaves the selection
        // alone.
        if (m_menuActions.isEmpty() || !select(menuEvent->pos()))
            break;
        QMenu menu(m_view);
        menu.addActions(m_menuActions);
        // The chosen action runs within, for the line the click selected.
        m_menuOpen = true;
        menu.exec(menuEvent->globalPos());
        m_menuOpen = false;
        // The event is consumed here, while the mouse events above go on to the view, which still
        // needs them for its own dragging.
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
