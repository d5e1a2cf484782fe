/*
 * Checks how report definition files are read and how their faults reach the user. The tests load
 * rows, point a job at a folder that holds a good, bad or absent definition, and run an engine
 * output on it. Outputs that must fail go through one helper, which scripts the error dialog,
 * expects the exception and hands back the dialog's text for comparison. Malformed files are made
 * by a text replacement in one valid definition, so a refusal can be traced to that change, and
 * the unchanged definition is run at the end as the counter-check.
 */
#include "ReportFixture.h"

#include "context/HostSettings.h"
#include "dialogs/ModalResult.h"
#include "errors/HostError.h"
#include "report/ReportDefinitionFile.h"
#include "report/ReportEngine.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

// A definition that reads; each malformed case below changes one thing in it.
const char *validDefinition = R"({
    "code": "TST001",
    "title": { "field": "IDRELATORIO", "text": "Teste" },
    "page": { "size": "A4", "orientation": "portrait" },
    "groups": [ { "fields": [ { "field": "CDFILIAL" } ], "text": "Filial {CDFILIAL}" } ],
    "columns": [ { "field": "NMSERVICO", "heading": "Serviço", "width": 20 } ],
    "pageFooter": [ { "right": "Página {page} de {pages}" } ]
})";

// Adds an engine and the failure helper to the fixture. The helper scripts its dialog answer
// before it runs the output, because the answer must be waiting when the error is shown.
class ReportDefinitionTest : public ReportFixture
{
protected:
    // Runs an output that must stop with one error; returns its text.
    QString failureOf(const std::function<void()> &output)
    {
        // The helper runs many times within one test; clearing first makes the count of one below
        // speak of this output alone.
        dialogs().clear();
        DialogAnswer ok;
        ok.result = mrOk;
        dialogs().expect(DialogKind::Error, ok);
        EXPECT_THROW(output(), EHostError);
        EXPECT_EQ(dialogs().shown().size(), 1) << "the error and nothing else";
        // The size check above does not stop the test, so an empty list can get here, and first()
        // must not be called on it.
        return dialogs().shown().isEmpty() ? QString() : dialogs().shown().first().text;
    }

    ReportEngine engine;
};

TEST_F(ReportDefinitionTest, TheReportOfReleasedMenusReads)
{
    // Reads the definition in the configured reports folder, not one written by the test, so a
    // change to that file's groups or columns has to be made here too.
    const auto definition =
        readReportDefinitionFile(HostSettings::instance().reportsDir(), QStringLiteral("CDP31401"));
    ASSERT_TRUE(definition.has_value());
    EXPECT_EQ(definition->titleField, QStringLiteral("IDRELATORIO"));
    // Stops the test when the number differs, since at(0) and at(1) below need both groups. The
    // outer group comes first: the central, then the branch.
    ASSERT_EQ(definition->groups.size(), 2);
    EXPECT_EQ(definition->groups.at(0).fields.at(0).field, QStringLiteral("CDCENTRAL"));
    EXPECT_EQ(definition->groups.at(1).fields.at(0).field, QStringLiteral("CDFILIAL"));
    QStringList fields;
    for (const ReportColumn &column : definition->columns)
        fields << column.field;
    // Compares the order as well as the names, because the list is built in the order the
    // definition gives its columns.
    EXPECT_EQ(fields,
              QStringList({"DTMESSTRING", "CDSERVFILI", "NMSERVICO", "META", "CUSTO", "IDRESTRICAO",
                           "IDASTERISCO", "IDZERADO", "VRCUSTOLIB", "DTREFECUSTMES",
                           "DTAPROCARDFILI", "IDCARDLIBAGRE"}));
    EXPECT_FALSE(definition->legend.isEmpty());
    EXPECT_EQ(ReportEngine::defaultTitle(QStringLiteral("CDP31401"),
                                         HostSettings::instance().reportsDir()),
              QStringLiteral("Liberação de cardápio"));
}

