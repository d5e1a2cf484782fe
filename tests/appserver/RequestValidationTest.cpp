// Requests the server must turn away: each gets its status and error code, a message, changes
// nothing, and the server goes on serving.

#include "ServerTestFixture.h"

#include "core/OleDate.h"
#include "core/VariantJson.h"

namespace {

// Sends the server requests it must refuse and checks each refusal. A table pairs a request body
// with the HTTP status and error code expected for it; the first test fills the body's
// placeholders, posts it as raw text, and compares the answer and the database's release state
// with what it recorded beforehand. The other two tests cover a body too large to accept, and a
// successful call whose arguments come back in the answer. Each test logs in for itself, because
// the bodies need a live session token.
struct BadRequest
{
    // Shown by SCOPED_TRACE when a check fails, so it should tell the rows apart.
    const char *name;
    const char *path;
    // "$TOKEN" stands for a valid session of ADMIN, "$MONTH"/"$LAST" for the current month's
    // first and last day as OLE dates.
    std::string body;
    int status;
    const char *code;
};

// Builds a call that is well formed apart from the operator, so a refusal can be pinned on that
// argument. Both values are pasted between JSON quotes without escaping, so they must not contain
// a quote or a backslash.
std::string verif(const std::string &flag, const std::string &op)
{
    return R"({"session":"$TOKEN","object":"CDP31400.rdmLibCardProd","method":"Verif_RestricaoCusto","args":["T","T",{"date":$MONTH},{"date":$LAST},")"
        + flag + R"(",")" + op + R"(",{"int":1},"0100"]})";
}

// Rows are meant to carry one defect each, with the rest of the call kept plausible; a second
// defect could be reported first and hide the one under test. "malformed packet", for example,
// declares one field but gives its row two values. $TOKEN stands inside quotes, while $MONTH and
// $LAST stand bare because they become JSON numbers.
const BadRequest badRequests[] = {
    {"body is not JSON", "/call", "{not json", 400, "malformed"},
    {"body is an array", "/call", "[1,2,3]", 400, "malformed"},
    {"empty body", "/login", "", 400, "malformed"},
    {"no session", "/call",
     R"({"object":"CDP31400.rdmLibCardProd","method":"getAutorizacao","args":["LRCD"]})", 401,
     "session"},
    {"unknown session", "/call",
     R"({"session":"bm90LWEtdG9rZW4","object":"CDP31400.rdmLibCardProd","method":"getAutorizacao","args":["LRCD"]})",
     401, "session"},
    {"session is a number", "/call",
     R"({"session":5,"object":"CDP31400.rdmLibCardProd","method":"getAutorizacao","args":["LRCD"]})",
     400, "malformed"},
    {"no method", "/call", R"({"session":"$TOKEN","object":"CDP31400.rdmLibCardProd","args":[]})",
     400, "malformed"},
    {"args is not a list", "/call",
     R"({"session":"$TOKEN","object":"CDP31400.rdmLibCardProd","method":"getAutorizacao","args":"LRCD"})",
     400, "malformed"},
    {"unknown object", "/call",
     R"({"session":"$TOKEN","object":"CDP99999.rdmNada","method":"getAutorizacao","args":["LRCD"]})",
     404, "unknown_object"},
    {"unknown method", "/call",
     R"({"session":"$TOKEN","object":"CDP31400.rdmLibCardProd","method":"DropTables","args":[]})",
     404, "unknown_method"},
    {"method of the other object", "/call",
     R"({"session":"$TOKEN","object":"VLR18000.rdmCustProd","method":"getAutorizacao","args":["LRCD"]})",
     404, "unknown_method"},
    {"too few arguments", "/call",
     R"({"session":"$TOKEN","object":"CDP31400.rdmLibCardProd","method":"getMesCard","args":["0100","T"]})",
     400, "arguments"},
    {"too many arguments", "/call",
     R"({"session":"$TOKEN","object":"VLR18000.rdmCustProd","method":"getTiposCusto","args":[null]})",
     400, "arguments"},
    {"integer where text", "/call",
     R"({"session":"$TOKEN","object":"CDP31400.rdmLibCardProd","method":"getAutorizacao","args":[{"int":9}]})",
     400, "arguments"},
    {"text where date", "/call",
     R"({"session":"$TOKEN","object":"CDP31400.rdmLibCardProd","method":"Verif_RestricaoCusto","args":["T","T","2026-01-01",{"date":$LAST},"S","ADMIN",{"int":1},"0100"]})",
     400, "arguments"},
    {"float where integer", "/call",
     R"({"session":"$TOKEN","object":"CDP31400.rdmLibCardProd","method":"Verif_RestricaoCusto","args":["T","T",{"date":$MONTH},{"date":$LAST},"S","ADMIN",{"float":1.0},"0100"]})",
     400, "arguments"},
    {"bare number as a value", "/call",
     R"({"session":"$TOKEN","object":"CDP31400.rdmLibCardProd","method":"getAutorizacao","args":[9]})",
     400, "arguments"},
    {"malformed packet", "/call",
     R"({"session":"$TOKEN","object":"CDP31400.rdmLibCardProd","method":"Exec_Liberacao","args":[{"packet":{"fields":[{"name":"CDFILIAL","type":"text","size":4}],"rows":[["0001","extra"]]}},{"date":$MONTH},"ADMIN","S"]})",
     400, "arguments"},
    {"operator of someone else (release check)", "/call", verif("S", "PLAN"), 403, "operator"},
    {"operator of someone else (block)", "/call", verif("N", "SUP"), 403, "operator"},
    {"operator of someone else (release)", "/call",
     R"({"session":"$TOKEN","object":"CDP31400.rdmLibCardProd","method":"Exec_Liberacao","args":[{"packet":{"fields":[{"name":"CDFILIAL","type":"text","size":4},{"name":"CDSERVFILI","type":"text","size":5},{"name":"VRCUSTOLIB","type":"float"}],"rows":[["0001","00001",1.0]]}},{"date":$MONTH},"PLAN","S"]})",
     403, "operator"},
    {"unknown path", "/drop", R"({})", 404, "not_found"},
    {"authorize without kind", "/authorize",
     R"({"session":"$TOKEN","code":"LIBERACAO_CARDAPIO","supervisor":"SUP","password":"x"})", 400,
     "malformed"},
};

