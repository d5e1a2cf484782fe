/*
 * Checks the shared database object behind the queries: it opens the configured file on first
 * demand, hands out the same connection through its accessors, refuses writes and reports a
 * missing database clearly. The settings are read from HostSettings, so a test changes them first,
 * calls reset and only then asks for the instance. LocalDatabase does this in its constructor; the
 * test for missing databases does it by hand.
 */
#include "LocalDatabase.h"

#include "GuiTestFixture.h"
#include "context/HostSettings.h"
#include "data/dtmDBGeral.h"
#include "errors/HostError.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

class dtmDBGeralTest : public GuiTestFixture
{
protected:
    void TearDown() override
    {
        // Needed for the test that has no LocalDatabase, whose destructor would otherwise do the
        // reset.
        dtmDBGeral::reset();
        GuiTestFixture::TearDown();
    }
};

TEST_F(dtmDBGeralTest, OpensTheConfiguredFileOnceAndSharesIt)
{
    LocalDatabase db;
    ASSERT_TRUE(db.isValid());
    // Asking for the instance does not open anything yet; the call to database() below does.
    EXPECT_FALSE(dtmDBGeral::instance().isOpen());
    QSqlDatabase first = dtmDBGeral::instance().database();
    EXPECT_TRUE(first.isOpen());
    EXPECT_EQ(first.databaseName(), db.path());
    // QSqlDatabase objects are handles, so equal connection names mean one and the same
    // connection.
    EXPECT_EQ(dtmDBGeral::instance().adcGeral().connectionName(), first.connectionName());
    EXPECT_EQ(dtmDBGeral::instance().dtbGeral().connectionName(), first.connectionName());
}

TEST_F(dtmDBGeralTest, TheSharedConnectionCannotWrite)
{
    LocalDatabase db;
    ASSERT_TRUE(db.isValid());
    QSqlQuery query(dtmDBGeral::instance().database());
    for (const char *statement :
         {"DELETE FROM FILIAL", "INSERT INTO OPERGRUPOP VALUES ('01', 'X')",
          "UPDATE PARAMGERAL SET IDUTCARDPADR = 'N'", "CREATE TABLE X (A int)"})
        EXPECT_FALSE(query.exec(QLatin1String(statement))) << statement;
    EXPECT_EQ(db.rowCount(QStringLiteral("FILIAL")), 5);
    EXPECT_EQ(db.rowCount(QStringLiteral("OPERGRUPOP")), 1);
    // The same query object still reads after four refused writes, so they did not fail because of
    // a broken connection.
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM FILIAL")) && query.next());
    EXPECT_EQ(query.value(0).toInt(), 5);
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
        // Cleared so that the QPSQL case stops at the missing name and does not try to reach a
        // server.
        HostSettings::instance().setDatabaseName(QString());
        dtmDBGeral::reset();
        try {
            dtmDBGeral::instance().database();
            ADD_FAILURE() << "opened " << c.driver;
        } catch (const EHostError &error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.inMessage)))
                << error.message().toStdString();
        }
        // A failed attempt must leave the object closed and still usable for this question.
        EXPECT_FALSE(dtmDBGeral::instance().isOpen());
        if (!c.path.isEmpty()) {
            // SQLite by default creates a file that is missing when it is opened, so its absence
            // has to be checked separately.
            EXPECT_FALSE(QFileInfo::exists(c.path));
        }
    }
}

} // namespace