TEST_F(ReportDefinitionTest, AMissingDefinitionIsNamedAndNothingIsOutput)
{
    // Gives the report a row, so a lack of data cannot be what stops the outputs.
    loadRows({{"0001", "0001", "Filial Um", "00001", "Almoço", 1, 1}});
    const QString folder = m_dir.filePath(QStringLiteral("empty"));
    QDir().mkpath(folder);
    // A folder named like the file cannot be read as one either.
    QDir().mkpath(QDir(folder).filePath(QStringLiteral("CDP31402.json")));
    // The first place takes the code just as the job gave it, the second the folder.
    const QString expected = QStringLiteral("O arquivo contendo a definição do relatório de código "
                                            "'%1' não foi encontrado no diretório '%2'.");
    // Three ways to have no file: nothing by that name, a folder in its place, and a code that
    // carries a path. The last must come back in the message unchanged.
    for (const QString &code : {QStringLiteral("CDP31401"), QStringLiteral("CDP31402"),
                                QStringLiteral("../reports/CDP31401")}) {
        ReportJob missing = job(code);
        missing.reportsDir = folder;
        // The lambdas hold the job by reference, which works because they run within the same turn
        // of the loop that owns it.
        const QList<std::pair<const char *, std::function<void()>>> outputs = {
            {"print",
             [&] {
                 engine.print(missing);
             }},
            {"preview",
             [&] {
                 engine.preview(missing);
             }},
            {"save as",
             [&] {
                 engine.saveAs(missing);
             }},
            {"save as text",
             [&] {
                 engine.saveAsText(missing);
             }},
        };
        // Three codes through four outputs make twelve failures. The helper's count of one also
        // means that no save, print or preview dialog may be shown beside the error.
        for (const auto &[name, output] : outputs)
            EXPECT_EQ(failureOf(output), expected.arg(code, folder)) << name;
    }
    // QDir::Files leaves out the folder named CDP31402.json, so the expected list is empty
    // although the folder has an entry.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList()) << "nothing written";
}

