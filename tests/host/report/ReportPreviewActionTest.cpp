// A preview's command for a row runs for the row of the line the mouse is on, where the printed
// page shows that line.

#include "ModalWatch.h"
#include "PdfText.h"
#include "ReportFixture.h"

#include "dialogs/QtDialogDriver.h"
#include "dialogs/UnscriptedDialogError.h"
#include "report/ReportEngine.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <optional>

namespace {

class ReportPreviewActionTest : public ReportFixture
{
protected:
    // Rows over two branches and more than a page, each service's name a word of its own.
    void SetUp() override
    {
        ReportFixture::SetUp();
        QList<ReportRow> rows;
        for (int i = 0; i < 70; ++i) {
            rows.append({"0001", QStringLiteral("%1").arg(i / 35 + 1, 4, 10, QLatin1Char('0')),
                         QStringLiteral("Filial %1").arg(i / 35 + 1),
                         QStringLiteral("%1").arg(i % 35 + 1, 5, 10, QLatin1Char('0')),
                         QStringLiteral("Prato%1").arg(i, 2, 10, QLatin1Char('0')), 10, 11, "S",
                         "N", ""});
        }
        loadRows(rows);
    }

    ReportJob jobWithAction()
    {
        ReportJob withAction = job();
        withAction.rowActions = {{QStringLiteral("actVer"), QStringLiteral("Ver"),
                                  QKeySequence(Qt::CTRL | Qt::Key_D), [this](int row) {
                                      m_ran << row;
                                  }}};
        return withAction;
    }

    // Where the row's line stands on the printed page: its page and the middle of its name.
    std::optional<PdfWord> printedLineOf(int row)
    {
        const QString pdf = scratch(QStringLiteral("printed-%1.pdf").arg(row));
        dialogs().clear();
        dialogs().answerPreview(pdf);
        m_engine.preview(job());
        const QString name = m_source.fieldValue(row, QStringLiteral("NMSERVICO")).toString();
        for (const PdfWord &word : pdfWords(pdf)) {
            if (word.text == name)
                return word;
        }
        return std::nullopt;
    }

    ReportEngine m_engine;
    QList<int> m_ran;
};

// The place of the window's view that shows a point of a page (in points from the paper's top
// left corner), the pages being the scene's items in their order.
QPoint viewPlaceOf(QGraphicsView &view, const QPrinter &printer, int page, const QPointF &point)
{
    QList<QGraphicsItem *> pages;
    for (QGraphicsItem *item : view.scene()->items()) {
        if (!item->parentItem())
            pages << item;
    }
    std::sort(pages.begin(), pages.end(), [](const QGraphicsItem *a, const QGraphicsItem *b) {
        return a->pos().y() < b->pos().y();
    });
    if (page < 1 || page > pages.size())
        return QPoint(-1, -1);
    const QPointF pixels = point * (printer.resolution() / 72.0);
    return view.mapFromScene(pages.at(page - 1)->mapToScene(pixels));
}

std::optional<PdfWord> wordOf(const QList<PdfWord> &words, const QString &text)
{
    for (const PdfWord &word : words) {
        if (word.text == text)
            return word;
    }
    return std::nullopt;
}

TEST_F(ReportPreviewActionTest, theActionRunsForTheRowOfTheLineUnderTheMouseOnAnyPage)
{
    const QString pdf = scratch("pages.pdf");
    dialogs().answerPreview(pdf);
    m_engine.preview(job());
    const QList<PdfWord> words = pdfWords(pdf);

    struct Case
    {
        QString name;
        int page = 0;
        QPointF point;
        int row = -1;
    };
    QList<Case> cases;
    const int last = m_source.rowCount() - 1;
    for (int row : {0, 1, 36, last}) {
        const QString name = m_source.fieldValue(row, QStringLiteral("NMSERVICO")).toString();
        const std::optional<PdfWord> word = wordOf(words, name);
        ASSERT_TRUE(word.has_value()) << name.toStdString();
        // The word's left end as well as its middle: the whole line counts.
        cases.append({name, word->page, word->box.center(), row});
        cases.append({name + QStringLiteral(" (left)"), word->page,
                      QPointF(word->box.left() + 0.5, word->box.center().y()), row});
    }
    // Off the lines: the page's footer and the column headings.
    for (const QString &text : {QStringLiteral("Página"), QStringLiteral("Aprovação")}) {
        const std::optional<PdfWord> word = wordOf(words, text);
        ASSERT_TRUE(word.has_value()) << text.toStdString();
        cases.append({text, word->page, word->box.center(), -1});
    }
    ASSERT_GT(cases.at(6).page, 1) << "the last row is not on a later page";

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        m_ran.clear();
        dialogs().clear();
        dialogs().answerPreviewAction(QStringLiteral("actVer"), c.page, c.point);
        m_engine.preview(jobWithAction());
        EXPECT_EQ(m_ran, QList<int> {c.row});
    }
}

