/*
 * Exercises login, cost types and supervisor authorization against the real server, then checks
 * the authorization text on its own without one. The server tests inherit a running server and an
 * ADMIN session from RealServerTest, and point their connections at a named server object through
 * aim. Expected values come from the server's own database or from case tables, and the
 * authorization dialog is answered from a queue that each case fills beforehand.
 */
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
        // Adding a character to the real password makes one that is wrong whatever the demo
        // password is.
        const QString password =
            c.rightPassword ? server().demoPassword() : server().demoPassword() + QLatin1Char('x');
        try {
            const QString token =
                serverLogin(server().host(), server().port(), c.operatorCode, password);
            // Reaching this line means that no refusal was raised, so a case that should be
            // refused fails here.
            EXPECT_TRUE(c.accepted);
            EXPECT_GE(token.size(), 32);
        } catch (const EHostError &error) {
            EXPECT_FALSE(c.accepted) << error.message().toStdString();
            // A wrong password and an unknown operator must give the same text, so the refusal
            // does not tell which of the two was wrong.
            EXPECT_EQ(error.message(), QStringLiteral("Operador ou senha inválidos."));
        }
    }
}

TEST_F(ServerServicesTest, ACallAfterLogoutIsRefusedClearly)
{
    TNetConnection connection;
    aim(connection, QStringLiteral("VLR18000.rdmCustProd"));
    // Shows that the session works first, so that the refusal below can be put down to the logout.
    EXPECT_NO_THROW(CheckResultServ(connection.call(QStringLiteral("getTiposCusto"), {}), false));

    // Ends the session on the server only; the connection is not closed and the login context
    // still holds the old token, which the next call then presents.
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
        // The inner block destroys db and query before removeDatabase runs, since Qt requires that
        // nothing uses a connection when it is removed.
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
    // With fewer than two rows, a wrong order could not show.
    ASSERT_GE(names.size(), 2);

    TNetConnection netCustProd;
    aim(netCustProd, QStringLiteral("VLR18000.rdmCustProd"));
    netCustProd.Open();
    TNetConnection *conn = &netCustProd;
    // This call must come before the NumeroTipoCusto checks: that function takes only a position
    // and answers from the list fetched last.
    EXPECT_EQ(ListaTipoCusto(conn), names);
    for (int position = 0; position < numbers.size(); ++position)
        EXPECT_EQ(NumeroTipoCusto(position), numbers[position]) << position;
    // The nearest positions outside the list: with 3 cost types, valid positions are 0 to 2, and
    // -1 and 3 must be refused with the position named in the message.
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
    // Fills the remembered list, so there is something to keep when the second fetch fails.
    ListaTipoCusto(conn);
    const int first = NumeroTipoCusto(0);

    TNetConnection wrong;
    aim(wrong, QStringLiteral("CDP31400.rdmLibCardProd"));
    conn = &wrong;
    // This object exists for authorizations, not cost types, so the fetch must raise instead of
    // giving an empty list.
    EXPECT_THROW(ListaTipoCusto(conn), EHostError);
    EXPECT_EQ(NumeroTipoCusto(0), first);
}

struct AuthorizationCase
{
    const char *name;
    // The tries typed into the one dialog: supervisor and whether the password is right; the
    // last may cancel.
    QList<std::pair<QString, bool>> tries;
    // Turns the last entry of tries into a cancel; its supervisor and password are still filled in
    // but do not count as a try.
    bool cancelLast;
    bool granted;
    // Refused tries that the dialog must have recorded; a cancel is not one of them.
    int refusals;
};

