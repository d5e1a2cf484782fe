/*
 * Checks how TField converts between the type a field stores and the type a caller asks for, under
 * pt_BR settings. The fixture loads one empty row and opens it with Edit(); tests write through a
 * field and read it back inside that same edit, without posting. Readings are driven by a table of
 * stored values and expected results, while writes are checked one by one. A conversion that is
 * not possible raises DataSetError.
 */
#include "core/ClientDataSet.h"
#include "CoreTestData.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>

namespace {

// One row with a text, a float, an integer and a date-time field, pt_BR settings.
class FieldConversionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setFormatLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        DataPacket packet;
        packet.addField(QStringLiteral("T"), FieldType::Text, 20);
        packet.addField(QStringLiteral("F"), FieldType::Float);
        packet.addField(QStringLiteral("I"), FieldType::Integer);
        packet.addField(QStringLiteral("D"), FieldType::DateTime);
        // Gives Edit() a record to work on, with its four cells null.
        packet.appendEmptyRow();
        ds.setData(packet);
        ds.Edit();
    }

    TField *f(const char *name) { return ds.FieldByName(QString::fromLatin1(name)); }

    FormatSettingsGuard m_guard;
    TClientDataSet ds;
};

// One stored value and what the four readers make of it. An empty optional means the reader
// raises, which is different from an invalid QDateTime: that is the normal answer of a null date.
struct Reading
{
    const char *field;
    QVariant stored;
    const char *asString;
    std::optional<double> asFloat; // nullopt: raises
    std::optional<qint32> asInteger; // nullopt: raises
    std::optional<QDateTime> asDateTime; // nullopt: raises
};

TEST_F(FieldConversionTest, ReadsLikeThePlatform)
{
    const QDateTime noon(QDate(2026, 3, 15), QTime(12, 0), QTimeZone::utc());
    // The field type is decided before null: a null date gives 0.0 as a float but still raises as
    // an integer, and a null integer still raises as a date. Blanks around "42" are ignored for
    // numbers but kept in the text. "1.5" raises because the decimal sign is the comma, and 1e10
    // raises as an integer because it exceeds 32 bits.
    const Reading cases[] = {
        {"T", QStringLiteral("12,5"), "12,5", 12.5, std::nullopt, std::nullopt},
        {"T", QStringLiteral(" 42 "), " 42 ", 42.0, 42, std::nullopt},
        {"T", QStringLiteral("1.5"), "1.5", std::nullopt, std::nullopt, std::nullopt},
        {"T", QStringLiteral("abc"), "abc", std::nullopt, std::nullopt, std::nullopt},
        {"T", QStringLiteral("15/03/2026 12:00"), "15/03/2026 12:00", std::nullopt, std::nullopt,
         noon},
        {"F", 2.5, "2,5", 2.5, 2, std::nullopt}, // halves to even
        {"F", -3.5, "-3,5", -3.5, -4, std::nullopt},
        {"F", 1e10, "10000000000", 1e10, std::nullopt, std::nullopt},
        {"I", 7, "7", 7.0, 7, std::nullopt},
        {"D", 46096.5, "15/03/2026 12:00:00", 46096.5, std::nullopt, noon},
        {"D", QVariant(), "", 0.0, std::nullopt, QDateTime()},
        {"I", QVariant(), "", 0.0, 0, std::nullopt},
    };
    for (const Reading &c : cases) {
        TField *field = f(c.field);
        field->setValue(c.stored);
        // Names the failing table row, since the checks below are the same lines for each case.
        SCOPED_TRACE(std::string(c.field) + " = " + c.stored.toString().toStdString());
        EXPECT_EQ(field->AsString(), QString::fromUtf8(c.asString));
        EXPECT_EQ(field->IsNull(), !c.stored.isValid());
        if (c.asFloat)
            EXPECT_DOUBLE_EQ(field->AsFloat(), *c.asFloat);
        else
            EXPECT_THROW((void)field->AsFloat(), DataSetError);
        if (c.asInteger)
            EXPECT_EQ(field->AsInteger(), *c.asInteger);
        else
            EXPECT_THROW((void)field->AsInteger(), DataSetError);
        if (c.asDateTime)
            EXPECT_EQ(field->AsDateTime(), *c.asDateTime);
        else
            EXPECT_THROW((void)field->AsDateTime(), DataSetError);
    }
}

TEST_F(FieldConversionTest, WritesConvertOrRaise)
{
    f("F")->setAsString(QStringLiteral("3,25"));
    EXPECT_DOUBLE_EQ(f("F")->AsFloat(), 3.25);
    f("I")->setAsString(QStringLiteral("12"));
    EXPECT_EQ(f("I")->AsInteger(), 12);
    // Writing a float to an integer field rounds to the nearest, so 2.6 becomes 3 rather than 2.
    f("I")->setAsFloat(2.6);
    EXPECT_EQ(f("I")->AsInteger(), 3);
    // Read as day/month/year: 1 February, not 2 January.
    f("D")->setAsString(QStringLiteral("01/02/2026"));
    EXPECT_EQ(f("D")->AsDateTime().date(), QDate(2026, 2, 1));
    f("T")->setAsFloat(1.5);
    EXPECT_EQ(f("T")->AsString(), QStringLiteral("1,5"));
    f("T")->setAsInteger(9);
    EXPECT_EQ(f("T")->AsString(), QStringLiteral("9"));
    // Clearing the text of a number field makes it null, not zero.
    f("F")->setAsString(QString());
    EXPECT_TRUE(f("F")->IsNull());

    // A known value for the last check: the refused "x" that follows must leave 1.0 in place.
    f("F")->setAsFloat(1.0);
    EXPECT_THROW(f("F")->setAsString(QStringLiteral("x")), DataSetError);
    // Eleven digits exceed the 32-bit range. The next line has the right shape but names a day
    // that February lacks.
    EXPECT_THROW(f("I")->setAsString(QStringLiteral("99999999999")), DataSetError);
    EXPECT_THROW(f("D")->setAsString(QStringLiteral("31/02/2026")), DataSetError);
    EXPECT_THROW(f("D")->setAsInteger(1), DataSetError);
    EXPECT_THROW(f("I")->setAsDateTime(QDateTime::currentDateTime()), DataSetError);
    // The field was declared with size 20, so 21 characters are one too many.
    EXPECT_THROW(f("T")->setAsString(QString(21, QLatin1Char('x'))), DataSetError);
    EXPECT_DOUBLE_EQ(f("F")->AsFloat(), 1.0) << "a refused write changed the value";
}

TEST_F(FieldConversionTest, ErrorsNameTheField)
{
    f("T")->setAsString(QStringLiteral("abc"));
    // Caught by hand rather than with EXPECT_THROW, because the message has to name both the field
    // and the text that could not be converted.
    try {
        (void)f("T")->AsFloat();
        FAIL();
    } catch (const DataSetError &error) {
        EXPECT_NE(std::string(error.what()).find("'T'"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("abc"), std::string::npos) << error.what();
    }
}

} // namespace
