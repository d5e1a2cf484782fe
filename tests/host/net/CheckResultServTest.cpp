/*
 * Runs CheckResultServ over a table of raw server results, each once with showError off and once
 * with it on. A valid result is an array of code, message and payload: integer code 0 yields the
 * payload, and the other rows must end in EHostError. The fixture's dialog driver shows whether
 * the refusal was also put on screen, which must agree with the flag and with alreadyShown().
 */
#include "GuiTestFixture.h"

#include "dialogs/DialogLayer.h"
#include "errors/HostError.h"
#include "net/CheckResultServ.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

Variant raw(const QList<Variant> &items)
{
    return Variant::fromArray(items);
}

Variant code(int value)
{
    return Variant::fromInt(value);
}

// The literals hold accented letters, so they are decoded as UTF-8.
Variant text(const char *value)
{
    return Variant(QString::fromUtf8(value));
}

struct CheckCase
{
    const char *name;
    Variant raw;
    // A null Variant here still means accepted, with a null payload; only {} leaves the optional
    // empty and marks the row as a refusal.
    std::optional<Variant> payload; // set when accepted
    const char *failure = ""; // part of the refusal's text
};

class CheckResultServTest : public GuiTestFixture
{
};

TEST_F(CheckResultServTest, AcceptsCodeZeroAndRefusesEverythingElse)
{
    DataPacket packet;
    packet.addField(QStringLiteral("CDGRUPOPER"), FieldType::Text, 2);
    // The code's type matters as well as its value: text "0" and float 0 are refused although both
    // look like success. A null message is fine with code 0, while an integer message is refused.
    // Arrays of 2 and of 4 elements fail with the same text.
    const std::vector<CheckCase> cases = {
        {"success with a packet", raw({code(0), text(""), Variant::fromPacket(packet)}),
         Variant::fromPacket(packet)},
        {"success with null message", raw({code(0), Variant(), text("dados")}), text("dados")},
        {"success with an empty payload", raw({code(0), text(""), Variant()}), Variant()},
        {"refusal with message",
         raw({code(2), text("Mês já liberado."), Variant()}),
         {},
         "Mês já liberado."},
        {"refusal without message", raw({code(-1), text(""), Variant()}), {}, "código -1"},
        {"not an array", text("ok"), {}, "veio Text"},
        {"null", Variant(), {}, "veio Null"},
        {"too short", raw({code(0), text("")}), {}, "3 elementos"},
        {"too long", raw({code(0), text(""), Variant(), Variant()}), {}, "3 elementos"},
        {"code not an integer", raw({text("0"), text(""), Variant()}), {}, "código"},
        {"float code", raw({Variant::fromFloat(0), text(""), Variant()}), {}, "código"},
        {"message not text", raw({code(1), code(5), Variant()}), {}, "mensagem"},
    };
    for (const CheckCase &c : cases) {
        for (const bool showError : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (showError ? ", shown" : ", not shown"));
            dialogs().clear();
            if (c.payload) {
                EXPECT_EQ(CheckResultServ(c.raw, showError, 0), *c.payload);
                // Success must stay silent even with showError on.
                EXPECT_TRUE(dialogs().shown().isEmpty());
                continue;
            }
            // An answer is queued only where a dialog is due, so an unwanted one would find none.
            if (showError)
                dialogs().answerOk();
            try {
                CheckResultServ(c.raw, showError, 0);
                // Reached only if the call returned; without it a wrongly accepted result would
                // pass unnoticed.
                ADD_FAILURE() << "accepted";
            } catch (const EHostError &error) {
                EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.failure)))
                    << error.message().toStdString();
                // Tells later handlers whether the user has already seen this failure.
                EXPECT_EQ(error.alreadyShown(), showError);
                // Shown once, as an error, with the failure's own text; or not at all.
                ASSERT_EQ(dialogs().shown().size(), showError ? 1 : 0);
                if (showError) {
                    EXPECT_EQ(dialogs().shown()[0].kind, DialogKind::Error);
                    EXPECT_EQ(dialogs().shown()[0].text, error.message());
                }
            }
        }
    }
}

} // namespace
