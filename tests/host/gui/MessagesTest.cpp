/*
 * Covers the lookup of message texts by key and the dialogs that show them. The fixture fills a
 * TMessages with "key|text" lines; Msg returns the text of a key, while ShowMsg looks the text up
 * and asks it as a dialog. MessageDlg takes its text directly. Dialogs are answered by the
 * fixture's scripted layer, so each answer is set before the call and the recorded dialog is
 * examined after it.
 */
#include "GuiTestFixture.h"

#include "dialogs/ModalResult.h"
#include "errors/HostError.h"
#include "messages/TMessages.h"

namespace {

class MessagesTest : public GuiTestFixture
{
protected:
    void SetUp() override
    {
        // The base fixture's own preparation has to run as well, since this override replaces it.
        GuiTestFixture::SetUp();
        m_messages.Lines = {
            QStringLiteral("CENTRAL_N_CAD|Central não cadastrada."),
            QStringLiteral("CENTRAL_INF|Central deve ser informada."),
            QStringLiteral("CONF_LIB|O cardápio será liberado para produção. Confirma operação?"),
            QStringLiteral("PIPE|a|b"),
        };
    }

    TMessages m_messages;
};

// Only the first bar separates key from text: "PIPE|a|b" gives "a|b", with the second bar kept.
TEST_F(MessagesTest, MsgFindsTheTextOfTheExactKey)
{
    EXPECT_EQ(m_messages.Msg(QStringLiteral("CENTRAL_INF")),
              QStringLiteral("Central deve ser informada."));
    EXPECT_EQ(m_messages.Msg(QStringLiteral("CENTRAL_N_CAD")),
              QStringLiteral("Central não cadastrada."));
    EXPECT_EQ(m_messages.Msg(QStringLiteral("PIPE")), QStringLiteral("a|b"));
}

TEST_F(MessagesTest, UnknownKeyIsAClearError)
{
    // A key must match in full and in case: "CENTRAL" is only the start of two keys, "central_inf"
    // differs in case, and the last one is empty.
    for (const QString &key : {QStringLiteral("CENTRAL"), QStringLiteral("central_inf"),
                               QStringLiteral("NAO_EXISTE"), QString()}) {
        try {
            m_messages.Msg(key);
            ADD_FAILURE() << "no error for " << key.toStdString();
        } catch (const EHostError &error) {
            // Msg only throws and shows nothing, so the error must not claim that the user has
            // already seen it.
            EXPECT_FALSE(error.alreadyShown());
            EXPECT_TRUE(error.message().contains(key)) << error.message().toStdString();
        }
    }
    EXPECT_TRUE(dialogs().shown().isEmpty());
}

TEST_F(MessagesTest, ShowMsgConfirmationAnswersYesSixNoSeven)
{
    // The values the host's callers compare with.
    static_assert(mrYes == 6 && mrNo == 7 && mrCancel == 2);
    const struct
    {
        bool yes;
        int expected;
    } cases[] = {{true, mrYes}, {false, mrNo}};
    for (const auto &c : cases) {
        // Drops the dialog recorded in the previous round; otherwise the second round would count
        // two.
        dialogs().clear();
        if (c.yes)
            dialogs().answerYes();
        else
            dialogs().answerNo();
        EXPECT_EQ(m_messages.ShowMsg(QStringLiteral("CONF_LIB"), mtConfirmation, mbYes | mbNo, 0),
                  c.expected);
        ASSERT_EQ(dialogs().shown().size(), 1);
        const ShownDialog &shown = dialogs().shown().first();
        EXPECT_EQ(shown.kind, DialogKind::Confirmation);
        EXPECT_EQ(shown.text,
                  QStringLiteral("O cardápio será liberado para produção. Confirma operação?"));
        EXPECT_EQ(shown.buttons, (QStringList {QStringLiteral("Yes"), QStringLiteral("No")}));
    }
}

TEST_F(MessagesTest, InformationDialogHasOneOkButton)
{
    // Scripts the kind together with its answer, which MessageDlg must then return.
    dialogs().expect(DialogKind::Information, DialogAnswer {mrOk});
    EXPECT_EQ(
        MessageDlg(QStringLiteral("Liberação realizada com sucesso."), mtInformation, mbOK, 0),
        mrOk);
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().buttons, QStringList {QStringLiteral("OK")});
    EXPECT_EQ(dialogs().shown().first().defaultButton, QStringLiteral("OK"));
}

} // namespace
