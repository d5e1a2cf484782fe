/*
 * Runs a table of passwords through the rules, all for the operator code CHEFE. A row with a
 * reason must be refused with a message that contains that text, and a row without one must give
 * an empty message.
 */
#include "appserver/PasswordRules.h"

#include <gtest/gtest.h>

TEST(PasswordRulesTest, refusesWeakPasswordsAndSaysWhy)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8D\x95"); // one code point, two UTF-16 units
    struct Case
    {
        const char *name;
        QString password;
        const char *reason; // a part of the refusal; nullptr: accepted
    };
    // Length counts code points: four emoji are eight UTF-16 units but only four characters, so
    // they are too short. Eight equal emoji pass the length and fail as a repetition; seven and an
    // "x" pass both.
    const Case cases[] = {
        {"seven characters", QStringLiteral("Ab3$xY9"), "pelo menos 8"},
        {"four emoji (eight UTF-16 units)", emoji.repeated(4), "pelo menos 8"},
        {"eight emoji", emoji.repeated(8), "repetido"},
        {"eight spaces", QStringLiteral("        "), "repetido"},
        {"one letter repeated", QStringLiteral("aaaaaaaa"), "repetido"},
        {"digits in a row", QStringLiteral("12345678"), "comum"},
        {"password", QStringLiteral("password"), "comum"},
        {"common in another case", QStringLiteral("PassWord"), "comum"},
        {"Portuguese common", QStringLiteral("senha123"), "comum"},
        {"the code twice", QStringLiteral("CHEFECHEFE"), "código do operador"},
        {"the code in lower case inside", QStringLiteral("meu-chefe-99"), "código do operador"},
        {"eight different characters", QStringLiteral("Ab3$xY9q"), nullptr},
        {"an accented phrase", QStringLiteral("pão de açúcar"), nullptr},
        {"eight emoji, not all the same", emoji.repeated(7) + QStringLiteral("x"), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString problem = PasswordRules::problem(c.password, QStringLiteral("CHEFE"));
        // An accepted password has no refusal text to look into, so the row ends here.
        if (!c.reason) {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
            continue;
        }
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.reason))) << problem.toStdString();
        // This holds only for non-empty passwords, as every string contains the empty one.
        EXPECT_FALSE(problem.contains(c.password)) << "the refusal quotes the password";
    }
}
