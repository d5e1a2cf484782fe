/*
 * Checks that StoredTextFit::cut() shortens a text to a number of characters and leaves one that
 * fits unchanged.
 */
#include "appserver/StoredTextFit.h"

#include <gtest/gtest.h>

#include <string>

// Sizes count characters, not UTF-16 units: a character outside the basic plane is two.
TEST(StoredTextFitTest, cutsToCharacters)
{
    // One character in two UTF-16 units: three faces are six units, yet they fit size 3, and size
    // 2 keeps four units, not two.
    const QString face = QString::fromUcs4(U"\U0001F600");
    struct Case
    {
        QString text;
        int size;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {QStringLiteral("abc"), 2, QStringLiteral("ab")},
        {QStringLiteral("AÇÃO"), 3, QStringLiteral("AÇÃ")},
        {face.repeated(3), 3, face.repeated(3)},
        {face.repeated(3), 2, face.repeated(2)},
        {QStringLiteral("a") + face, 1, QStringLiteral("a")},
        {QString(), 1, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + std::to_string(c.size));
        EXPECT_EQ(StoredTextFit::cut(c.text, c.size), c.expected);
    }
}
