#include "RealServerTest.h"

#include "context/LoginContext.h"
#include "dialogs/ModalResult.h"
#include "errors/HostError.h"
#include "net/CheckResultServ.h"
#include "net/ServerLogin.h"
#include "net/TNetConnection.h"
#include "remote/Autoriza.h"
#include "remote/TipoCusto.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

class ServerServicesTest : public RealServerTest
{
};

struct LoginCase
{
    const char *name;
    QString operatorCode;
    bool rightPassword;
    bool accepted;
};

TEST_F(ServerServicesTest, ServerLoginGivesATokenOrTheServersRefusal)
{
    const std::vector<LoginCase> cases = {
        {"right password", QStringLiteral("ADMIN"), true, true},
        {"wrong password", QStringLiteral("ADMIN"), false, false},
        {"unknown operator", QStringLiteral("NINGUEM"), true, false},
    };
    for (const LoginCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString password =
            c.rightPassword ? server().demoPassword() : server().demoPassword() + QLatin1Char('x');
        try {
            const QString token =
                serverLogin(server().host(), server().port(), c.operatorCode, password);
            EXPECT_TRUE(c.accepted);
            EXPECT_GE(token.size(), 32);
        } catch (const EHostError &error) {
            EXPECT_FALSE(c.accepted) << error.message().toStdString();
            EXPECT_EQ(error.message(), QStringLiteral("Operador ou senha inválidos."));
        }
    }
}

TEST_F(ServerServicesTest, ACallAfterLogoutIsRefusedClearly)
{
    TNetConnection connection;
    aim(connection, QStringLiteral("VLR18000.rdmCustProd"));
    EXPECT_NO_THROW(CheckResultServ(connection.call(QStringLiteral("getTiposCusto"), {}), false));

    serverLogout(server().host(), server().port(), loginContext().sessionToken);
    try {
        connection.call(QStringLiteral("getTiposCusto"), {});
        ADD_FAILURE() << "a call without a session went through";
    } catch (const EHostError &error) {
        // The server's own explanation reaches the caller.
        EXPECT_TRUE(error.message().contains(QStringLiteral("login")))
            << error.message().toStdString();
        EXPECT_FALSE(error.alreadyShown());
    }
}

TEST_F(ServerServicesTest, ListaTipoCustoGivesTheNamesInOrderAndNumeroTipoCustoTheirNumbers)
{
    // What the cost service reads, straight from its database.
    QStringList names;
    QList<int> numbers;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("costs"));
        db.setDatabaseName(server().databasePath());
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(
            QStringLiteral("SELECT NRTIPOCUSTO, NMTIPOCUSTO FROM TIPOCUSTO ORDER BY NRTIPOCUSTO")));
        while (query.next()) {
            numbers.append(query.value(0).toInt());
            names.append(query.value(1).toString());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("costs"));
    ASSERT_GE(names.size(), 2);

    TNetConnection netCustProd;
    aim(netCustProd, QStringLiteral("VLR18000.rdmCustProd"));
    netCustProd.Open();
    TNetConnection *conn = &netCustProd;
    EXPECT_EQ(ListaTipoCusto(conn), names);
    for (int position = 0; position < numbers.size(); ++position)
        EXPECT_EQ(NumeroTipoCusto(position), numbers[position]) << position;
    for (const int outside : {-1, int(numbers.size())}) {
        try {
            NumeroTipoCusto(outside);
            ADD_FAILURE() << "position " << outside << " accepted";
        } catch (const EHostError &error) {
            EXPECT_TRUE(error.message().contains(QString::number(outside)));
        }
    }
}

TEST_F(ServerServicesTest, ListaTipoCustoOnAnotherObjectFailsAndKeepsTheLastList)
{
    TNetConnection netCustProd;
    aim(netCustProd, QStringLiteral("VLR18000.rdmCustProd"));
    TNetConnection *conn = &netCustProd;
    ListaTipoCusto(conn);
    const int first = NumeroTipoCusto(0);

    TNetConnection wrong;
    aim(wrong, QStringLiteral("CDP31400.rdmLibCardProd"));
    conn = &wrong;
    EXPECT_THROW(ListaTipoCusto(conn), EHostError);
    EXPECT_EQ(NumeroTipoCusto(0), first);
}

struct AuthorizationCase
{
    const char *name;
    int answer; // mrOk or mrCancel
    QString supervisor;
    bool rightPassword;
    bool granted;
};

TEST_F(ServerServicesTest, AutorizaAsksTheSupervisorAndReportsTheServersDecision)
{
    const std::vector<AuthorizationCase> cases = {
        {"supervisor, right password", mrOk, QStringLiteral("SUP"), true, true},
        {"supervisor, wrong password", mrOk, QStringLiteral("SUP"), false, false},
        {"operator who may not authorize", mrOk, QStringLiteral("PLAN"), true, false},
        {"cancelled", mrCancel, QStringLiteral("SUP"), true, false},
    };
    TNetConnection netLibCardProd;
    aim(netLibCardProd, QStringLiteral("CDP31400.rdmLibCardProd"));
    netLibCardProd.Open();
    for (const AuthorizationCase &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().clear();
        DialogAnswer answer;
        answer.result = c.answer;
        answer.text = c.supervisor;
        answer.secondText = c.rightPassword ? server().demoPassword() : QStringLiteral("errada");
        dialogs().expect(DialogKind::Authorization, answer);
        const bool refusalShown = c.answer == mrOk && !c.granted;
        if (refusalShown)
            dialogs().answerOk();

        EXPECT_EQ(Autoriza(&netLibCardProd, 9, QStringLiteral("LIBERACAO_CARDAPIO"), QString()),
                  c.granted);

        const QList<ShownDialog> &shown = dialogs().shown();
        ASSERT_EQ(shown.size(), refusalShown ? 2 : 1);
        EXPECT_EQ(shown[0].title, QStringLiteral("Autorização"));
        EXPECT_TRUE(shown[0].text.contains(QStringLiteral("LIBERACAO_CARDAPIO")));
        if (refusalShown) {
            EXPECT_EQ(shown[1].kind, DialogKind::Error);
            EXPECT_FALSE(shown[1].text.isEmpty());
            EXPECT_FALSE(shown[1].text.contains(server().demoPassword()));
        }
    }
}

} // namespace
