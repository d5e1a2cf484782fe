/*
 * Checks how the typed service functions turn their arguments into a remote call, using a fake
 * HTTP server in place of the real one. A table gives each call, the JSON arguments that must
 * arrive and the variables the call may change; a single loop runs the rows and compares the
 * recorded request and the caller's variables with them. The fake sends text arguments back with a
 * "+" added, so a variable that is written back can be told from one that is left alone.
 */
#include "FakeHttpServer.h"

#include "protocol/ReleaseServiceCalls.h"
#include "protocol/ServerObjectNames.h"

#include "GuiTestFixture.h"

#include "net/TNetConnection.h"

#include "core/OleDate.h"
#include "core/VariantJson.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The caller's variables a call may write back.
struct Variables
{
    // Quotes and a comma inside the value show that the text reaches the server as one unaltered
    // argument.
    QString filiais = QStringLiteral("'0001','0002'");
    QString servicos = QStringLiteral("T");
    QString flag = QStringLiteral("S");
};

// One row of the table. The names in writtenBack must match those given to expectWritten in the
// loop, because a variable not found there is expected to stay unchanged.
struct CallCase
{
    const char *method;
    std::function<Variant(TNetConnection &, Variables &)> invoke;
    nlohmann::json args; // as they must reach the server
    QStringList writtenBack; // the variables passed by reference
};

const QDate firstDay(2026, 3, 1);
const QDate lastDay(2026, 3, 31);

// A date travels as an object holding its OLE day number, which counts from 30 December 1899; 1
// March 2026 is day 46082.
nlohmann::json date(QDate day)
{
    return {{"date", toOleDate(day)}};
}

// An integer is wrapped with its type, so 2 is expected as {"int": 2} and a bare JSON number would
// not match.
nlohmann::json integer(int value)
{
    return {{"int", value}};
}

DataPacket clearedPacket()
{
    DataPacket packet;
    packet.addField(QStringLiteral("CDFILIAL"), FieldType::Text, 4);
    packet.addField(QStringLiteral("CDSERVFILI"), FieldType::Text, 5);
    packet.addField(QStringLiteral("VRCUSTOLIB"), FieldType::Float);
    packet.appendRow({QStringLiteral("0001"), QStringLiteral("01"), 12.5});
    return packet;
}

class ReleaseServiceCallsTest : public GuiTestFixture
{
protected:
    void SetUp() override
    {
        GuiTestFixture::SetUp();
        // The fake answers every text argument with a mark, so writes-back show.
        server.setHandler("/call", [](const FakeHttpServer::Request &request) {
            nlohmann::json args = request.body["args"];
            // Works on a copy of the arguments, so the recorded request stays unmarked. Wrapped
            // dates and integers are JSON objects and go back as they came, as does null.
            for (auto &arg : args) {
                if (arg.is_string())
                    arg = arg.get<std::string>() + "+";
            }
            return FakeHttpServer::callAnswer(nullptr, args);
        });
        connection.setServerName(LibCardProdServerName);
        connection.setHost(QStringLiteral("127.0.0.1"));
        connection.setPort(server.port());
        connection.Open();
    }

    // Declared before the connection and therefore destroyed after it, so the connection does not
    // outlive the server it talks to.
    FakeHttpServer server;
    TNetConnection connection;
};

