/*
 * Checks PesquisaListaMsg, which lets the user choose rows of a dataset by key and keeps the
 * choice in a selection string passed by reference. The fixture holds the dataset and its source,
 * while the dialogs are answered from a script and recorded, so no real list opens. Each test
 * prepares the data and an answer, calls the function, then compares the selection, the recorded
 * dialogs and, where present, the mark column. The failing paths must leave the selection as it
 * was.
 */
#include "GuiTestFixture.h"
#include "components/PesquisaListaMsg.h"
#include "data/TClientDataSetSource.h"
#include "dialogs/ModalResult.h"
#include "errors/HostError.h"

#include "core/ClientDataSet.h"
#include "core/DataPacket.h"
#include "core/Field.h"

#include <optional>

namespace {

// The part before the bar is the dialog's title; the part after it is the message for an empty
// source.
const QString kTitle = QStringLiteral("Filial Agregada|Não há filial agregada cadastrada.");

class PesquisaListaMsgTest : public GuiTestFixture
{
protected:
    // Loads one row per code and leaves the dataset closed, so that the search has to open it
    // itself. The first Close() is for later cases, where the search before has left the dataset
    // open.
    void fill(const QStringList &codes)
    {
        m_data.Close();
        DataPacket packet;
        packet.addField(QStringLiteral("CDFILIAL"), FieldType::Text, 4);
        packet.addField(QStringLiteral("NMFILIAL"), FieldType::Text, 30);
        for (const QString &code : codes)
            packet.appendRow({code, QStringLiteral("Filial ") + code});
        m_data.setData(packet);
        m_data.Close();
    }

    TClientDataSet m_data;
    // Points to m_data, which is declared first and therefore destroyed last.
    TClientDataSetSource m_source {&m_data};
};

TEST_F(PesquisaListaMsgTest, ChosenKeysComeBackAsASelectionString)
{
    struct Case
    {
        QString before;
        QString answer;
        QString after;
    };
    // The result is in quoted form whatever the answer looked like: a bare 0002 becomes '0002'. A
    // quote inside a key is doubled, so O'K is written 'O''K'. A new choice replaces the old
    // selection and is not added to it.
    const Case cases[] = {
        {QString(), QStringLiteral("'0002','ab01'"), QStringLiteral("'0002','ab01'")},
        {QStringLiteral("'0002'"), QStringLiteral("'0003'"), QStringLiteral("'0003'")},
        {QStringLiteral("T"), QStringLiteral("0002"), QStringLiteral("'0002'")},
        {QString(), QStringLiteral("'O''K'"), QStringLiteral("'O''K'")},
    };
    for (const Case &c : cases) {
        fill({QStringLiteral("0002"), QStringLiteral("0003"), QStringLiteral("ab01"),
              QStringLiteral("O'K")});
        // Forgets the dialogs of the previous case; otherwise the count of one below would fail
        // from the second case on.
        dialogs().clear();
        dialogs().answerSelection(c.answer);
        QString selection = c.before;
        EXPECT_TRUE(
            PesquisaListaMsg(&m_source, QStringLiteral("CDFILIAL"), kTitle, false, selection));
        EXPECT_EQ(selection, c.after);
        ASSERT_EQ(dialogs().shown().size(), 1);
        const ShownDialog &shown = dialogs().shown().first();
        EXPECT_EQ(shown.kind, DialogKind::MultiSelect);
        EXPECT_EQ(shown.title, QStringLiteral("Filial Agregada"));
        EXPECT_EQ(shown.emptyMessage, QStringLiteral("Não há filial agregada cadastrada."));
        EXPECT_EQ(shown.keyColumn, QStringLiteral("CDFILIAL"));
        // The earlier selection reaches the dialog unchanged, even the "T" that is no key.
        EXPECT_EQ(shown.selection, c.before);
        EXPECT_EQ(shown.rows.size(), 4);
        EXPECT_TRUE(m_data.Active()) << "the search opens a closed source";
    }
}

TEST_F(PesquisaListaMsgTest, CancelOrNothingChosenKeepsTheSelection)
{
    const QString befores[] = {QString(), QStringLiteral("'0002'"), QStringLiteral("T")};
    for (const QString &before : befores) {
        // Cancelling and confirming with nothing chosen must look the same to the caller: false,
        // with the selection untouched.
        for (const bool cancel : {true, false}) {
            fill({QStringLiteral("0002"), QStringLiteral("0003")});
            dialogs().clear();
            if (cancel)
                dialogs().expect(DialogKind::MultiSelect,
                                 DialogAnswer {mrCancel, -1, {}, {}, {}, {}});
            else
                dialogs().answerSelection(QString());
            QString selection = before;
            EXPECT_FALSE(
                PesquisaListaMsg(&m_source, QStringLiteral("CDFILIAL"), kTitle, false, selection));
            EXPECT_EQ(selection, before) << cancel;
        }
    }
}

// A source with the mark column IDMARCADO keeps in it, row by row, whether the row is in the
// selection the search leaves: "S" for a chosen row, "N" for any other.
TEST_F(PesquisaListaMsgTest, TheMarkColumnFollowsTheSelection)
{
    // Built by hand because fill() has no mark column. The rows start out marked "N".
    m_data.Close();
    DataPacket packet;
    packet.addField(QStringLiteral("IDMARCADO"), FieldType::Text, 1);
    packet.addField(QStringLiteral("CDCHAVE"), FieldType::Text, 9);
    for (const char *key : {"000100001", "000100002", "000200001"})
        packet.appendRow({QStringLiteral("N"), QString::fromLatin1(key)});
    m_data.setData(packet);

    const auto marks = [this] {
        QStringList result;
        for (int row = 0; row < m_data.RecordCount(); ++row)
            result.append(m_source.fieldValue(row, QStringLiteral("IDMARCADO")).toString());
        return result;
    };
    struct Case
    {
        const char *name;
        std::optional<QString> answer; // nothing: cancelled
        QStringList marks;
    };
    // The order of the cases matters: selection and marks carry over, so the cancelled case
    // expects what the second case left.
    const Case cases[] = {
        {"two chosen",
         QStringLiteral("'000100001','000200001'"),
         {QStringLiteral("S"), QStringLiteral("N"), QStringLiteral("S")}},
        {"another choice unmarks the earlier rows",
         QStringLiteral("'000100002'"),
         {QStringLiteral("N"), QStringLiteral("S"), QStringLiteral("N")}},
        {"cancelled keeps the selection and its marks",
         std::nullopt,
         {QStringLiteral("N"), QStringLiteral("S"), QStringLiteral("N")}},
    };
    // Declared outside the loop so that each search starts from the selection of the one before.
    QString selection;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().clear();
        if (c.answer)
            dialogs().answerSelection(*c.answer);
        else
            dialogs().answerCancel();
        PesquisaListaMsg(&m_source, QStringLiteral("CDCHAVE"), QStringLiteral("Serviço|Nada."),
                         false, selection);
        EXPECT_EQ(marks(), c.marks);
        // Writing the marks must not leave the dataset in the middle of an edit.
        EXPECT_EQ(m_data.state(), TClientDataSet::State::Browse);
    }
    // The marks travel with the dataset's packet.
    const DataPacket sent = m_data.Data();
    // Row 1, column 0: the row chosen by the second case and kept by the cancelled one.
    EXPECT_EQ(sent.value(1, 0).toString(), QStringLiteral("S"));
}

