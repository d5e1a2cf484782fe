/*
 * Checks the shell's main window: the modules menu, the screens opened from it and the status bar.
 * The window takes its menu from a ModuleManager, which can describe modules without loading them,
 * and triggering an entry opens a screen in the window's MDI area. The manager is declared before
 * the window in each test, so it outlives the window that refers to it. One test uses the release
 * module with a live server, and the others use fixture folders.
 */
#include "AppServerProcess.h"
#include "DemoLogin.h"
#include "FixtureModules.h"
#include "GuiTestFixture.h"
#include "hostapp/ModuleManager.h"
#include "hostapp/ShellWindow.h"

#include "app/HostIcon.h"
#include "app/TApplication.h"
#include "context/LoginContext.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>

namespace {

class ShellWindowTest : public GuiTestFixture
{
protected:
    // Compares the whole text exactly, including any '&', and returns the first match or null, so
    // callers assert before they use the result.
    static QAction *actionNamed(QMenu *menu, const QString &text)
    {
        const QList<QAction *> actions = menu->actions();
        for (QAction *action : actions) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
};

TEST_F(ShellWindowTest, ModulesMenuListsTheModuleAndTheWindowHoldsTheScreens)
{
    // The release screen opens only with its local database and a session at the server.
    AppServerProcess server;
    // The server has to be running before its database and the login can be used, so the test
    // stops here if it is not.
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    useDemoDatabase(server);
    logInToDemo(server);

    ModuleManager modules(qEnvironmentVariable("MODULES_DIR"));
    ShellWindow window(modules);
    ASSERT_TRUE(showAndActivate(&window));
    // The application object must point at this window's MDI area, so code that goes through the
    // application reaches the same area the test inspects.
    EXPECT_EQ(TApplication::instance().mdiArea(), window.mdiArea());
    EXPECT_EQ(window.modulesMenu()->title().remove(QLatin1Char('&')), QStringLiteral("Módulos"));

    // Named by its own description, with its file at hand.
    QAction *module =
        actionNamed(window.modulesMenu(), QStringLiteral("Liberação de Cardápio para Produção"));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->objectName(), QStringLiteral("mnuModulo_PKG_CDP31400"));
    EXPECT_EQ(module->toolTip(), QStringLiteral("PKG_CDP31400.so"));
    EXPECT_TRUE(window.modulesMenu()->toolTipsVisible());
    // This has to be checked before the first trigger below, since opening the screen loads the
    // module.
    EXPECT_TRUE(modules.loadedModules().isEmpty()) << "reading the description loads nothing";

    // Chosen twice: one screen, in the shell's MDI area.
    module->trigger();
    // The second trigger must find the screen already open. A second instance would make the list
    // two windows long.
    module->trigger();
    const QList<QMdiSubWindow *> windows = window.mdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 1);
    ASSERT_NE(windows.first()->widget(), nullptr);
    EXPECT_EQ(windows.first()->widget()->windowTitle(),
              QStringLiteral("Liberação de Cardápio para Produção"));
    EXPECT_TRUE(dialogs().shown().isEmpty());

    // The module's history follows its entry, and opens once beside the release screen.
    QAction *history = actionNamed(window.modulesMenu(), QStringLiteral("Histórico de liberações"));
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->objectName(), QStringLiteral("mnuModulo_PKG_CDP31400_CriaHistLiberacao"));
    // The position matters as well as the presence: an entry that a module adds comes directly
    // after the module's own.
    EXPECT_EQ(window.modulesMenu()->actions().indexOf(history),
              window.modulesMenu()->actions().indexOf(module) + 1);
    history->trigger();
    history->trigger();
    QStringList titles;
    for (QMdiSubWindow *sub : window.mdiArea()->subWindowList())
        titles << sub->widget()->windowTitle();
    // subWindowList() returns windows in creation order by default, so the release screen comes
    // first. Two triggers of each entry still leave two windows in all.
    EXPECT_EQ(titles,
              (QStringList {QStringLiteral("Liberação de Cardápio para Produção"),
                            QStringLiteral("Histórico de liberações")}));
    // The screen opened last must also be the active one, not merely present in the area.
    EXPECT_EQ(window.mdiArea()->activeSubWindow()->widget()->windowTitle(),
              QStringLiteral("Histórico de liberações"));
    EXPECT_TRUE(dialogs().shown().isEmpty());

    // Finalizing is done while the window still exists, so the empty list shows that the modules
    // took their screens down and not that the window's destruction did.
    modules.finalizeAll();
    EXPECT_TRUE(window.mdiArea()->subWindowList().isEmpty());
}

