#include "AppServerProcess.h"
#include "DemoLogin.h"
#include "FixtureModules.h"
#include "GuiTestFixture.h"
#include "ModuleManager.h"
#include "ShellWindow.h"

#include "app/TApplication.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>

namespace {

class ShellWindowTest : public GuiTestFixture
{
protected:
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
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    useDemoDatabase(server);
    logInToDemo(server);

    ModuleManager modules(qEnvironmentVariable("MODULES_DIR"));
    ShellWindow window(modules);
    ASSERT_TRUE(showAndActivate(&window));
    EXPECT_EQ(TApplication::instance().mdiArea(), window.mdiArea());
    EXPECT_EQ(window.modulesMenu()->title().remove(QLatin1Char('&')), QStringLiteral("Módulos"));

    QAction *module = actionNamed(window.modulesMenu(), QStringLiteral("PKG_CDP31400"));
    ASSERT_NE(module, nullptr);

    // Chosen twice: one screen, in the shell's MDI area.
    module->trigger();
    module->trigger();
    const QList<QMdiSubWindow *> windows = window.mdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 1);
    ASSERT_NE(windows.first()->widget(), nullptr);
    EXPECT_EQ(windows.first()->widget()->windowTitle(),
              QStringLiteral("Liberação de Cardápio para Produção"));
    EXPECT_TRUE(dialogs().shown().isEmpty());

    modules.finalizeAll();
    EXPECT_TRUE(window.mdiArea()->subWindowList().isEmpty());
}

TEST_F(ShellWindowTest, EmptyFolderShowsThatThereIsNoModule)
{
    FixtureModules empty;
    ASSERT_TRUE(empty.isValid());
    ModuleManager modules(empty.dir());
    ShellWindow window(modules);
    const QList<QAction *> actions = window.modulesMenu()->actions();
    ASSERT_FALSE(actions.isEmpty());
    EXPECT_FALSE(actions.first()->isEnabled());
    EXPECT_EQ(actions.first()->text(), QStringLiteral("(nenhum módulo encontrado)"));
}

} // namespace
