/*
 * Checks that a flat button stays out of the focus order, runs its OnClick handler only while
 * enabled, and turns an exception from that handler into one error dialog.
 */
#include "GuiTestFixture.h"
#include "components/TButtonFlat.h"
#include "errors/HostError.h"

#include <QPointer>

namespace {

class TButtonFlatTest : public GuiTestFixture
{
protected:
    QPointer<TButtonFlat> m_button = new TButtonFlat; // deleted by the fixture
};

TEST_F(TButtonFlatTest, IsFlatAndOutOfTheKeyboardOrder)
{
    EXPECT_TRUE(m_button->autoRaise());
    EXPECT_EQ(m_button->focusPolicy(), Qt::NoFocus);
}

TEST_F(TButtonFlatTest, ClickRunsOnClickOnlyWhileEnabled)
{
    int clicks = 0;
    m_button->OnClick = [&](QObject *sender) {
        EXPECT_EQ(sender, m_button.data());
        ++clicks;
    };
    for (const bool enabled : {true, false}) {
        m_button->setEnabled(enabled);
        EXPECT_EQ(m_button->Enabled(), enabled);
        // Reads the state through Qt's property system too, where names are case-sensitive, so
        // this is not Qt's own "enabled".
        EXPECT_EQ(m_button->property("Enabled").toBool(), enabled);
        clicks = 0;
        m_button->click();
        EXPECT_EQ(clicks, enabled ? 1 : 0);
    }
}

TEST_F(TButtonFlatTest, AFailureInOnClickIsReportedAndStaysInside)
{
    m_button->OnClick = [](QObject *) {
        throw EHostError(QStringLiteral("Falhou aqui."));
    };
    dialogs().answerOk();
    // The exception has to end inside the button, since Qt does not support exceptions passing
    // through its signal and event code.
    EXPECT_NO_THROW(m_button->click());
    EXPECT_EQ(dialogs().texts(), QStringList {QStringLiteral("Falhou aqui.")});
}

} // namespace