TEST_F(ReportDefinitionTest, AMalformedDefinitionIsNamedWithItsFault)
{
    loadRows({{"0001", "0001", "Filial Um", "00001", "Almoço", 1, 1}});
    // One malformed definition: the text to find, what replaces it, and the fault as it stands in
    // the message after the file's path.
    struct Case
    {
        QString from;
        QString to;
        QString fault;
    };
    // Levels and counts past what a report keeps per row.
    const QString group = QStringLiteral(
        R"(, { "fields": [ { "field": "CDFILIAL" } ], "text": "Filial {CDFILIAL}" })");
    // One entry of counts.values. The lambda below joins n copies and ends with a comma, so that
    // the result fits directly before the "pageFooter" key.
    const QString count = QStringLiteral(R"({ "value": "S", "label": "sim" })");
    const auto counts = [&count](int n) {
        return QStringLiteral(R"("counts": { "field": "IDCARDLIBAGRE", "values": [ %1 ] }, )")
            .arg(QStringList(n, count).join(QStringLiteral(", ")));
    };
    const QList<Case> cases = {
        {"\"Filial {CDFILIAL}\" } ]", "\"Filial {CDFILIAL}\" }" + group.repeated(255) + " ]",
         "groups: tem mais de 255 níveis"},
        {"\"pageFooter\"", counts(256) + "\"pageFooter\"",
         "counts.values: tem mais de 255 valores"},
        {"\"code\"", "{\"code\"", "JSON mal formado na linha 2, coluna 6 (unterminated object)"},
        {"[ { \"field\": \"NMSERVICO\", \"heading\": \"Serviço\", \"width\": 20 } ]", "[ ]",
         "columns: não pode ser vazia"},
        {"\"columns\"", "\"colums\"", "colums: chave desconhecida"},
        {"\"width\": 20", "\"width\": \"20\"", "columns[0].width: deve ser um número"},
        {"\"width\": 20", "\"width\": 2.5", "columns[0].width: deve ser um número inteiro"},
        {"\"width\": 20", "\"width\": 20, \"align\": \"middle\"",
         "columns[0].align: deve ser left, right ou center"},
        {"\"width\": 20", "\"width\": 20, \"format\": \"0.0x\"",
         "columns[0].format: formato '0.0x' desconhecido"},
        {"Filial {CDFILIAL}", "Filial {NMFILIAL}",
         "groups[0].text: {NMFILIAL} não é um valor que o texto possa usar"},
        {"{pages}", "{paginas}",
         "pageFooter[0].right: {paginas} não é um valor que o texto possa usar"},
        {"\"width\": 20", "\"width\": 20, \"values\": [ \"S\" ]",
         "columns[0].values: deve ser um objeto"},
        {"\"width\": 20", "\"width\": 20, \"values\": { \"1\": 1 }",
         "columns[0].values.1: deve ser um texto"},
        {"{pages}", "{costType}",
         "pageFooter[0].right: {costType} não é um valor que o texto possa usar"},
        {"\"pageFooter\"", "\"parameters\": [ { \"name\": \"page\" } ], \"pageFooter\"",
         "parameters[0].name: 'page' é um valor do próprio relatório"},
        {"\"pageFooter\"",
         "\"parameters\": [ { \"name\": \"mes\" }, { \"name\": \"MES\" } ], \"pageFooter\"",
         "parameters[1].name: 'MES' repetido"},
        {"\"text\": \"Filial {CDFILIAL}\"",
         "\"text\": \"Filial {CDFILIAL}\", \"total\": \"{counts}\"",
         "groups[0].total: {counts} não é um valor que o texto possa usar"},
        {"\"pageFooter\"",
         "\"counts\": { \"field\": \"IDCARDLIBAGRE\", \"values\": [] }, \"pageFooter\"",
         "counts.values: não pode ser vazia"},
        {"\"A4\"", "\"B9\"", "page.size: tamanho 'B9' desconhecido (A3, A4, A5, Letter, Legal)"},
        {"\"portrait\"", "\"sideways\"", "page.orientation: deve ser portrait ou landscape"},
        {", \"text\": \"Teste\"", "", "title.text: é obrigatório"},
        {"\"field\": \"NMSERVICO\"", "\"field\": \"NM SERVICO\"",
         "columns[0].field: 'NM SERVICO' não é um nome de campo"},
        {"\"TST001\"", "\"TST002\"", "code: declara o relatório 'TST002' em vez de 'TST001'"},
    };
    for (const Case &c : cases) {
        // Starts again from the valid text, so the changes of earlier cases do not add up.
        QString text = QString::fromUtf8(validDefinition);
        // Without a match the replacement would do nothing, and the case would run on a valid
        // definition.
        ASSERT_TRUE(text.contains(c.from)) << c.from.toStdString();
        // Replaces all matches, so a new case needs a search text that stands once in the
        // definition, as those above do.
        text.replace(c.from, c.to);
        ReportJob malformed = job(QStringLiteral("TST001"));
        // Each case writes over the same TST001.json, so its output has to run before the next
        // case is prepared.
        malformed.reportsDir = definitionFolder(QStringLiteral("TST001"), text.toUtf8());
        const QString file = QDir(malformed.reportsDir).filePath(QStringLiteral("TST001.json"));
        EXPECT_EQ(
            failureOf([&] { engine.print(malformed); }),
            QStringLiteral("A definição de relatório '%1' é inválida: %2.").arg(file, c.fault))
            << c.fault.toStdString();
    }

    // A field the rows do not have.
    QString text = QString::fromUtf8(validDefinition);
    // XPTO is a well-formed field name, so the definition itself is valid; the fault shows only
    // against the fields of the dataset, and the message differs from the ones above.
    text.replace(QStringLiteral("\"field\": \"NMSERVICO\""), QStringLiteral("\"field\": \"XPTO\""));
    ReportJob unknown = job(QStringLiteral("TST001"));
    unknown.reportsDir = definitionFolder(QStringLiteral("TST001"), text.toUtf8());
    EXPECT_EQ(
        failureOf([&] { engine.preview(unknown); }),
        QStringLiteral("A definição de relatório '%1' lê o campo 'XPTO', que os dados não têm.")
            .arg(QDir(unknown.reportsDir).filePath(QStringLiteral("TST001.json"))));

    // As many levels and counts as a report keeps work.
    text = QString::fromUtf8(validDefinition);
    // The group already there and 254 more make 255 levels, the most that is accepted; 255 counts
    // below are the same limit.
    text.replace(QStringLiteral("\"Filial {CDFILIAL}\" } ]"),
                 "\"Filial {CDFILIAL}\" }" + group.repeated(254) + " ]");
    text.replace(QStringLiteral("\"pageFooter\""), counts(255) + "\"pageFooter\"");
    ReportJob widest = job(QStringLiteral("TST001"));
    widest.reportsDir = definitionFolder(QStringLiteral("TST001"), text.toUtf8());
    dialogs().clear();
    dialogs().answerSaveFile(scratch("widest.txt"));
    engine.saveAsText(widest);
    // The single row opens every level once, and each level writes the heading "Filial 0001",
    // which gives 255 lines.
    EXPECT_EQ(fileLines(scratch("widest.txt")).filter(QStringLiteral("Filial 0001")).size(), 255);

    // And the untouched definition works.
    ReportJob valid = job(QStringLiteral("TST001"));
    valid.reportsDir = definitionFolder(QStringLiteral("TST001"), validDefinition);
    dialogs().clear();
    dialogs().answerPreview();
    engine.preview(valid);
    // One row fits on one page, so the page count shows that the preview was really laid out.
    EXPECT_EQ(dialogs().shown().first().extra.value("pageCount").toInt(), 1);
}

} // namespace
