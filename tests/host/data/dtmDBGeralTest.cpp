#include "LocalDatabase.h"

#include "GuiTestFixture.h"
#include "context/HostSettings.h"
#include "data/dtmDBGeral.h"
#include "errors/HostError.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class dtmDBGeralTest : public GuiTestFixture
{
protected:
    void TearDown() override
    {
        dtmDBGeral::reset();
        GuiTestFixture::TearDown();
    }
};

TEST_F(dtmDBGeralTest, OpensTheConfiguredFileOnceAndSharesIt)
{
    LocalDatabase db;
    ASSERT_TRUE(db.isValid());
    EXPECT_FALSE(dtmDBGeral::instance().isOpen());
    QSqlDatabase first = dtmDBGeral::instance().database();
    EXPECT_TRUE(first.isOpen());
    EXPECT_EQ(first.databaseName(), db.path());
    EXPECT_EQ(dtmDBGeral::instance().adcGeral().connectionName(), first.connectionName());
    EXPECT_EQ(dtmDBGeral::instance().dtbGeral().connectionName(), first.connectionName());
}

TEST_F(dtmDBGeralTest, MissingDatabaseIsAClearErrorAndCreatesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char *driver;
        QString path;
        const char *inMessage;
    };
    const Case cases[] = {
        {"QSQLITE", dir.filePath(QStringLiteral("nao-existe.sqlite")), "nao-existe.sqlite"},
        {"QSQLITE", QString(), "não existe"},
        {"QPSQL", QString(), "nome do banco"},
    };
    for (const Case &c : cases) {
        HostSettings::instance().setDatabaseDriver(QString::fromLatin1(c.driver));
        HostSettings::instance().setDatabasePath(c.path);
        HostSettings::instance().setDatabaseName(QString());
        dtmDBGeral::reset();
        try {
            dtmDBGeral::instance().database();
            ADD_FAILURE() << "opened " << c.driver;
        } catch (const EHostError &error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.inMessage)))
                << error.message().toStdString();
        }
        EXPECT_FALSE(dtmDBGeral::instance().isOpen());
        if (!c.path.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(c.path));
        }
    }
}

} // namespace