TEST_F(ShellWindowTest, AModuleThatSaysNothingIsNamedByItsFile)
{
    FixtureModules fixtures;
    ASSERT_TRUE(fixtures.isValid());
    fixtures.install(QStringLiteral("CountingModule"), QStringLiteral("Contador"));
    ModuleManager modules(fixtures.dir());
    // An empty description is what makes the menu fall back to the file's base name: "Contador.so"
    // is listed as "Contador".
    EXPECT_TRUE(modules.descriptionOf(QStringLiteral("Contador")).isEmpty());
    ShellWindow window(modules);
    QAction *module = actionNamed(window.modulesMenu(), QStringLiteral("Contador"));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->toolTip(), QStringLiteral("Contador.so"));
    EXPECT_TRUE(modules.loadedModules().isEmpty());
}

// The status bar names who is logged in and where; the window wears the application's own icon.
TEST_F(ShellWindowTest, StatusBarShowsOperatorAndBranchAndTheWindowHasTheHostIcon)
{
    struct Case
    {
        LoginContext context;
        const char *shown;
    };
    LoginContext atCentral;
    atCentral.operatorCode = QStringLiteral("PLAN");
    atCentral.branchCode = QStringLiteral("0100");
    atCentral.branchName = QStringLiteral("CENTRAL NORTE");
    // Starts as a copy, and then each field that is shown is replaced, so a label left over from
    // the first case cannot match the second.
    LoginContext atBranch = atCentral;
    atBranch.operatorCode = QStringLiteral("SUP");
    atBranch.branchCode = QStringLiteral("AB12");
    atBranch.branchName = QStringLiteral("FILIAL LETRAS");
    atBranch.branchMode = true;
    const Case cases[] = {
        {atCentral, "Operador: PLAN | Filial: 0100 - CENTRAL NORTE (central)"},
        {atBranch, "Operador: SUP | Filial: AB12 - FILIAL LETRAS (filial)"},
    };
    FixtureModules empty;
    ASSERT_TRUE(empty.isValid());
    ModuleManager modules(empty.dir());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        // The context is set before the window is built, because the label is read straight after
        // construction with no refresh in between.
        setLoginContext(c.context);
        ShellWindow window(modules);
        ASSERT_NE(window.loginLabel(), nullptr);
        EXPECT_EQ(window.loginLabel()->text(), QString::fromUtf8(c.shown));
        // A label with the right text could still sit elsewhere, so its place inside the status
        // bar is checked too.
        EXPECT_TRUE(window.statusBar()->isAncestorOf(window.loginLabel()));

        // Icons and pixmaps have no comparison by content, so both are rendered at the same size
        // and compared as images. The null check keeps two empty images from counting as equal.
        const QImage shown = window.windowIcon().pixmap(32).toImage();
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown, hostApplicationIcon().pixmap(32).toImage());
    }
}

TEST_F(ShellWindowTest, EmptyFolderShowsThatThereIsNoModule)
{
    FixtureModules empty;
    ASSERT_TRUE(empty.isValid());
    ModuleManager modules(empty.dir());
    ShellWindow window(modules);
    const QList<QAction *> actions = window.modulesMenu()->actions();
    // first() needs a list that is not empty, so this check guards the lines below. An empty
    // folder gives a disabled entry with a notice instead of a blank menu.
    ASSERT_FALSE(actions.isEmpty());
    EXPECT_FALSE(actions.first()->isEnabled());
    EXPECT_EQ(actions.first()->text(), QStringLiteral("(nenhum módulo encontrado)"));
}

} // namespace