// The dialog names the code in the host's words; a refused try says why in the same dialog and
// lets the supervisor try again; cancelling says that nothing was released.
TEST_F(ServerServicesTest, AutorizaAsksTheSupervisorAndReportsTheServersDecision)
{
    const QString sup = QStringLiteral("SUP");
    const std::vector<AuthorizationCase> cases = {
        {"supervisor, right password", {{sup, true}}, false, true, 0},
        {"wrong password, then the right one", {{sup, false}, {sup, true}}, false, true, 1},
        {"operator who may not authorize, then the supervisor",
         {{QStringLiteral("PLAN"), true}, {sup, true}},
         false,
         true,
         1},
        {"wrong password, then cancelled", {{sup, false}, {sup, true}}, true, false, 1},
        {"cancelled", {{sup, true}}, true, false, 0},
    };
    TNetConnection netLibCardProd;
    aim(netLibCardProd, QStringLiteral("CDP31400.rdmLibCardProd"));
    netLibCardProd.Open();
    for (const AuthorizationCase &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().clear();
        for (qsizetype i = 0; i < c.tries.size(); ++i) {
            DialogAnswer answer;
            // For "wrong password, then cancelled", entry 0 gives mrOk with a wrong password and
            // entry 1, the last, gives mrCancel. That leaves one refusal and nothing granted.
            answer.result = c.cancelLast && i + 1 == c.tries.size() ? mrCancel : mrOk;
            answer.text = c.tries.at(i).first;
            answer.secondText =
                c.tries.at(i).second ? server().demoPassword() : QStringLiteral("errada");
            // Answers are queued before Autoriza runs, because it returns only after the dialogs
            // have been answered.
            dialogs().expect(DialogKind::Authorization, answer);
        }
        if (!c.granted)
            dialogs().answerOk();

        EXPECT_EQ(Autoriza(&netLibCardProd, 9, QStringLiteral("LIBERACAO_CARDAPIO"), QString()),
                  c.granted);

        const QList<ShownDialog> &shown = dialogs().shown();
        // Retries stay in the one authorization dialog, so two tries still count as one shown
        // dialog; only a cancel adds the information message.
        ASSERT_EQ(shown.size(), c.granted ? 1 : 2);
        EXPECT_EQ(shown[0].title, QStringLiteral("Autorização"));
        EXPECT_EQ(shown[0].text,
                  QStringLiteral("Autorização do supervisor para a liberação de cardápios fora da "
                                 "meta ou com restrição contratual."));
        const QStringList refusals =
            shown[0].extra.value(QStringLiteral("refusals")).toStringList();
        EXPECT_EQ(refusals.size(), c.refusals);
        for (const QString &refusal : refusals) {
            EXPECT_FALSE(refusal.isEmpty());
            // The refusal text is shown on screen, so it must not carry the password that was
            // typed.
            EXPECT_FALSE(refusal.contains(server().demoPassword()));
        }
        if (!c.granted) {
            EXPECT_EQ(shown[1].kind, DialogKind::Information);
            EXPECT_EQ(shown[1].text,
                      QStringLiteral("Autorização cancelada: nenhum cardápio foi liberado."));
        }
        // An answer left over would mean that the dialog ended before using all the tries.
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
    }
}

// The month and the number of menus, where the caller gives them, say what is authorized.
TEST(AuthorizationText, SaysWhatForWhereTheCallerKnowsIt)
{
    const QString head = QStringLiteral("Autorização do supervisor para a liberação de cardápios "
                                        "fora da meta ou com restrição contratual.");
    struct Case
    {
        QString code;
        AuthorizationSubject subject;
        QString text;
    };
    // Each part appears only when known: an empty month or a count of -1 is left out, and without
    // both there is no second line. A count of 1 takes the singular, and an unknown code stands in
    // the sentence as it is.
    const Case cases[] = {
        {QStringLiteral("LIBERACAO_CARDAPIO"), {}, head},
        {QStringLiteral("LIBERACAO_CARDAPIO"),
         {QStringLiteral("05/2024"), 3},
         head + QStringLiteral("\nMês 05/2024, 3 cardápios.")},
        {QStringLiteral("LIBERACAO_CARDAPIO"),
         {QStringLiteral("05/2024"), 1},
         head + QStringLiteral("\nMês 05/2024, 1 cardápio.")},
        {QStringLiteral("LIBERACAO_CARDAPIO"),
         {QString(), 2},
         head + QStringLiteral("\n2 cardápios.")},
        {QStringLiteral("LIBERACAO_CARDAPIO"),
         {QStringLiteral("05/2024"), -1},
         head + QStringLiteral("\nMês 05/2024.")},
        {QStringLiteral("OUTRA"), {}, QStringLiteral("Autorização do supervisor para a OUTRA.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(authorizationText(c.code, c.subject), c.text);
}

} // namespace
