/*
 * Runs ValidaFilial on pairs of branch code and operator against the test database. A good pair
 * returns the branch's name and opens no dialog; a bad one throws EHostError. With true as third
 * argument the message is also shown in a dialog and the error says so through alreadyShown; with
 * false it is only thrown.
 */
#include "LocalDatabase.h"

#include "GuiTestFixture.h"
#include "data/ValidaFilial.h"
#include "dialogs/ModalResult.h"
#include "errors/HostError.h"

namespace {

class ValidaFilialTest : public GuiTestFixture
{
};

TEST_F(ValidaFilialTest, NamesTheBranchOrRefusesIt)
{
    LocalDatabase db;
    ASSERT_TRUE(db.isValid());
    struct Case
    {
        const char *code;
        const char *oper;
        // Each row sets either name or error, and the loop chooses its branch by name.
        const char *name; // expected result, or nullptr
        const char *error; // expected error, or nullptr
    };
    // An unknown branch is reported as such whoever the operator is, and "ana" shows that
    // operators are matched by case. The rows with quotes must be taken as plain values that match
    // nothing, not as part of a condition.
    const Case cases[] = {
        {"0002", "ANA", "Filial Dois", nullptr},
        {"0001", "ANA", "Central Norte", nullptr},
        {"0003", "BETO", "Filial Três", nullptr},
        {"9999", "ANA", nullptr, "Filial não cadastrada."},
        {"", "ANA", nullptr, "Filial não cadastrada."},
        {"0002' OR '1'='1", "ANA", nullptr, "Filial não cadastrada."},
        {"0003", "ANA", nullptr, "Operador sem permissão para a filial."},
        {"0002", "ana", nullptr, "Operador sem permissão para a filial."},
        {"0002", "ANA' OR '1'='1", nullptr, "Operador sem permissão para a filial."},
    };
    for (const Case &c : cases) {
        // Drops the dialogs of the row before, so the checks below see this row's alone.
        dialogs().clear();
        const QString code = QString::fromUtf8(c.code);
        const QString oper = QString::fromUtf8(c.oper);
        if (c.name) {
            EXPECT_EQ(ValidaFilial(code, oper, true), QString::fromUtf8(c.name)) << c.code;
            EXPECT_TRUE(dialogs().shown().isEmpty()) << c.code;
            continue;
        }
        // The answer has to be set up before the call, because the dialog is asked from inside
        // ValidaFilial.
        dialogs().expect(DialogKind::Error, DialogAnswer {mrOk, -1, {}, {}, {}, {}});
        try {
            ValidaFilial(code, oper, true);
            // Unlike FAIL, this does not return, so the remaining rows still run.
            ADD_FAILURE() << "accepted " << c.code << " for " << c.oper;
        } catch (const EHostError &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.error)) << c.code;
            EXPECT_TRUE(error.alreadyShown());
        }
        // Comparing whole lists also proves that the message was shown exactly once.
        EXPECT_EQ(dialogs().texts(), QStringList {QString::fromUtf8(c.error)}) << c.code;
    }
}

TEST_F(ValidaFilialTest, WithoutShowingLeavesTheMessageToTheGuard)
{
    LocalDatabase db;
    ASSERT_TRUE(db.isValid());
    try {
        ValidaFilial(QStringLiteral("9999"), QStringLiteral("ANA"), false);
        FAIL() << "accepted";
    } catch (const EHostError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Filial não cadastrada."));
        // Tells whoever catches the error that the user has not seen the message yet.
        EXPECT_FALSE(error.alreadyShown());
    }
    EXPECT_TRUE(dialogs().shown().isEmpty());
}

} // namespace