// The cast drops any fraction, so the text is a plain whole number: 1 January 2026 gives 46023.
std::string oleDate(QDate date)
{
    return std::to_string(qint64(toOleDate(date)));
}

} // namespace

// Adds nothing to the fixture but gives the suite its own name. GoogleTest builds a new fixture
// object for each test.
class RequestValidationTest : public ServerTest
{
};

TEST_F(RequestValidationTest, refusesBadRequestsAndChangesNothing)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    ASSERT_FALSE(token.isEmpty());
    // A check first, so that a refused release would have something to record.
    ASSERT_EQ(resultCode(client().release(token, QStringLiteral("Verif_RestricaoCusto"),
                                          {text("T"), text("T"), date(thisMonth()),
                                           date(lastDay(thisMonth())), text("S"), text("ADMIN"),
                                           integer(1), text("0100")})),
              0);
    // Taken after the successful check above, so whatever that call stored is part of the baseline
    // and is not blamed on a refused request.
    const QString before = database().releaseState();

    for (const BadRequest &request : badRequests) {
        SCOPED_TRACE(request.name);
        // A copy, since the table is const and the token is known only at run time.
        std::string body = request.body;
        auto replace = [&body](const std::string &key, const std::string &value) {
            // Searches from the start after each replacement until no key is left, so a value must
            // not contain its own key or the loop would not end.
            for (size_t at = body.find(key); at != std::string::npos; at = body.find(key))
                body.replace(at, key.size(), value);
        };
        replace("$TOKEN", token.toStdString());
        replace("$MONTH", oleDate(thisMonth()));
        replace("$LAST", oleDate(lastDay(thisMonth())));

        const HttpAnswer answer = client().post(request.path, body);
        EXPECT_EQ(answer.status, request.status) << describe(answer).toStdString();
        // The default of true makes an answer without "ok" fail here.
        EXPECT_EQ(answer.body.value("ok", true), false);
        // Must be an ASSERT: the answer is const, and indexing a const JSON object by a missing
        // key is undefined. A failure here also skips the remaining rows.
        ASSERT_TRUE(answer.body.contains("error")) << describe(answer).toStdString();
        EXPECT_EQ(answer.body["error"].value("code", std::string()), request.code);
        EXPECT_FALSE(answer.body["error"].value("message", std::string()).empty());
        // Compared inside the loop so that the trace names the request that changed something.
        EXPECT_EQ(database().releaseState(), before);
        // Still serving, on the same connection or a new one.
        EXPECT_EQ(client().postJson("/ping", nlohmann::json::object()).status, 200);
    }
}