TEST_F(PesquisaListaMsgTest, EmptySourceShowsTheEmptyMessageAndNoList)
{
    fill({});
    // Answers the message box that replaces the list.
    dialogs().answerOk();
    QString selection = QStringLiteral("'0002'");
    // A try block instead of EXPECT_THROW, because the exception itself is examined: it must say
    // that its message has already been shown.
    try {
        PesquisaListaMsg(&m_source, QStringLiteral("CDFILIAL"), kTitle, false, selection);
        FAIL() << "no failure";
    } catch (const EHostError &error) {
        EXPECT_TRUE(error.alreadyShown());
    }
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().kind, DialogKind::Error);
    EXPECT_EQ(dialogs().texts(),
              QStringList {QStringLiteral("Não há filial agregada cadastrada.")});
    // The selection survives although its key is not in the empty source.
    EXPECT_EQ(selection, QStringLiteral("'0002'"));
}

TEST_F(PesquisaListaMsgTest, AnAnswerOutsideTheListIsRefused)
{
    // An unknown key, a word that is no key, and a list with a trailing comma. The last is refused
    // although 0002 itself exists.
    const QString answers[] = {QStringLiteral("'9999'"), QStringLiteral("T"),
                               QStringLiteral("'0002',")};
    for (const QString &answer : answers) {
        fill({QStringLiteral("0002"), QStringLiteral("0003")});
        dialogs().clear();
        dialogs().answerSelection(answer);
        QString selection = QStringLiteral("'0003'");
        EXPECT_THROW(
            PesquisaListaMsg(&m_source, QStringLiteral("CDFILIAL"), kTitle, false, selection),
            EHostError)
            << answer.toStdString();
        // The selection must not be touched before the answer has been checked in full.
        EXPECT_EQ(selection, QStringLiteral("'0003'"));
    }
}

TEST_F(PesquisaListaMsgTest, UnknownKeyFieldIsAnError)
{
    fill({QStringLiteral("0002")});
    QString selection;
    // Any exception type will do here; what counts is that the call fails before a dialog opens,
    // which the next check confirms.
    EXPECT_ANY_THROW(
        PesquisaListaMsg(&m_source, QStringLiteral("CDCHAVE"), kTitle, false, selection));
    EXPECT_TRUE(dialogs().shown().isEmpty());
    EXPECT_TRUE(selection.isEmpty());
}

} // namespace
