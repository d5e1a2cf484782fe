#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QVariantMap>

#include <functional>

class QAction;
class QGraphicsItem;
class QGraphicsRectItem;
class QGraphicsView;
class QPrinter;
class QPrintPreviewWidget;

// What the user points at on the pages of a preview: the place under the mouse, and the line a
// click selected, marked on its page. A right click selects too, and offers the actions in a
// menu. Places are given as the dialog layer speaks of them: "page" (1-based) and "point", in
// points from the paper's top left corner.
class PreviewPagePointer : public QObject
{
public:
    using Pick = std::function<QRectF(int page, const QPointF &point)>;

    PreviewPagePointer(QPrintPreviewWidget *pages, const QPrinter *printer, Pick pick,
                       QObject *parent = nullptr);
    ~PreviewPagePointer() override;

    // What the menu of a right click offers.
    void setMenuActions(const QList<QAction *> &actions) { m_menuActions = actions; }

    // The place under the mouse where the pick takes it, else the place last selected, else
    // nothing.
    QVariantMap where() const;
    // The pages are painted anew: what was selected is gone with them.
    void forgetSelection();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Place
    {
        int page = 0;
        QPointF point;
        QGraphicsItem *pageItem = nullptr;
    };

    Place placeAt(const QPoint &viewportPosition) const;
    bool select(const QPoint &viewportPosition);
    static QVariantMap whereOf(const Place &place);

    QPointer<QGraphicsView> m_view;
    const QPrinter *m_printer = nullptr;
    Pick m_pick;
    QList<QAction *> m_menuActions;
    Place m_selected;
    QGraphicsRectItem *m_mark = nullptr;
    QPoint m_pressedAt;
    // While the menu of a right click is open, the mouse is over the menu, not the pages.
    bool m_menuOpen = false;
};
