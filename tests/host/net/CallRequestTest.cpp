/*
 * Compares the request text made by CallRequestWriter with the dump of a JSON tree built here from
 * the same four parts. The two must match byte for byte, so escaping, number format and key order
 * count as well as content. One writer goes through the calls in sequence, and a number that JSON
 * cannot express must raise ProtocolError.
 */
#include "net/CallRequest.h"

#include "core/VariantJson.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <limits>

namespace {

// The body as a tree of it dumps.
std::string treeBody(const QString &session, const QString &object, const QString &method,
                     const QList<NetArg> &args)
{
    // nlohmann::json keeps object keys sorted, so the dump runs args, method, object, session
    // whatever the order of these assignments.
    nlohmann::json request;
    request["session"] = session.toStdString();
    request["object"] = object.toStdString();
    request["method"] = method.toStdString();
    // Made an array explicitly: left untouched, a call without arguments would dump null instead
    // of [].
    nlohmann::json &jsonArgs = request["args"] = nlohmann::json::array();
    for (const NetArg &arg : args)
        jsonArgs.push_back(variantToJson(arg.value()));
    return request.dump();
}

struct Call
{
    QString session;
    QString object;
    QString method;
    QList<NetArg> args;
};

// One writer for all, as a connection has: what it keeps from a call must not leak into the
// next one's session or object.
TEST(CallRequest, EveryBodyIsTheTextOfItsTree)
{
    QString written = QStringLiteral("antes");
    const QString object = QStringLiteral("CDP31400.rdmLibCardProd");
    const QString token = QStringLiteral("tok\u00e9n \"1\"");
    // The order of the rows matters: session and object first repeat, then the session changes,
    // then the object, then both are empty, and the last row returns to the first values.
    const Call calls[] = {
        {token, object, QStringLiteral("getAutorizacao"), {}},
        {token, object, QStringLiteral("getAutorizacao"), {QStringLiteral("LRCD")}},
        {token,
         object,
         QStringLiteral("getMesCard"),
         {QStringLiteral("Liberação \"de\" \\ cardápio\n"), byRef(written), qint32(-3), 2.5, true,
          QDate(2026, 3, 1), Variant(), Variant::fromArray({Variant::fromInt(1)})}},
        {QStringLiteral("outra"), object, QStringLiteral("getMesCard"), {qint32(1)}},
        {QStringLiteral("outra"), QStringLiteral("CDP31400.outro"), QStringLiteral("m"), {}},
        {QString(), QString(), QStringLiteral("m"), {}},
        {token, object, QStringLiteral("getAutorizacao"), {}},
    };
    CallRequestWriter writer;
    for (const Call &call : calls)
        EXPECT_EQ(writer.body(call.session, call.object, call.method, call.args),
                  treeBody(call.session, call.object, call.method, call.args));
}

TEST(CallRequest, RefusesANumberTheWireCannotCarry)
{
    CallRequestWriter writer;
    EXPECT_THROW((void)writer.body(QStringLiteral("s"), QStringLiteral("o"), QStringLiteral("m"),
                                   {std::numeric_limits<double>::infinity()}),
                 ProtocolError);
}

} // namespace