TEST_F(RequestValidationTest, refusesAnOversizedBodyAndKeepsServing)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    std::string body = R"({"session":")" + token.toStdString()
        + R"(","object":"CDP31400.rdmLibCardProd","method":"getAutorizacao","args":[")";
    // Nine MiB, 9,437,184 characters, inside an otherwise well-formed call with a live session,
    // leaving size as the reason to refuse. The server's limit has to stay below this for the 413
    // to hold.
    body += std::string(9 * 1024 * 1024, 'x');
    body += R"("]})";
    const HttpAnswer answer = client().post("/call", body);
    EXPECT_EQ(answer.status, 413) << describe(answer).toStdString();
    EXPECT_EQ(answer.body.value("ok", true), false);
    // A second client, so the result does not depend on the state in which the refused upload left
    // the first connection.
    ServerClient fresh(server());
    EXPECT_EQ(fresh.postJson("/ping", nlohmann::json::object()).status, 200);
    // Reuses the token from the first client, so the session must outlive the refusal and work
    // from another client.
    EXPECT_EQ(resultCode(fresh.release(token, QStringLiteral("getAutorizacao"), {text("LRCD")})),
              0);
}

TEST_F(RequestValidationTest, answersWithTheArgumentsAfterTheCall)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    // The last argument holds quotes and a comma, yet is a single text and must come back as one.
    const HttpAnswer answer = client().release(token, QStringLiteral("getMesCard"),
                                               {text("0100"), text("T"), text("'0001','0002'")});
    ASSERT_EQ(answer.status, 200) << describe(answer).toStdString();
    ASSERT_TRUE(answer.body["args"].is_array());
    // Guards the indexing below, which is undefined past the end of a const array.
    ASSERT_EQ(answer.body["args"].size(), 3u);
    EXPECT_EQ(variantFromJson(answer.body["args"][1]).toText(), QStringLiteral("T"));
    EXPECT_EQ(variantFromJson(answer.body["args"][2]).toText(), QStringLiteral("'0001','0002'"));
}

// The answers are written without a tree: their text must be the very text the tree gives,
// numbers to the last digit and keys in its order, packets of every field type included.
TEST_F(RequestValidationTest, answersInTheTextTheTreeWrites)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    const QDate month = thisMonth();
    struct Call
    {
        const char *method;
        QList<Variant> args;
        bool packet; // whether the answer carries one
    };
    const Call calls[] = {
        {"getMesCard", {text("0100"), text("T"), text("'0001','0002'")}, true},
        {"Verif_RestricaoCusto",
         {text("T"), text("T"), date(month), date(lastDay(month)), text("S"), text("ADMIN"),
          integer(1), text("0100")},
         true},
        {"getDetalheCusto",
         {text("0001"), text("00001"), date(month), integer(2), text("ADMIN")},
         true},
        {"getAutorizacao", {text("LRCD")}, true},
        {"getAutorizacao", {text("\u00e7\t\"\U0001F600")}, true},
        {"getDetalheCusto",
         {text("0001"), text("00001"), date(month), integer(99), text("ADMIN")},
         false},
    };
    for (const Call &call : calls) {
        SCOPED_TRACE(call.method);
        const HttpAnswer answer = client().release(token, QLatin1String(call.method), call.args);
        ASSERT_EQ(answer.status, 200) << describe(answer).toStdString();
        EXPECT_EQ(answer.text, answer.body.dump());
        EXPECT_EQ(answer.text.find("{\"packet\":") != std::string::npos, call.packet);
    }
}
