#pragma once

#include "AppServerProcess.h"
#include "GuiTestFixture.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

class TfrmLiberaCardProd;

// Tests of the release screen. One application server with the demo database serves the whole
// program; its database file is the screen's local database too. Each test starts logged in as
// ADMIN at the central, with no screen open.
class ReleaseScreenTest : public GuiTestFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    static AppServerProcess &server();

    // Logs the operator in and sets the login context: at the central, or at a branch.
    void logIn(const QString &operatorCode);
    void logInAtBranch(const QString &operatorCode, const QString &branchCode,
                       const QString &branchName);

    // Opens the screen the way the module's entry does and lets its first activation run;
    // nullptr when it refused itself.
    TfrmLiberaCardProd *openScreen();
    // The same, with the focus then parked on the cost type, so that tests may write the central
    // code without a later focus move checking it as the user's exit would.
    TfrmLiberaCardProd *openScreenAwayFromCentral();

    // The focused control's name; the month edit answers for its inner line edit.
    static QString focusName(TfrmLiberaCardProd &screen);

    // Statements on the demo database, on a connection of the test's own.
    static void execSql(const QString &sql, const QVariantList &params = {});
    static QList<QStringList> selectRows(const QString &sql, const QVariantList &params = {});
    static QStringList selectColumn(const QString &sql, const QVariantList &params = {});
};

// Changes the demo database for one test and undoes the change when it goes out of scope.
class DatabaseChange
{
public:
    DatabaseChange(const QStringList &apply, const QStringList &undo);
    ~DatabaseChange();
    DatabaseChange(const DatabaseChange &) = delete;
    DatabaseChange &operator=(const DatabaseChange &) = delete;

private:
    QStringList m_undo;
};

// Rows the demo data lacks, added once for the whole program.
namespace ExtraData {
// A central without branches.
inline const QString emptyCentral = QStringLiteral("0300");
// A central whose only branch has neither services nor menus.
inline const QString barrenCentral = QStringLiteral("0400");
inline const QString barrenBranch = QStringLiteral("0009");
// A branch whose central code names no branch row.
inline const QString orphanBranch = QStringLiteral("0010");
// A menu of branch 0002 in a month no other branch has.
inline const QString lonelyMenuBranch = QStringLiteral("0002");
inline const QString lonelyMenuDay = QStringLiteral("2000-01-15");
} // namespace ExtraData
