#include "ModuleFixture.h"

#include "DemoLogin.h"

#include "context/HostSettings.h"
#include "context/LoginContext.h"
#include "data/dtmDBGeral.h"

#include <QMdiSubWindow>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

std::unique_ptr<AppServerProcess> ModuleFixture::s_server;

namespace {

const QString connectionName = QStringLiteral("moduleTests");

} // namespace

void ModuleFixture::SetUpTestSuite()
{
    s_server = std::make_unique<AppServerProcess>();
}

void ModuleFixture::TearDownTestSuite()
{
    QSqlDatabase::database(connectionName, false).close();
    QSqlDatabase::removeDatabase(connectionName);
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
        if (window->widget() && window->widget()->inherits("TfrmLiberaCardProd"))
            screens << window->widget();
    }
    return screens;
}

void ModuleFixture::setGeneralParameter(const QString &value)
{
    if (!QSqlDatabase::contains(connectionName)) {
        QSqlDatabase database =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        database.setDatabaseName(s_server->databasePath());
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    QSqlDatabase database = QSqlDatabase::database(connectionName);
    QSqlQuery query(database);
    query.prepare(
        QStringLiteral("UPDATE PARAMGERAL SET IDUTCARDPADR = ? WHERE CDPARGERAL = '0001'"));
    query.addBindValue(value);
    if (!query.exec())
        ADD_FAILURE() << "cannot set the general parameter: "
                      << query.lastError().text().toStdString();
}

void ModuleFixture::loseLocalDatabase()
{
    HostSettings::instance().setDatabasePath(s_server->directory()
                                             + QStringLiteral("/sem-banco.db"));
    dtmDBGeral::reset();
}
