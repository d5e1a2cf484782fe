// A planner's month on the real programs: the demo server and the host shell as separate
// processes, the shell's window under a virtual X server driven with real key events by
// scripts/tour.sh. Afterwards the screenshots and the database tell what happened.

#include "AppServerProcess.h"
#include "TestLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QSqlDatabase>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// The build tree the test program sits in.
QString buildDir()
{
    // The test program sits one level below the top of the build tree. The path is cleaned because
    // screenshot paths built from it are later searched for as text in the script's output.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
}

// Starts a demo server for each test and writes the password file and the ini for the shell into
// the server's directory. The server must be up first, as its port, database path and password go
// into those files.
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
        // Narrowed to the owner before the password is written, so that its text is never in a
        // file with wider permissions.
        password.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        password.write(m_server->demoPassword().toUtf8() + '\n');
        // Closing flushes the buffer, so the script finds the whole password when it reads the
        // file.
        password.close();

        m_ini = dir.filePath(QStringLiteral("hostapp.ini"));
        QFile ini(m_ini);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Text));
        // The temporary stream writes its text out when it is destroyed at the end of this
        // statement. The locale matters to the test: the dialog texts expected below are the
        // Portuguese ones.
        QTextStream(&ini) << "[server]\nhost=127.0.0.1\nport=" << m_server->port()
                          << "\n\n[database]\ndriver=QSQLITE\npath=" << m_server->databasePath()
                          << "\n\n[branch]\ncode=0001\nname=FILIAL CENTRO\nmode=central\n\n"
                          << "[login]\noperator=PLAN\ndevices_file="
                          << dir.filePath(QStringLiteral("login-devices.ini"))
                          << "\n\n[ui]\nlocale=pt_BR\n\n[modules]\ndir="
                          << TestLocations::modulesDir()
                          << "\n\n[reports]\ndir=" << TestLocations::reportsDir() << "\n";
    }

    void TearDown() override
    {
        if (m_server) {
            // The server must also end with exit code 0, so a bad shutdown fails the test even
            // when the tour went well.
            EXPECT_EQ(m_server->stop(), 0);
        }
    }

    // Each call opens its own connection and removes it again, so the test holds no connection to
    // the database while the tour's programs write to it. A failure is recorded and the rows read
    // so far, perhaps none, are returned.
    QList<QVariantList> rows(const QString &sql, const QVariantList &params = {})
    {
        QList<QVariantList> result;
        {
            // The inner block destroys the query and the handle before removeDatabase(), which
            // needs the connection to be out of use; the fixed name can then serve the next call.
            QSqlDatabase database =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tour-check"));
            database.setDatabaseName(m_server->databasePath());
            EXPECT_TRUE(database.open());
            QSqlQuery query(database);
            EXPECT_TRUE(query.prepare(sql)) << sql.toStdString();
            for (const QVariant &param : params)
                query.addBindValue(param);
            EXPECT_TRUE(query.exec()) << sql.toStdString();
            while (query.next()) {
                QVariantList row;
                for (int i = 0; i < query.record().count(); ++i)
                    row << query.value(i);
                result << row;
            }
            database.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tour-check"));
        return result;
    }

    static QString text(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, so failure messages can include logs that
        // may not exist.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    std::unique_ptr<AppServerProcess> m_server;
    QString m_passwordFile;
    QString m_ini;
};

// The tour picks central 0100, its branches 0001 to 0004 with all their services and the
// first month; releases; releases the log's menus with SUP's authorization; saves the report;
// tries to block.
TEST_F(TourTest, aPlannersMonthOnTheRealPrograms)
{
    // Cleared first, so that a picture left by an earlier run cannot pass for one of this run.
    const QString shots = buildDir() + QStringLiteral("/e2e-screenshots");
    QDir(shots).removeRecursively();
    const QDate today = QDate::currentDate();
    // DTMES is compared as ISO text of the first of the month: any day in May 2026 gives
    // 2026-05-01.
    const QString month = QDate(today.year(), today.month(), 1).toString(Qt::ISODate);
    const QString branches = QStringLiteral("CDFILIAL IN ('0001', '0002', '0003', '0004')");
    // The outer parentheses let the condition be negated as a whole below; without them NOT would
    // apply to the branches alone.
    const QString chosen = QStringLiteral("(") + branches + QStringLiteral(" AND DTMES = ?)");
    const auto before = rows(QStringLiteral("SELECT * FROM LIBCARDMES ORDER BY 1, 2, 3"));
    const int auditBefore =
        rows(QStringLiteral("SELECT COUNT(*) FROM LOGLIBCARD")).value(0).value(0).toInt();
    // Nothing may be released yet for the chosen branches and month. The comparison of before with
    // after relies on it too: before holds the whole table, after only the rows outside the
    // choice.
    ASSERT_TRUE(
        rows(QStringLiteral("SELECT * FROM LIBCARDMES WHERE ") + chosen, {month}).isEmpty());
    const int menus = rows(QStringLiteral("SELECT COUNT(*) FROM SERVFILI WHERE ") + branches)
                          .value(0)
                          .value(0)
                          .toInt();
    // The demo data has 13 services in the four branches. The same number is then expected of
    // released rows, new audit rows and report lines.
    ASSERT_EQ(menus, 13);

    QProcess tour;
    // The shell is to draw on the virtual X server, so neither a Qt platform set for this test
    // program nor the caller's display is passed on.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    tour.setProcessEnvironment(environment);
    const QString log = QDir(m_server->directory()).filePath(QStringLiteral("tour.log"));
    tour.start(QStringLiteral("bash"),
               {QStringLiteral(E2E_TOUR_SCRIPT), QStringLiteral("--build"), buildDir(),
                QStringLiteral("--config"), m_ini, QStringLiteral("--password-file"),
                m_passwordFile, QStringLiteral("--db"), m_server->databasePath(),
                QStringLiteral("--out"), shots, QStringLiteral("--log"), log});
    // Up to four minutes, as the default of 30 seconds is short for a whole tour. The wait also
    // fails when bash could not be started.
    ASSERT_TRUE(tour.waitForFinished(240000));
    const QString output = QString::fromUtf8(tour.readAllStandardOutput());
    ASSERT_EQ(tour.exitCode(), 0)
        << tour.readAllStandardError().toStdString() << "\n"
        << text(log).toStdString() << "\n"
        << text(QDir(shots).filePath(QStringLiteral("shell.log"))).toStdString();

    for (const char *name : {"branch-search", "month-lookup", "service-search", "release-screen",
                             "help", "log", "log-window", "authorization", "report-preview",
                             "save-dialog", "block-refused", "history", "breakdown"}) {
        SCOPED_TRACE(name);
        const QString file = QDir(shots).filePath(QLatin1String(name) + QStringLiteral(".png"));
        // Each screenshot is named once on the output.
        EXPECT_EQ(output.count(file), 1) << output.toStdString();
        const QImage image(file);
        // Ends the test here, since the pixel checks below need a loaded image.
        ASSERT_FALSE(image.isNull());
        // The windows, not the empty screen around them: no edge is the root's black.
        EXPECT_LE(image.width(), 1024);
        EXPECT_LE(image.height(), 768);
        EXPECT_GE(image.width(), 400);
        EXPECT_GE(image.height(), 200);
        // Tells whether a whole row, or with row false a whole column, is black. The mask drops
        // the alpha byte, and one coloured pixel settles the answer.
        const auto edgeBlack = [&image](bool row, int at) {
            const int length = row ? image.width() : image.height();
            for (int i = 0; i < length; ++i) {
                if ((image.pixel(row ? i : at, row ? at : i) & 0xffffff) != 0)
                    return false;
            }
            return true;
        };
        EXPECT_FALSE(edgeBlack(true, 0));
        EXPECT_FALSE(edgeBlack(true, image.height() - 1)) << "a black band under the windows";
        EXPECT_FALSE(edgeBlack(false, 0));
        EXPECT_FALSE(edgeBlack(false, image.width() - 1));
        // Not a blank screen: the shell's windows are on it.
        QSet<QRgb> colours;
        // Samples every 16th pixel both ways; the smallest picture allowed, 400 by 200, still
        // gives 25 times 13, or 325 samples.
        for (int y = 0; y < image.height(); y += 16)
            for (int x = 0; x < image.width(); x += 16)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 3);
    }

    // What the shell said, in order, from its dialog trace.
    const QString shell = text(QDir(shots).filePath(QStringLiteral("shell.log")));
    // Each search starts where the previous text was found, so the texts must come in this order,
    // with anything in between. The first save title ends in a bar, which keeps it from matching
    // the "como texto" one.
    qsizetype at = 0;
    for (const char *said :
         {"Preview | Log de cardápios não liberados",
          "Existem cardápios fora da meta ou com restrição contratual. Deseja liberá-los?",
          "Authorization | Autorização", "Liberação realizada com sucesso.",
          "Preview | Liberação de cardápio", "FileSave | Salvar relatório como |",
          "FileSave | Salvar relatório como texto",
          "Information | Informação | Operador não tem permissão para cancelar liberação do "
          "cardápio para produção."}) {
        SCOPED_TRACE(said);
        const qsizetype found = shell.indexOf(QString::fromUtf8(said), at);
        ASSERT_GE(found, 0) << shell.toStdString();
        at = found;
    }
    EXPECT_FALSE(shell.contains(QStringLiteral("Bloqueio realizado")));
    // The supervisor's history of the month: after his login no dialog at all (neither a refusal
    // nor "no changes") until its rows came, its list is on the screenshot.
    const qsizetype supervisor = shell.indexOf(QStringLiteral("dialog: Login | Login | SUP"), at);
    ASSERT_GE(supervisor, 0) << shell.toStdString();
    const qsizetype history = shell.indexOf(QStringLiteral("getHistLiberacao"), supervisor);
    ASSERT_GT(history, supervisor) << shell.toStdString();
    // The stretch starts with the login line itself, so a count of 1 means that login and nothing
    // more.
    EXPECT_EQ(shell.mid(supervisor, history - supervisor).count(QStringLiteral("dialog:")), 1)
        << shell.toStdString();
    // Then, logged in again, his breakdown of a menu of the report: its preview and the list of
    // its menus, and no other dialog (no refusal, no "no menu chosen") before the server's
    // breakdown came.
    const qsizetype breakdown = shell.indexOf(QStringLiteral("getDetalheCusto"), history);
    ASSERT_GT(breakdown, history) << shell.toStdString();
    const QString asked = shell.mid(history, breakdown - history);
    // Three dialogs in all, and each of the three below must be among them, which leaves no room
    // for another.
    EXPECT_EQ(asked.count(QStringLiteral("dialog:")), 3) << asked.toStdString();
    for (const char *dialog :
         {"dialog: Login | Login | SUP", "dialog: Preview | Liberação de cardápio",
          "dialog: Lookup | Detalhar custo"})
        EXPECT_TRUE(asked.contains(QString::fromUtf8(dialog))) << dialog;

    // Every chosen menu released this month, with today's cost reference, by PLAN.
    const auto released = rows(QStringLiteral("SELECT L.CDFILIAL, L.CDSERVFILI, L.IDCARDLIBAGRE, "
                                              "L.DTMES, L.DTREFECUSTMES, L.CDOPERADOR, "
                                              "L.VRCUSTOLIB FROM LIBCARDMES L WHERE ")
                                   + chosen + QStringLiteral(" ORDER BY 1, 2"),
                               {month});
    // Fatal, because the audit loop below reads these rows by index. Both queries sort by branch
    // and service, so the same index means the same menu.
    ASSERT_EQ(released.size(), menus);
    for (const QVariantList &row : released) {
        SCOPED_TRACE((row[0].toString() + QLatin1Char('/') + row[1].toString()).toStdString());
        EXPECT_EQ(row[2].toString(), QStringLiteral("S"));
        EXPECT_EQ(row[3].toString(), month);
        EXPECT_EQ(row[4].toString(), today.toString(Qt::ISODate));
        EXPECT_EQ(row[5].toString(), QStringLiteral("PLAN"));
        EXPECT_GT(row[6].toDouble(), 0.0);
    }
    // Nothing else changed.
    const auto after = rows(QStringLiteral("SELECT * FROM LIBCARDMES WHERE NOT ") + chosen
                                + QStringLiteral(" ORDER BY 1, 2, 3"),
                            {month});
    // Released rows of other months or branches must be identical, column by column, to those read
    // before the tour.
    EXPECT_EQ(after, before);

    // One audit row per change, naming the supervisor for the menus outside their target or
    // restricted, and no block.
    const auto audit = rows(
        QStringLiteral("SELECT CDFILIAL, CDSERVFILI, IDACAO, CDOPERADOR, IDFORAMETA, CDSUPERVISOR, "
                       "VRCUSTOLIB FROM LOGLIBCARD WHERE NRLOG > (SELECT MAX(NRLOG) - ? FROM "
                       "LOGLIBCARD) ORDER BY CDFILIAL, CDSERVFILI"),
        {menus});
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM LOGLIBCARD")).value(0).value(0).toInt(),
              auditBefore + menus);
    ASSERT_EQ(audit.size(), menus);
    // Branch and service of the four menus that needed the supervisor; the other nine must be
    // logged without one.
    const QStringList authorized = {QStringLiteral("0001/00003"), QStringLiteral("0002/00002"),
                                    QStringLiteral("0003/00002"), QStringLiteral("0004/00003")};
    for (int i = 0; i < menus; ++i) {
        const QVariantList &row = audit[i];
        const QString menu = row[0].toString() + QLatin1Char('/') + row[1].toString();
        SCOPED_TRACE(menu.toStdString());
        EXPECT_EQ(menu, released[i][0].toString() + QLatin1Char('/') + released[i][1].toString());
        EXPECT_EQ(row[2].toString(), QStringLiteral("L"));
        EXPECT_EQ(row[3].toString(), QStringLiteral("PLAN"));
        const bool needed = authorized.contains(menu);
        EXPECT_EQ(row[4].toString(), needed ? QStringLiteral("S") : QStringLiteral("N"));
        // A null supervisor reads as an empty string, so null and empty both pass for the menus
        // that needed none.
        EXPECT_EQ(row[5].toString(), needed ? QStringLiteral("SUP") : QString());
        // The log must carry the same cost as the release row, apart from rounding in the last
        // digits.
        EXPECT_DOUBLE_EQ(row[6].toDouble(), released[i][6].toDouble());
    }

    // The report as PDF and as text: the chosen branches, released, for PLAN.
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QDir(shots).filePath(QStringLiteral("report.pdf")), QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    ASSERT_EQ(pdftotext.exitCode(), 0);
    const QString pdf = QString::fromUtf8(pdftotext.readAllStandardOutput());
    const QString plain = text(QDir(shots).filePath(QStringLiteral("report.txt")));
    for (const QString &report : {pdf, plain}) {
        for (const char *expected :
             {"Liberação de cardápio", "Central: 0100 - CENTRAL NORTE",
              "Filial: 0001 - FILIAL CENTRO", "Filial: 0002 - FILIAL PORTO",
              "Filial: 0003 - FILIAL HOSPITAL", "Filial: 0004 - FILIAL INDUSTRIA", "CAFÉ DA MANHÃ",
              "Operador: PLAN"}) {
            EXPECT_TRUE(report.contains(QString::fromUtf8(expected))) << expected << " in\n"
                                                                      << report.toStdString();
        }
        // A branch outside the four chosen must not appear in either form of the report.
        EXPECT_FALSE(report.contains(QStringLiteral("FILIAL UNIVERSIDADE")));
    }
    // In the text, every menu's line ends with its released mark.
    EXPECT_EQ(plain.count(QRegularExpression(QStringLiteral("\\d\\d/\\d{4} +0000\\d .* S\\n"))),
              menus)
        << plain.toStdString();
}

} // namespace