TEST_F(ReleaseServiceCallsTest, EachMethodSendsItsArgumentsInOrderAndWritesBackItsReferences)
{
    const Variant cleared = Variant::fromPacket(clearedPacket());
    // Derived from the same variant the rows send, so the comparison tests that the packet is
    // passed on whole and not how it is encoded.
    const nlohmann::json clearedJson = variantToJson(cleared);
    const std::vector<CallCase> cases = {
        {"getAutorizacao",
         [](TNetConnection &c, Variables &) { return getAutorizacao(c, QStringLiteral("LRCD")); },
         {"LRCD"},
         {}},
        {"getMesCard",
         [](TNetConnection &c, Variables &v) {
             return getMesCard(c, QStringLiteral("0001"), v.servicos, v.filiais);
         },
         {"0001", "T", "'0001','0002'"},
         {"servicos", "filiais"}},
        {"getMesCard",
         [](TNetConnection &c, Variables &v) {
             // A const string cannot bind to a non-const reference, so this row takes the form of
             // getMesCard that leaves the branch alone, and only servicos is expected back with a
             // mark.
             const QString filial = QStringLiteral("0003");
             return getMesCard(c, QStringLiteral("0001"), v.servicos, filial);
         },
         {"0001", "T", "0003"},
         {"servicos"}},
        {"getPesqServ",
         [](TNetConnection &c, Variables &v) {
             return getPesqServ(c, v.filiais, QStringLiteral("0001"));
         },
         {"'0001','0002'", "0001"},
         {"filiais"}},
        {"Verif_RestricaoCusto",
         [](TNetConnection &c, Variables &v) {
             return Verif_RestricaoCusto(c, v.filiais, v.servicos, firstDay, lastDay,
                                         QStringLiteral("N"), QStringLiteral("ADMIN"), 2,
                                         QStringLiteral("0001"));
         },
         {"'0001','0002'", "T", date(firstDay), date(lastDay), "N", "ADMIN", integer(2), "0001"},
         {"filiais", "servicos"}},
        {"Exec_Liberacao",
         [&](TNetConnection &c, Variables &v) {
             // cleared is captured by reference, which holds because it is declared before the
             // table and outlives it.
             return Exec_Liberacao(c, cleared, firstDay, QStringLiteral("ADMIN"), v.flag);
         },
         {clearedJson, date(firstDay), "ADMIN", "S"},
         {"flag"}},
        {"Exec_LiberacaoTodos",
         [&](TNetConnection &c, Variables &v) {
             // The empty second Variant must arrive as null in its own position; if it were
             // dropped, the date and everything after it would move up by one.
             return Exec_LiberacaoTodos(c, cleared, Variant(), firstDay, QStringLiteral("ADMIN"),
                                        v.flag);
         },
         {clearedJson, nullptr, date(firstDay), "ADMIN", "S"},
         {"flag"}},
        {"Exec_Relatorio",
         [](TNetConnection &c, Variables &v) {
             // Seven arguments go in after the connection and eight must arrive: the function
             // itself adds the "S" between the dates and the user.
             return Exec_Relatorio(c, v.filiais, v.servicos, firstDay, lastDay,
                                   QStringLiteral("ADMIN"), 7, QStringLiteral("0001"));
         },
         {"'0001','0002'", "T", date(firstDay), date(lastDay), "S", "ADMIN", integer(7), "0001"},
         {"filiais", "servicos"}},
        {"getHistLiberacao",
         [](TNetConnection &c, Variables &v) {
             // Both lists are passed from variables here too, yet they must come back without a
             // mark, so the row names no variable as written back.
             return getHistLiberacao(c, QStringLiteral("0001"), v.filiais, v.servicos, firstDay,
                                     QStringLiteral("SUP"), QStringLiteral("A"), 4711, 200,
                                     QStringLiteral("ADMIN"));
         },
         {"0001", "'0001','0002'", "T", date(firstDay), "SUP", "A", integer(4711), integer(200),
          "ADMIN"},
         {}},
        {"getDetalheCusto",
         [](TNetConnection &c, Variables &) {
             return getDetalheCusto(c, QStringLiteral("0002"), QStringLiteral("ALM"), firstDay, 3,
                                    QStringLiteral("PLAN"));
         },
         {"0002", "ALM", date(firstDay), integer(3), "PLAN"},
         {}},
    };

    for (const CallCase &c : cases) {
        SCOPED_TRACE(c.method);
        // The server collects the requests of all rows, so the new one is counted from the state
        // before the call.
        const int before = server.requestsTo("/call").size();
        Variables variables;
        const Variables original;
        const Variant raw = c.invoke(connection, variables);

        const QList<FakeHttpServer::Request> calls = server.requestsTo("/call");
        // A function that sent nothing would otherwise be judged by the previous row's request,
        // which is still the last one on record.
        ASSERT_EQ(calls.size(), before + 1);
        const nlohmann::json &body = calls.last().body;
        EXPECT_EQ(body["object"], "CDP31400.rdmLibCardProd");
        EXPECT_EQ(body["method"], c.method);
        EXPECT_EQ(body["args"], c.args);
        EXPECT_EQ(raw.type(), Variant::Type::Array); // the raw result, unchecked

        // All three variables are checked in each row, including those the row does not pass.
        // Where only flag is listed, it must go from "S" to "S+" while servicos stays "T".
        const auto expectWritten = [&](const char *name, const QString &now, const QString &was) {
            const QString expected =
                c.writtenBack.contains(QLatin1String(name)) ? was + QLatin1Char('+') : was;
            EXPECT_EQ(now, expected) << name;
        };
        expectWritten("filiais", variables.filiais, original.filiais);
        expectWritten("servicos", variables.servicos, original.servicos);
        expectWritten("flag", variables.flag, original.flag);
    }
}

} // namespace