// In the window itself: the key runs the action for the line under the mouse; away from the
// pages, for the line clicked last; from a right click's menu, for the line right-clicked.
TEST_F(ReportPreviewActionTest, inTheWindowItRunsForTheLinePointedAtClickedOrRightClicked)
{
    const std::optional<PdfWord> pointed = printedLineOf(2);
    const std::optional<PdfWord> clicked = printedLineOf(5);
    const std::optional<PdfWord> rightClicked = printedLineOf(9);
    ASSERT_TRUE(pointed && clicked && rightClicked);
    dialogs().clear();
    const ScopedDialogDriver real(&QtDialogDriver::instance());

    bool inspected = false;
    const ModalWatch<QPrintPreviewDialog> watch([&](QPrintPreviewDialog *preview) {
        const auto closeAnyway = qScopeGuard([preview] { preview->reject(); });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
        processEvents();
        auto *view = preview->findChild<QPrintPreviewWidget *>()->findChild<QGraphicsView *>();
        ASSERT_NE(view, nullptr);
        QPrinter *printer = preview->printer();
        QWidget *pages = view->viewport();

        const QPoint under = viewPlaceOf(*view, *printer, pointed->page, pointed->box.center());
        ASSERT_TRUE(pages->rect().contains(under));
        QCursor::setPos(pages->mapToGlobal(under));
        QTest::keyClick(preview, Qt::Key_D, Qt::ControlModifier);

        const QPoint line = viewPlaceOf(*view, *printer, clicked->page, clicked->box.center());
        ASSERT_TRUE(pages->rect().contains(line));
        QTest::mouseClick(pages, Qt::LeftButton, {}, line);
        // The mouse on the tool bar's entry.
        QCursor::setPos(preview->mapToGlobal(QPoint(1, 1)));
        auto *entry = preview->findChild<QAction *>(QStringLiteral("actVer"));
        ASSERT_NE(entry, nullptr);
        entry->trigger();

        const QPoint menuAt =
            viewPlaceOf(*view, *printer, rightClicked->page, rightClicked->box.center());
        ASSERT_TRUE(pages->rect().contains(menuAt));
        // While the menu is open the mouse may pass over other lines, the first one's say.
        const QPoint elsewhere = pages->mapToGlobal(under);
        QTimer::singleShot(50, [elsewhere] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                QCursor::setPos(elsewhere);
                if (!menu->actions().isEmpty())
                    menu->actions().first()->trigger();
                menu->close();
            }
        });
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, menuAt, pages->mapToGlobal(menuAt));
        QApplication::sendEvent(pages, &menuEvent);
        inspected = true;
    });
    m_engine.preview(jobWithAction());
    EXPECT_TRUE(inspected);
    EXPECT_EQ(m_ran, (QList<int> {2, 5, 9}));
}

TEST_F(ReportPreviewActionTest, anActionThePreviewDoesNotOfferFailsTheTest)
{
    ScriptedDialogDriver strict;
    QStringList failures;
    strict.setFailureHandler([&failures](const QString &message) { failures << message; });
    strict.answerPreviewAction(QStringLiteral("actOutra"), 1, QPointF(100, 100));
    EXPECT_THROW(m_engine.preview(jobWithAction()), UnscriptedDialogError);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().contains(QStringLiteral("offers no action actOutra")))
        << failures.first().toStdString();
    EXPECT_TRUE(m_ran.isEmpty());
}

} // namespace
