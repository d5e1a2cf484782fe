/*
 * Runs the tests of the release screen against one application server whose demo database lives
 * for the whole program. A global environment starts the server and adds the ExtraData rows before
 * the first test; the SetUp of each test then points the database layer at that server and logs in
 * afresh, and its TearDown drops the global state left by the screen. The SQL helpers go through
 * one function, so tests read and change the same data as the screen. A change made by a test
 * stays for the next one unless DatabaseChange undoes it.
 */
#include "ReleaseScreenFixture.h"

#include "DemoLogin.h"

#include "release_screen/Cli_cdp31400.h"

#include "components/TDateEditPlus.h"

#include "context/HostSettings.h"
#include "context/LoginContext.h"
#include "data/dtmDBGeral.h"

#include <QApplication>
#include <QComboBox>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace {

std::unique_ptr<AppServerProcess> demoServer;

QSqlQuery run(const QString &sql, const QVariantList &params)
{
    return runOnDemoDatabase(*demoServer, sql, params);
}

class DemoServerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        demoServer = std::make_unique<AppServerProcess>();
        // A server that did not start is kept rather than reset, so that the SetUp of each test
        // can fail with its error text. The inserts are skipped, having no database to go to.
        if (!demoServer->isRunning())
            return;
        using namespace ExtraData;
        const QString branch = QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL, "
                                              "IDFILCENTPME, CDFILCENTPME) VALUES (?, ?, ?, ?)");
        run(branch,
            {emptyCentral, QStringLiteral("CENTRAL VAZIA"), QStringLiteral("S"), QVariant()});
        run(branch,
            {barrenCentral, QStringLiteral("CENTRAL OESTE"), QStringLiteral("S"), QVariant()});
        run(branch,
            {barrenBranch, QStringLiteral("FILIAL OESTE"), QStringLiteral("N"), barrenCentral});
        run(branch,
            {orphanBranch, QStringLiteral("FILIAL ORFA"), QStringLiteral("N"),
             QStringLiteral("0999")});
        for (const QString &code : {emptyCentral, barrenCentral, barrenBranch, orphanBranch})
            run(QStringLiteral("INSERT INTO OPERFILIAL (CDOPERADOR, CDFILIAL) VALUES ('ADMIN', ?)"),
                {code});
        run(QStringLiteral("INSERT INTO CARDAPIO (CDFILIAL, CDSERVFILI, DTCARDAPIO) VALUES (?, "
                           "'00001', ?)"),
            {lonelyMenuBranch, lonelyMenuDay});
    }

    void TearDown() override
    {
        // The users of the database let go of it first; the server that owns it is destroyed last.
        closeDemoDatabase();
        dtmDBGeral::reset();
        demoServer.reset();
    }
};

// The variable exists for its initialiser, which registers the environment before main starts the
// tests. GoogleTest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new DemoServerEnvironment);

} // namespace

void ReleaseScreenTest::SetUp()
{
    GuiTestFixture::SetUp();
    // A fatal failure here keeps the test body from running, so the bodies may use the server
    // without checking it again.
    ASSERT_TRUE(demoServer && demoServer->isRunning())
        << (demoServer ? demoServer->errorString().toStdString() : std::string("no server"));
    useDemoDatabase(*demoServer);
    logIn(QStringLiteral("ADMIN"));
}

void ReleaseScreenTest::TearDown()
{
    GuiTestFixture::TearDown();
    // The data module and the flag outlive the fixture object, so they are put back by hand;
    // otherwise the next test would start with what this one left.
    dtmDBGeral::reset();
    boCriado = false;
}

AppServerProcess &ReleaseScreenTest::server()
{
    return *demoServer;
}

void ReleaseScreenTest::logIn(const QString &operatorCode)
{
    DemoLogin login;
    login.operatorCode = operatorCode;
    logInToDemo(*demoServer, login);
}

void ReleaseScreenTest::logInAtBranch(const QString &operatorCode, const QString &branchCode,
                                      const QString &branchName)
{
    logInToDemo(*demoServer, DemoLogin {operatorCode, branchCode, branchName, true});
}

TfrmLiberaCardProd *ReleaseScreenTest::openScreen()
{
    mdiArea();
    CriaLibCardAgreg();
    processEvents();
    return frmLiberaCardProd.data();
}

TfrmLiberaCardProd *ReleaseScreenTest::openScreenAwayFromCentral()
{
    TfrmLiberaCardProd *screen = openScreen();
    // A screen that refused itself is handed on as nullptr, so callers must check the result
    // before using it.
    if (screen)
        screen->cbbTipoCusto->setFocus();
    return screen;
}

QString ReleaseScreenTest::focusName(TfrmLiberaCardProd &screen)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && screen.depMesCard->isAncestorOf(focus))
        return screen.depMesCard->objectName();
    return focus ? focus->objectName() : QString();
}

void ReleaseScreenTest::execSql(const QString &sql, const QVariantList &params)
{
    run(sql, params);
}

QList<QStringList> ReleaseScreenTest::selectRows(const QString &sql, const QVariantList &params)
{
    QSqlQuery query = run(sql, params);
    QList<QStringList> rows;
    // Values are turned into text, so a NULL reads like an empty string. A query without rows
    // gives an empty list.
    while (query.next()) {
        QStringList row;
        for (int column = 0; column < query.record().count(); ++column)
            row << query.value(column).toString();
        rows << row;
    }
    return rows;
}

QStringList ReleaseScreenTest::selectColumn(const QString &sql, const QVariantList &params)
{
    QStringList values;
    for (const QStringList &row : selectRows(sql, params))
        values << row.value(0);
    return values;
}

// The statements run at once, in list order. The undo list also runs in the order given, not
// reversed, so the caller must write it in the order the undoing needs.
DatabaseChange::DatabaseChange(const QStringList &apply, const QStringList &undo)
    : m_undo(undo)
{
    for (const QString &sql : apply)
        run(sql, {});
}

DatabaseChange::~DatabaseChange()
{
    for (const QString &sql : m_undo)
        run(sql, {});
}
