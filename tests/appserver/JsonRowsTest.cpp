/*
 * Writes sample rows through JsonRows and checks that its text comes back unchanged from two
 * separate readers, Qt's JSON parser and SQLite's JSON functions. The sample holds one row per
 * text and then one per number, so a row's index leads back to the value it was made from. A
 * second test covers values that JSON has no number for, and empty input.
 */
#include "appserver/JsonRows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Covers what JSON has to escape, such as quotes, a trailing backslash and control characters
// below 0x20, and a character outside the BMP, which UTF-16 holds as two code units.
const QString texts[] = {
    QStringLiteral("B001"),
    QString(),
    QStringLiteral("a \"quoted\" code"),
    QStringLiteral("back\\slash\\"),
    QStringLiteral("line\nbreak\ttab\r\x01\x1f"),
    QStringLiteral("Refeição às 12h"),
    QString::fromUtf8("\xF0\x9F\x8D\xB2 soup"),
    QStringLiteral("</script>"),
};

// Compared for exact equality below, so a writer that drops digits fails: 2.0 / 3.0 needs 16 of
// them, and 5e-324 is the smallest positive double.
const double numbers[] = {0.0, 12.34, 0.1, 2.0 / 3.0, 1e-7, 1e21, -4.5, 123456789.01, 5e-324};

JsonRows sample()
{
    JsonRows rows;
    for (const QString &text : texts) {
        rows.beginRow();
        rows.add(text);
        rows.addNull();
    }
    for (const double number : numbers) {
        rows.beginRow();
        rows.add(number);
        rows.add(std::optional<double>(number));
    }
    return rows;
}

} // namespace

// The text must read back as exactly what was written, both by Qt and by the database's JSON
// functions, which are what the statements use.
TEST(JsonRowsTest, theDatabaseReadsBackEveryTextAndNumberAsWritten)
{
    const JsonRows rows = sample();
    const int textRows = int(std::size(texts));
    ASSERT_EQ(rows.rowCount(), textRows + int(std::size(numbers)));

    QJsonParseError error;
    const QJsonArray parsed = QJsonDocument::fromJson(rows.text().toUtf8(), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    ASSERT_EQ(parsed.size(), rows.rowCount());

    QSqlDatabase database =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("json-rows"));
    database.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(database.open());
    {
        // The query has its own block because it must be destroyed before removeDatabase, just as
        // the handle is reset first.
        QSqlQuery query(database);
        ASSERT_TRUE(query.prepare(
            QStringLiteral("SELECT json_extract(value, '$[0]'), json_extract(value, '$[1]'),"
                           " json_array_length(value) FROM json_each(?) ORDER BY key")));
        query.addBindValue(rows.text());
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
        int row = 0;
        while (query.next()) {
            SCOPED_TRACE(row);
            EXPECT_EQ(query.value(2).toInt(), 2);
            // With 8 texts, row 10 is numbers[2], which is 0.1.
            if (row < textRows) {
                EXPECT_EQ(query.value(0).toString(), texts[row]);
                EXPECT_EQ(parsed[row].toArray()[0].toString(), texts[row]);
                EXPECT_TRUE(query.value(1).isNull());
                EXPECT_TRUE(parsed[row].toArray()[1].isNull());
            } else {
                const double number = numbers[row - textRows];
                EXPECT_EQ(query.value(0).toDouble(), number);
                EXPECT_EQ(query.value(1).toDouble(), number);
                EXPECT_EQ(parsed[row].toArray()[0].toDouble(), number);
            }
            ++row;
        }
        EXPECT_EQ(row, rows.rowCount());
    }
    database.close();
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("json-rows"));
}

TEST(JsonRowsTest, noRowsAndNumbersJsonCannotHoldStayValid)
{
    EXPECT_EQ(JsonRows().text(), QStringLiteral("[]"));
    JsonRows rows;
    rows.beginRow();
    rows.add(std::numeric_limits<double>::quiet_NaN());
    rows.add(std::numeric_limits<double>::infinity());
    rows.add(std::optional<double>());
    // A row begun and left without cells must still be closed, as [].
    rows.beginRow();
    EXPECT_EQ(rows.text(), QStringLiteral("[[null,null,null],[]]"));
}
