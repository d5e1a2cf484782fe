#include "hostapp/HelpWindow.h"
#include "GuiTestFixture.h"

#include "context/HostSettings.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

namespace {

using HelpWindowTest = GuiTestFixture;

QString guide()
{
    return QDir(HostSettings::instance().helpDir()).filePath(QStringLiteral("planner-guide.md"));
}

// The guide beside the programs opens at the section of the screen asked for, its pictures
// shown; the window is reused.
TEST_F(HelpWindowTest, OpensTheGuideAtTheScreensSection)
{
    HelpWindow window;
    struct Case
    {
        const char *section;
        const char *heading; // the start of the heading on top
    };
    const Case cases[] = {
        {"CDP31400", "The release screen (CDP31400)"},
        {"CDP31401", "The report (CDP31401)"},
        {"", "Planner's guide"},
        {"CDP99999", "Planner's guide"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.section);
        ASSERT_TRUE(window.showGuide(guide(), QString::fromLatin1(c.section),
                                     QStringLiteral("Ajuda - Liberação")));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(window.headingShown().startsWith(QString::fromUtf8(c.heading)))
            << window.headingShown().toStdString();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Ajuda - Liberação"));
    }
    const QVariant picture = window.browser()->document()->resource(
        QTextDocument::ImageResource, QUrl(QStringLiteral("images/release-screen.png")));
    EXPECT_FALSE(picture.value<QImage>().isNull()) << "the pictures come with the guide";

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

// Asked from a modal window (the report), the guide comes above it and takes the keyboard
// instead of standing blocked behind it; asked from a screen, it stays beside the screens.
TEST_F(HelpWindowTest, AskedFromAModalWindowItIsNotBlocked)
{
    HelpWindow window;
    Qt::WindowModality fromModal = Qt::NonModal;
    QWidget *activeModal = nullptr;
    QDialog report;
    QTimer::singleShot(0, &report, [&] {
        window.showGuide(guide(), QStringLiteral("CDP31401"), QStringLiteral("Ajuda"));
        fromModal = window.windowModality();
        activeModal = QApplication::activeModalWidget();
        window.close();
        report.reject();
    });
    report.exec();
    EXPECT_EQ(fromModal, Qt::ApplicationModal);
    EXPECT_EQ(activeModal, &window);

    ASSERT_TRUE(window.showGuide(guide(), QStringLiteral("CDP31400"), QStringLiteral("Ajuda")));
    EXPECT_EQ(window.windowModality(), Qt::NonModal);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(HelpWindowTest, AnUnreadableGuideIsSaid)
{
    QTemporaryDir empty;
    HelpWindow window;
    const QString missing = empty.filePath(QStringLiteral("planner-guide.md"));
    EXPECT_FALSE(window.showGuide(missing, QStringLiteral("CDP31400"), QString()));
    EXPECT_TRUE(window.browser()->toPlainText().contains(missing));
}

} // namespace
