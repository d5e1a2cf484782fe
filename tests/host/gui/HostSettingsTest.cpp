/*
 * Exercises the process-wide HostSettings object against an ini file in a temporary directory.
 * Each test writes the keys it needs with write(), loads the file and reads the values back
 * through the getters. As the object outlives the single test, the fixture resets it before and
 * after and puts its file name back. The cases cover defaults, a full round trip through save, and
 * the refusal of bad values by load and by the setters.
 */
#include "context/HostSettings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class HostSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("host.ini"));
        // Taken before a test calls load, which replaces the file name with m_path.
        m_saved = settings().fileName();
        settings().reset();
    }
    void TearDown() override
    {
        settings().reset();
        // The name goes back last, after the reset, so that the next user of the shared object
        // finds the one it had.
        settings().setFileName(m_saved);
    }

    static HostSettings &settings() { return HostSettings::instance(); }

    // The local QSettings writes its changes out when it is destroyed, so the key is on disk once
    // this returns and load can follow at once. Keys from earlier calls stay in the file.
    void write(const QString &key, const QString &value)
    {
        QSettings ini(m_path, QSettings::IniFormat);
        ini.setValue(key, value);
    }

    QTemporaryDir m_dir;
    QString m_path;
    QString m_saved;
};

// A file that does not exist is no error: load succeeds, and its path is still taken as the
// current file name.
TEST_F(HostSettingsTest, MissingFileKeepsDefaults)
{
    QString error;
    ASSERT_TRUE(settings().load(m_path, &error)) << error.toStdString();
    EXPECT_EQ(settings().serverHost(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(settings().serverPort(), 8400);
    EXPECT_EQ(settings().databaseDriver(), QStringLiteral("QSQLITE"));
    EXPECT_EQ(settings().uiLocale(), QStringLiteral("pt_BR"));
    EXPECT_FALSE(settings().isBranchMode());
    EXPECT_EQ(settings().fileName(), m_path);
}

TEST_F(HostSettingsTest, ReadsEveryKeyAndSavesThemBack)
{
    write("server/host", "srv.local");
    write("server/port", "9000");
    write("database/driver", "QPSQL");
    write("database/name", "producao");
    write("database/port", "5433");
    write("branch/code", "0002");
    write("branch/mode", "branch");
    write("login/operator", "ANA");
    write("help/dir", "/opt/ajuda");
    QString error;
    ASSERT_TRUE(settings().load(m_path, &error)) << error.toStdString();
    EXPECT_EQ(settings().serverHost(), QStringLiteral("srv.local"));
    EXPECT_EQ(settings().serverPort(), 9000);
    EXPECT_EQ(settings().databaseDriver(), QStringLiteral("QPSQL"));
    EXPECT_EQ(settings().databaseName(), QStringLiteral("producao"));
    EXPECT_EQ(settings().databasePort(), 5433);
    EXPECT_EQ(settings().branchCode(), QStringLiteral("0002"));
    EXPECT_TRUE(settings().isBranchMode());
    EXPECT_EQ(settings().operatorCode(), QStringLiteral("ANA"));
    EXPECT_EQ(settings().helpDir(), QStringLiteral("/opt/ajuda"));

    settings().setServerHost(QStringLiteral("other"));
    ASSERT_TRUE(settings().save(&error)) << error.toStdString();
    // Clears the values in memory, so that what is read next can only come from the saved file.
    settings().reset();
    ASSERT_TRUE(settings().load(m_path, &error));
    EXPECT_EQ(settings().serverHost(), QStringLiteral("other"));
    // Keys that no setter touched must survive the save too.
    EXPECT_EQ(settings().databasePort(), 5433);
    EXPECT_EQ(settings().helpDir(), QStringLiteral("/opt/ajuda"));
}

// A bad value names its key and leaves every setting as it was, the good keys of the same file
// included.
TEST_F(HostSettingsTest, BadValueIsRefusedWholesale)
{
    // Ports are refused at 0, below it, above 65535 and with trailing letters. Driver names are
    // case-sensitive, so "qsqlite" fails where "QSQLITE" is the default.
    const struct
    {
        const char *key;
        const char *value;
    } cases[] = {{"server/port", "0"},        {"server/port", "70000"},
                 {"server/port", "84x"},      {"database/port", "-1"},
                 {"database/driver", "QOCI"}, {"database/driver", "qsqlite"},
                 {"branch/mode", "filial"}};
    for (const auto &c : cases) {
        // write() adds to an existing file, so without this the bad key of the previous case would
        // still be there and could cause the refusal.
        QFile::remove(m_path);
        write("server/host", "changed");
        write(c.key, c.value);
        settings().reset();
        QString error;
        EXPECT_FALSE(settings().load(m_path, &error)) << c.key << "=" << c.value;
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.key))) << error.toStdString();
        EXPECT_EQ(settings().serverHost(), QStringLiteral("127.0.0.1")) << c.key;
    }
}

// A refused setter returns false and leaves the former value in place.
TEST_F(HostSettingsTest, SettersRefuseWhatLoadRefuses)
{
    EXPECT_FALSE(settings().setServerPort(0));
    EXPECT_FALSE(settings().setDatabaseDriver(QStringLiteral("QOCI")));
    EXPECT_EQ(settings().serverPort(), 8400);
    EXPECT_EQ(settings().databaseDriver(), QStringLiteral("QSQLITE"));
    EXPECT_TRUE(settings().setServerPort(8500));
    EXPECT_EQ(settings().serverPort(), 8500);
}

} // namespace
