/*
 * Drives a lookup button against a small in-memory dataset and checks which dialogs it shows, in
 * what order its events run and which row it leaves current. SetUp wires the button to the
 * dataset's source, an edit and an after-event that logs the current code. A lookup test calls
 * fill to load rows and close the dataset, queues the dialog answers, triggers the button and then
 * reads the recorded dialogs and the log. The answers must be queued first, because the dialogs
 * run within the click.
 */
#include "GuiTestFixture.h"
#include "components/TBtnPesquisa.h"
#include "data/TClientDataSetSource.h"
#include "dialogs/ModalResult.h"
#include "errors/HostError.h"

#include "core/ClientDataSet.h"
#include "core/DataPacket.h"
#include "core/Field.h"

#include <QLineEdit>
#include <QPointer>

namespace {

// Three centrals; NOTE is not shown in lists.
class TBtnPesquisaTest : public GuiTestFixture
{
protected:
    void SetUp() override
    {
        GuiTestFixture::SetUp();
        m_code = m_data.addField(QStringLiteral("CDFILIAL"), FieldType::Text, 4);
        m_code->setDisplayLabel(QStringLiteral("Código"));
        m_code->setDisplayWidth(6);
        m_data.addField(QStringLiteral("NMFILIAL"), FieldType::Text, 30)
            ->setDisplayLabel(QStringLiteral("Nome"));
        m_data.addField(QStringLiteral("NOTE"), FieldType::Text, 10)->setVisible(false);
        m_button->setTitle(QStringLiteral("Central"));
        m_button->setEmptyError(QStringLiteral("Não há filial cadastrada."));
        m_button->setDataSource(&m_source);
        m_button->setAssociate(m_edit.data());
        // Logs the code of the row that is current when the event fires, so a test sees both
        // whether the event ran and where the pick left the dataset.
        m_button->OnAfterPesq = [this](QObject *sender) {
            EXPECT_EQ(sender, m_button.data());
            m_afterCodes << m_code->AsString();
        };
    }

    // Loads codes 0001, 0002 and so on, under the same columns that SetUp declares. Keep rows at 9
    // or below: the number follows three zeros, so 10 would give 00010, five characters for a
    // field of size 4. With 0 the packet has columns but no rows.
    void fill(int rows)
    {
        DataPacket packet;
        packet.addField(QStringLiteral("CDFILIAL"), FieldType::Text, 4);
        packet.addField(QStringLiteral("NMFILIAL"), FieldType::Text, 30);
        packet.addField(QStringLiteral("NOTE"), FieldType::Text, 10);
        for (int i = 1; i <= rows; ++i)
            packet.appendRow({QStringLiteral("000%1").arg(i), QStringLiteral("Central %1").arg(i),
                              QStringLiteral("x")});
        m_data.setData(packet);
        m_data.Close(); // the button opens a closed source
    }

