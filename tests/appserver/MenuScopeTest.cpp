/*
 * Checks how the texts of a branch and a service selection become an SQL filter. The two setters
 * read the texts into a MenuScope, and scopeFilter turns that into SQL with bound parameters, here
 * for both dialects. Well-formed selections must have their codes in the parameters and not in the
 * SQL; malformed ones must be refused by a setter, before a filter is built.
 */
#include "appserver/MenuScope.h"
#include "appserver/MethodRefusal.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

TEST(MenuScopeTest, bindsEveryCodeAndSplicesNone)
{
    struct Case
    {
        QString branches;
        QString services;
        QVariantList params; // after the central, before the operator
    };
    // A doubled quote is read as one, and the key with a double quote and a backslash must survive
    // JSON escaping. A service key splits after its fourth character, so 0002ABC is branch 0002
    // and service ABC.
    const Case cases[] = {
        {QStringLiteral("T"), QStringLiteral("T"), {}},
        {QStringLiteral("0001"), QStringLiteral("T"), {QStringLiteral("0001")}},
        {QStringLiteral("'0001','0''2'"),
         QStringLiteral("T"),
         {QStringLiteral("0001"), QStringLiteral("0'2")}},
        {QStringLiteral("'0\"\\2'"), QStringLiteral("T"), {QStringLiteral("0\"\\2")}},
        {QStringLiteral("T"),
         QStringLiteral("'000100002','0002ABC'"),
         {QStringLiteral("0001"), QStringLiteral("00002"), QStringLiteral("0002"),
          QStringLiteral("ABC")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.branches + QLatin1Char(' ') + c.services).toStdString());
        MenuScope scope;
        scope.central = QStringLiteral("0100");
        scope.operatorCode = QStringLiteral("ADMIN");
        setBranchSelection(scope, c.branches);
        setServiceSelection(scope, c.services);
        for (const SqlDialect dialect :
             {SqlDialect(SqlDialect::Kind::Sqlite), SqlDialect(SqlDialect::Kind::Postgres)}) {
            const SqlFilter filter =
                scopeFilter(dialect, scope, QStringLiteral("F"), QStringLiteral("M.CDFILIAL"),
                            QStringLiteral("M.CDSERVFILI"));
            // A list goes as one JSON value: its strings, in order, are the codes.
            QVariantList bound;
            // Drops the first parameter, the central, and the last, the operator. With T for both
            // selections only those two exist, and the loop has nothing to do.
            for (const QVariant &param : filter.params.mid(1, filter.params.size() - 2)) {
                const QJsonArray array = QJsonDocument::fromJson(param.toString().toUtf8()).array();
                EXPECT_FALSE(array.isEmpty()) << param.toString().toStdString();
                for (const QJsonValue &value : array) {
                    // A nested pair is flattened, so [["0001","00002"]] gives 0001 and then 00002.
                    if (value.isArray()) {
                        for (const QJsonValue &part : value.toArray())
                            bound << part.toString();
                    } else {
                        bound << value.toString();
                    }
                }
            }
            EXPECT_EQ(bound, c.params);
            EXPECT_EQ(filter.params.value(0), QVariant(QStringLiteral("0100")));
            EXPECT_EQ(filter.params.value(filter.params.size() - 1),
                      QVariant(QStringLiteral("ADMIN")));
            // One placeholder for each parameter, since they are bound by position.
            EXPECT_EQ(filter.sql.count(QLatin1Char('?')), filter.params.size());
            EXPECT_FALSE(filter.sql.contains(QStringLiteral("'0")));
            for (const QVariant &param : c.params)
                EXPECT_FALSE(filter.sql.contains(param.toString()));
        }
    }
}

TEST(MenuScopeTest, refusesMalformedSelections)
{
    struct Case
    {
        QString branches;
        QString services;
    };
    // One side of each case is a plain T, so the refusal can only come from the other. A service
    // key needs more than the branch's four characters and at most nine in all.
    const Case cases[] = {
        {QString(), QStringLiteral("T")},
        {QStringLiteral("'0001"), QStringLiteral("T")},
        {QStringLiteral("'00001'"), QStringLiteral("T")}, // five characters
        {QStringLiteral("'0001' ,'0002'"), QStringLiteral("T")},
        {QStringLiteral("T"), QStringLiteral("'0001'")}, // no service code
        {QStringLiteral("T"), QStringLiteral("'0001000001'")}, // ten characters
        {QStringLiteral("T"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.branches + QLatin1Char(' ') + c.services).toStdString());
        MenuScope scope;
        // Either setter may throw; the failure is recorded only if both accept their text.
        try {
            setBranchSelection(scope, c.branches);
            setServiceSelection(scope, c.services);
            ADD_FAILURE() << "accepted";
        } catch (const MethodRefusal &refusal) {
            EXPECT_EQ(refusal.code(), MethodRefusal::InvalidValue);
            EXPECT_FALSE(refusal.message().isEmpty());
        }
    }
}
