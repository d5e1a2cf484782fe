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
    nlohmann::json request;
    request["session"] = session.toStdString();
    request["object"] = object.toStdString();
    request["method"] = method.toStdString();
    nlohmann::json &jsonArgs = request["args"] = nlohmann::json::array();
    for (const NetArg &arg : args)
        jsonArgs.push_back(variantToJson(arg.value()));
    return request.dump();
}

TEST(CallRequest, IsTheTextOfItsTree)
{
    QString written = QStringLiteral("antes");
    const QString object = QStringLiteral("CDP31400.rdmLibCardProd");
    const QList<QList<NetArg>> cases = {
        {},
        {QStringLiteral("LRCD")},
        {QStringLiteral("Liberação \"de\" \\ cardápio\n"), byRef(written), qint32(-3), 2.5, true,
         QDate(2026, 3, 1), Variant(), Variant::fromArray({Variant::fromInt(1)})},
    };
    for (const QList<NetArg> &args : cases) {
        EXPECT_EQ(
            callRequestBody(QStringLiteral("tok\u00e9n"), object, QStringLiteral("getMesCard"),
                            args),
            treeBody(QStringLiteral("tok\u00e9n"), object, QStringLiteral("getMesCard"), args));
    }
}

TEST(CallRequest, RefusesANumberTheWireCannotCarry)
{
    EXPECT_THROW((void)callRequestBody(QStringLiteral("s"), QStringLiteral("o"),
                                       QStringLiteral("m"),
                                       {std::numeric_limits<double>::infinity()}),
                 ProtocolError);
}

} // namespace
