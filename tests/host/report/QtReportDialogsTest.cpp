/*
 * Puts the real Qt dialogs on screen through QtDialogDriver and looks at them while they are open.
 * A test describes the dialog in a DialogRequest and passes it to askWithWindow with a callback; a
 * timer armed before the blocking call finds the modal window and runs the callback from inside
 * the dialog's event loop. The callback has to close the window, or ask does not return. For
 * previews the request carries a render function that paints the definition and its table onto
 * whichever printer the dialog hands over.
 */
#include "ReportFixture.h"

#include "dialogs/ModalResult.h"
#include "dialogs/QtDialogDriver.h"
#include "report/ReportDefinitionFile.h"
#include "report/ReportPainter.h"
#include "report/ReportPreviewWindow.h"
#include "report/ReportTable.h"

#include <QApplication>
#include <QDialog>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QInputDialog>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

#include <cstdlib>
#include <functional>

namespace {

// The real dialogs behind the report's requests: each test lets the dialog open, looks at it as
// the user would, and closes it.
class QtReportDialogsTest : public ReportFixture
{
protected:
    // Runs inspect on the modal window once it is up, then the request through the Qt driver.
    DialogAnswer askWithWindow(const DialogRequest &request,
                               const std::function<void(QWidget *)> &inspect)
    {
        // Set by the timer and checked after ask, so a dialog that came and went without being
        // looked at fails the test.
        bool inspected = false;
        // A named function object, because the lambda must pass itself on to the next timer; its
        // frame stays alive as long as ask blocks.
        std::function<void()> poll;
        poll = [&] {
            QWidget *window = QApplication::activeModalWidget();
            if (!window) {
                // No modal window yet: going back to the event loop for 10 ms gives the dialog
                // time to appear.
                QTimer::singleShot(10, poll);
                return;
            }
            // A fatal assertion in the callback returns from the callback alone, so inspected
            // still becomes true; gtest has recorded the failure by then.
            inspect(window);
            inspected = true;
        };
        // Armed before ask, since nothing after that call runs until the dialog has closed.
        QTimer::singleShot(0, poll);
        const DialogAnswer answer = QtDialogDriver::instance().ask(request);
        EXPECT_TRUE(inspected);
        return answer;
    }
};

TEST_F(QtReportDialogsTest, ThePreviewWindowShowsThePagesAndZooms)
{
    QList<ReportRow> rows;
    // Codes are padded to five digits, so 7 gives 00007 and they sort as text in the order of the
    // loop.
    for (int i = 0; i < 120; ++i)
        rows.append({"0001", "0001", "Filial Um",
                     QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')),
                     QStringLiteral("Serviço %1").arg(i), 1, 1});
    loadRows(rows);
    const ReportJob report = job();
    const auto definition = readReportDefinitionFile(report.reportsDir, report.reportCode);
    ASSERT_TRUE(definition.has_value());
    const ReportTable table = readReportTable(*definition, m_source, QString());
    ReportPageTexts texts;
    const ReportPainter painter(*definition, table, texts);

    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(definition->pageLayout());
    DialogRequest request;
    request.kind = DialogKind::Preview;
    request.title = QStringLiteral("Prévia");
    request.printer = &printer;
    int painted = 0;
    // Keeps the painter's page count for the test and returns the same number to the dialog; a
    // repaint overwrites it.
    request.render = [&](QPrinter *target) {
        return painted = painter.paint(*target);
    };

    int pages = 0;
    const DialogAnswer answer = askWithWindow(request, [&](QWidget *window) {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(window);
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->windowTitle(), QStringLiteral("Prévia"));
        auto *pagesWidget = preview->findChild<QPrintPreviewWidget *>();
        ASSERT_NE(pagesWidget, nullptr);
        // Has the widget request its pages again now, so that pageCount reflects a finished
        // rendering.
        pagesWidget->updatePreview();
        pages = pagesWidget->pageCount();
        const qreal zoom = pagesWidget->zoomFactor();
        pagesWidget->zoomIn();
        EXPECT_GT(pagesWidget->zoomFactor(), zoom);
        // Rejecting still has to give mrOk below: the answer to a preview does not depend on how
        // its window was closed.
        preview->reject();
    });
    EXPECT_EQ(answer.result, mrOk);
    EXPECT_GT(painted, 1);
    EXPECT_EQ(pages, painted);
}

