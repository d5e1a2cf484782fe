/*
 * Surrounds each module test with a running environment: one demo server process per suite, and a
 * fresh login, MDI area and module initialization per test. Setup goes from the base fixture
 * through the database and login to Initialize, and teardown finalizes the module before the
 * database object is reset and the base fixture ends. The static server carries its data from test
 * to test.
 */
#include "ModuleFixture.h"

#include "DemoLogin.h"

#include "context/HostSettings.h"
#include "context/LoginContext.h"
#include "data/dtmDBGeral.h"

#include <QMdiSubWindow>

std::unique_ptr<AppServerProcess> ModuleFixture::s_server;

void ModuleFixture::SetUpTestSuite()
{
    s_server = std::make_unique<AppServerProcess>();
}

void ModuleFixture::TearDownTestSuite()
{
    closeDemoDatabase();
    dtmDBGeral::reset();
    s_server.reset();
}

void ModuleFixture::SetUp()
{
    GuiTestFixture::SetUp();
    ASSERT_TRUE(module().isLoaded()) << module().loadError().toStdString();
    ASSERT_TRUE(s_server && s_server->isRunning()) << s_server->errorString().toStdString();
    useDemoDatabase(*s_server);
    logInToDemo(*s_server);
    mdiArea();
    module().Initialize()();
}

void ModuleFixture::TearDown()
{
    if (module().isLoaded())
        module().Finalize()();
    if (s_server && s_server->isRunning())
        setGeneralParameter(QStringLiteral("S"));
    dtmDBGeral::reset();
    GuiTestFixture::TearDown();
}

QList<QWidget *> ModuleFixture::releaseScreensInMdi()
{
    QList<QWidget *> screens;
    const QList<QMdiSubWindow *> windows = mdiArea()->subWindowList();
    for (QMdiSubWindow *window : windows) {
        // inherits() compares class names at run time, so the fixture needs no access to the
        // screen's class, which lives in the loaded module.
        if (window->widget() && window->widget()->inherits("TfrmLiberaCardProd"))
            screens << window->widget();
    }
    return screens;
}

void ModuleFixture::setGeneralParameter(const QString &value)
{
    runOnDemoDatabase(
        *s_server,
        QStringLiteral("UPDATE PARAMGERAL SET IDUTCARDPADR = ? WHERE CDPARGERAL = '0001'"),
        {value});
}

void ModuleFixture::loseLocalDatabase()
{
    HostSettings::instance().setDatabasePath(s_server->directory()
                                             + QStringLiteral("/sem-banco.db"));
    dtmDBGeral::reset();
}
