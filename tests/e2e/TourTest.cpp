// A planner's month on the real programs: the demo server and the host shell as separate
// processes, the shell's window under a virtual X server driven with real key events by
// scripts/tour.sh. Afterwards the screenshots and the database tell what happened.

#include "AppServerProcess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

QString env(const char *name)
{
    return QProcessEnvironment::systemEnvironment().value(QLatin1String(name));
}

class TourTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppServerProcess::Options options;
        options.demoReleases = true;
        m_server = std::make_unique<AppServerProcess>(options);
        ASSERT_TRUE(m_server->isRunning()) << m_server->errorString().toStdString();
        const QDir dir(m_server->directory());
        m_passwordFile = dir.filePath(QStringLiteral("password.txt"));
        QFile password(m_passwordFile);
        ASSERT_TRUE(password.open(QIODevice::WriteOnly));
        password.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        password.write(m_server->demoPassword().toUtf8() + '\n');
        password.close();

        m_ini = dir.filePath(QStringLiteral("hostapp.ini"));
        QFile ini(m_ini);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream(&ini) << "[server]\nhost=127.0.0.1\nport=" << m_server->port()
                          << "\n\n[database]\ndriver=QSQLITE\npath=" << m_server->databasePath()
                          << "\n\n[branch]\ncode=0001\nname=FILIAL CENTRO\nmode=central\n\n"
                          << "[login]\noperator=PLAN\n\n[ui]\nlocale=pt_BR\n\n[modules]\ndir="
                          << env("MODULES_DIR") << "\n\n[reports]\ndir=" << env("REPORTS_DIR")
                          << "\n";
    }

    void TearDown() override
    {
        if (m_server) {
            EXPECT_EQ(m_server->stop(), 0);
        }
    }

    QString releaseState()
    {
        QString state;
        {
            QSqlDatabase database =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tour-check"));
            database.setDatabaseName(m_server->databasePath());
            EXPECT_TRUE(database.open());
            QSqlQuery query(database);
            EXPECT_TRUE(query.exec(QStringLiteral(
                "SELECT CDFILIAL, CDSERVFILI, DTMES, IDCARDLIBAGRE, VRCUSTOLIB, DTREFECUSTMES "
                "FROM LIBCARDMES ORDER BY CDFILIAL, CDSERVFILI, DTMES")));
            while (query.next()) {
                for (int i = 0; i < 6; ++i)
                    state += query.value(i).toString() + QLatin1Char('|');
                state += QLatin1Char('\n');
            }
            QSqlQuery audit(database);
            EXPECT_TRUE(audit.exec(QStringLiteral("SELECT COUNT(*) FROM LOGLIBCARD")));
            if (audit.next())
                state += QStringLiteral("audit ") + audit.value(0).toString();
            database.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tour-check"));
        return state;
    }

    std::unique_ptr<AppServerProcess> m_server;
    QString m_passwordFile;
    QString m_ini;
};

TEST_F(TourTest, aPlannersMonthOnTheRealPrograms)
{
    const QString shots = env("E2E_SHOTS_DIR");
    ASSERT_FALSE(shots.isEmpty());
    QDir(shots).removeRecursively();
    const QString before = releaseState();

    QProcess tour;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    tour.setProcessEnvironment(environment);
    tour.start(QStringLiteral("bash"),
               {env("E2E_TOUR"), QStringLiteral("--build"), env("E2E_BUILD_DIR"),
                QStringLiteral("--config"), m_ini, QStringLiteral("--password-file"),
                m_passwordFile, QStringLiteral("--db"), m_server->databasePath(),
                QStringLiteral("--out"), shots, QStringLiteral("--log"),
                QDir(m_server->directory()).filePath(QStringLiteral("tour.log"))});
    ASSERT_TRUE(tour.waitForFinished(240000));
    const QString output = QString::fromUtf8(tour.readAllStandardOutput());
    QFile log(QDir(m_server->directory()).filePath(QStringLiteral("tour.log")));
    log.open(QIODevice::ReadOnly);
    ASSERT_EQ(tour.exitCode(), 0) << tour.readAllStandardError().toStdString() << "\n"
                                  << log.readAll().toStdString();

    for (const char *name : {"branch-search", "month-lookup", "service-search", "release-screen"}) {
        SCOPED_TRACE(name);
        const QString file = QDir(shots).filePath(QLatin1String(name) + QStringLiteral(".png"));
        // Each screenshot is named once on the output.
        EXPECT_EQ(output.count(file), 1) << output.toStdString();
        const QImage image(file);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(1024, 768));
        // Not a blank screen: the shell's window is on it.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 16)
            for (int x = 0; x < image.width(); x += 16)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 3);
    }
    // Choosing changes nothing.
    EXPECT_EQ(releaseState(), before);
}

} // namespace
