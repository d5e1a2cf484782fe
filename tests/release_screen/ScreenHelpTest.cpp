/*
 * Exercises the release screen's help from both ends: the guide present, reached by button and by
 * key, and the guide's directory pointed elsewhere. Each test opens the screen through the
 * fixture, queues the answer its dialog will get, triggers help, then inspects what the scripted
 * driver recorded.
 */
#include "ReleaseScreenFixture.h"

#include "release_screen/Cli_cdp31400.h"

#include "context/HostSettings.h"
#include "dialogs/ModalResult.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using ScreenHelp = ReleaseScreenTest;

// "?" and F1 open the planner's guide, installed beside the programs, at the screen's section.
TEST_F(ScreenHelp, HelpOpensTheGuideAtTheScreensSection)
{
    TfrmLiberaCardProd *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "F1" : "the ? button");
        // The record is emptied each round so that the count of one below covers this round's
        // dialog and not the earlier one's.
        dialogs().clear();
        dialogs().expect(DialogKind::Help, DialogAnswer {mrOk});
        if (byKey)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        else
            screen->sbtHelp->click();
        ASSERT_EQ(dialogs().shown().size(), 1);
        const ShownDialog &help = dialogs().shown().first();
        EXPECT_EQ(help.kind, DialogKind::Help);
        EXPECT_EQ(help.extra.value(QStringLiteral("section")).toString(),
                  QStringLiteral("CDP31400"));
        EXPECT_EQ(help.title, QStringLiteral("Ajuda - Liberação de Cardápio para Produção"));
        EXPECT_EQ(QFileInfo(help.text).fileName(), QStringLiteral("planner-guide.md"));
        EXPECT_TRUE(QFileInfo::exists(help.text)) << help.text.toStdString();
    }
}

// Without the guide the planner is told where it was looked for.
TEST_F(ScreenHelp, AMissingGuideIsSaid)
{
    TfrmLiberaCardProd *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    QTemporaryDir empty;
    HostSettings &settings = HostSettings::instance();
    const QString saved = settings.helpDir();
    // An existing but empty directory makes the lookup fail; the saved one goes back before the
    // first assertion on the dialog, since a failing ASSERT_EQ returns from the test at once.
    settings.setHelpDir(empty.path());
    dialogs().answerOk();
    screen->sbtHelp->click();
    settings.setHelpDir(saved);
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().kind, DialogKind::Information);
    EXPECT_TRUE(dialogs().shown().first().text.contains(empty.path()))
        << dialogs().shown().first().text.toStdString();
}

} // namespace