    TClientDataSet m_data;
    TField *m_code = nullptr;
    // Holds the address of m_data, so it is declared after it: members are destroyed in reverse
    // order and the source goes first.
    TClientDataSetSource m_source {&m_data};
    // Top-level widgets belong to the fixture, which deletes them after each test.
    QPointer<TBtnPesquisa> m_button = new TBtnPesquisa;
    QPointer<QLineEdit> m_edit = new QLineEdit;
    QStringList m_afterCodes;
};

TEST_F(TBtnPesquisaTest, TakesNoKeyboardFocus)
{
    EXPECT_EQ(m_button->focusPolicy(), Qt::NoFocus);
}

TEST_F(TBtnPesquisaTest, PickOrCancelDecidesWhetherTheAfterEventRuns)
{
    struct Case
    {
        int answerRow; // -1: cancel
        QStringList after;
        QString current;
    };
    // Answers count rows from 0, so 1 picks the second row, 0002. A cancel expects no after-event
    // and the dataset still on its first row.
    const Case cases[] = {
        {1, {QStringLiteral("0002")}, QStringLiteral("0002")},
        {2, {QStringLiteral("0003")}, QStringLiteral("0003")},
        {-1, {}, QStringLiteral("0001")},
    };
    for (const Case &c : cases) {
        // Refilling closes the dataset again, so each case starts from the same state, and the two
        // clears keep one case's records out of the next.
        fill(3);
        dialogs().clear();
        m_afterCodes.clear();
        if (c.answerRow >= 0)
            dialogs().answerLookupRow(c.answerRow);
        else
            dialogs().expect(DialogKind::Lookup, DialogAnswer {mrCancel, -1, {}, {}, {}, {}});
        m_button->click();
        ASSERT_EQ(dialogs().shown().size(), 1);
        const ShownDialog &shown = dialogs().shown().first();
        EXPECT_EQ(shown.kind, DialogKind::Lookup);
        EXPECT_EQ(shown.title, QStringLiteral("Central"));
        // Two titles for three fields: the hidden NOTE must not become a column.
        EXPECT_EQ(shown.columns, (QStringList {QStringLiteral("Código"), QStringLiteral("Nome")}));
        ASSERT_EQ(shown.rows.size(), 3);
        EXPECT_EQ(shown.rows.at(2),
                  (QStringList {QStringLiteral("0003"), QStringLiteral("Central 3")}));
        EXPECT_TRUE(m_data.Active());
        EXPECT_EQ(m_afterCodes, c.after);
        EXPECT_EQ(m_code->AsString(), c.current);
    }
}

TEST_F(TBtnPesquisaTest, BeforeEventRunsFirstAndItsFailureEndsTheLookup)
{
    fill(3);
    QStringList order;
    // Checks the state the handler is given: the flag starts true and the dataset is still closed.
    m_button->OnBeforePesq = [&](QObject *sender, bool &flag) {
        EXPECT_EQ(sender, m_button.data());
        EXPECT_TRUE(flag);
        EXPECT_FALSE(m_data.Active()) << "the source opens after the before-event";
        order << QStringLiteral("before");
        MensErro(QStringLiteral("Central deve ser informada."), true);
    };
    dialogs().answerOk();
    m_button->click();
    EXPECT_EQ(order, QStringList {QStringLiteral("before")});
    ASSERT_EQ(dialogs().shown().size(), 1); // the error once, no list
    EXPECT_EQ(dialogs().shown().first().kind, DialogKind::Error);
    EXPECT_EQ(dialogs().texts(), QStringList {QStringLiteral("Central deve ser informada.")});
    EXPECT_TRUE(m_afterCodes.isEmpty());
}

TEST_F(TBtnPesquisaTest, BeforeEventClearingTheFlagEndsTheLookupQuietly)
{
    fill(3);
    m_button->OnBeforePesq = [](QObject *, bool &flag) {
        flag = false;
    };
    // Calls execute directly because its result is wanted. A cleared flag is no failure, so no
    // dialog is expected.
    EXPECT_FALSE(m_button->execute());
    EXPECT_TRUE(dialogs().shown().isEmpty());
    EXPECT_TRUE(m_afterCodes.isEmpty());
}

TEST_F(TBtnPesquisaTest, EmptySourceShowsTheEmptyErrorAndNoList)
{
    fill(0);
    dialogs().answerOk();
    m_button->click();
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().kind, DialogKind::Error);
    EXPECT_EQ(dialogs().texts(), QStringList {QStringLiteral("Não há filial cadastrada.")});
    EXPECT_TRUE(m_afterCodes.isEmpty());
}

TEST_F(TBtnPesquisaTest, AfterEventFailureIsReportedOnce)
{
    fill(2);
    // Replaces the handler from SetUp, so nothing is logged here.
    m_button->OnAfterPesq = [](QObject *) {
        throw EHostError(QStringLiteral("Falha depois."));
    };
    // Two answers for two dialogs: the list takes row 0, then the error raised by the after-event
    // takes the OK.
    dialogs().answerLookupRow(0);
    dialogs().answerOk();
    m_button->click();
    EXPECT_EQ(dialogs().texts().last(), QStringLiteral("Falha depois."));
    EXPECT_EQ(dialogs().shown().size(), 2);
}

} // namespace