// The preview opens over the report window that asked for it, as large as the screen allows,
// the page fitted to its width, and closes with its button or Esc.
TEST_F(QtReportDialogsTest, ThePreviewOpensLargeOverItsParentFittedToWidthAndCloses)
{
    ReportPreviewWindow::registerBuilder();
    loadRows({{"0001", "0001", "Filial Um", "00001", "Almoço", 1, 1}});
    const ReportJob report = job();
    const auto definition = readReportDefinitionFile(report.reportsDir, report.reportCode);
    ASSERT_TRUE(definition.has_value());
    const ReportTable table = readReportTable(*definition, m_source, QString());
    ReportPageTexts texts;
    const ReportPainter painter(*definition, table, texts);

    QDialog parent;
    parent.resize(312, 138);
    const QRect available = parent.screen()->availableGeometry();
    // Half of 312 by 138 is 156 by 69, so the small parent stands in the middle of the available
    // area.
    parent.move(available.center() - QPoint(156, 69));
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    for (const bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "close button" : "Esc");
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(definition->pageLayout());
        DialogRequest request;
        request.kind = DialogKind::Preview;
        request.title = QStringLiteral("Prévia");
        request.printer = &printer;
        request.parent = &parent;
        request.render = [&](QPrinter *target) {
            return painter.paint(*target);
        };
        bool closed = false;
        const DialogAnswer answer = askWithWindow(request, [&](QWidget *window) {
            // Whatever fails below, the window closes, so that the test ends.
            const auto closeAnyway = qScopeGuard([window] {
                // Runs on the early return of a failed ASSERT too; after a normal close the window
                // is hidden and this does nothing.
                if (window->isVisible())
                    window->close();
            });
            auto *preview = qobject_cast<QPrintPreviewDialog *>(window);
            ASSERT_NE(preview, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
            // Lets pending layout and move events run before the geometry is measured.
            processEvents();
            EXPECT_EQ(preview->parentWidget(), &parent);
            const QRect frame = preview->frameGeometry();
            EXPECT_TRUE(available.contains(frame)) << "on the screen";
            // Integer bounds: on an area of 1920 by 1080 the frame must be at least 1824 wide and
            // 972 high.
            EXPECT_GE(frame.width(), available.width() * 95 / 100);
            EXPECT_GE(frame.height(), available.height() * 9 / 10);
            // Centres are whole pixels, so frames of different widths may differ slightly even
            // when centred.
            EXPECT_LE(std::abs(frame.center().x() - parent.frameGeometry().center().x()), 2);
            auto *pages = preview->findChild<QPrintPreviewWidget *>();
            ASSERT_NE(pages, nullptr);
            EXPECT_EQ(pages->zoomMode(), QPrintPreviewWidget::FitToWidth);
            // Found by object name; renaming the button in the preview window breaks this lookup.
            auto *button = preview->findChild<QToolButton *>(QStringLiteral("btnFechar"));
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible());
            EXPECT_TRUE(button->toolTip().contains(QStringLiteral("Esc")));
            if (byButton)
                QTest::mouseClick(button, Qt::LeftButton);
            else
                QTest::keyClick(pages, Qt::Key_Escape);
            // Read before the guard runs, so that a window closed by the guard does not count as
            // closed by the button or Esc.
            closed = !preview->isVisible();
        });
        EXPECT_TRUE(closed);
        EXPECT_EQ(answer.result, mrOk);
    }
}

// Answers the prompt through QInputDialog itself; the text set there has to come back in the
// answer beside mrOk.
TEST_F(QtReportDialogsTest, TheTitlePromptIsAnInputDialog)
{
    DialogRequest request;
    request.kind = DialogKind::TextInput;
    request.title = QStringLiteral("Título do relatório");
    request.text = QStringLiteral("Informe o título do relatório:");
    const DialogAnswer answer = askWithWindow(request, [](QWidget *window) {
        auto *input = qobject_cast<QInputDialog *>(window);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->windowTitle(), QStringLiteral("Título do relatório"));
        EXPECT_EQ(input->labelText(), QStringLiteral("Informe o título do relatório:"));
        input->setTextValue(QStringLiteral("Novo"));
        input->accept();
    });
    EXPECT_EQ(answer.result, mrOk);
    EXPECT_EQ(answer.text, QStringLiteral("Novo"));
}

} // namespace
