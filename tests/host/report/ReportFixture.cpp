/*
 * Prepares what the report tests share: a dataset with the release report's fields, rows written
 * into it from short test records, a job that points at that dataset, and readers for the files
 * written. A test loads its rows, takes a job, changes it where needed and gives it to an engine.
 * The job's clock, operator and parameters are fixed, so that tests can compare whole lines of
 * output.
 */
#include "ReportFixture.h"

#include "context/HostSettings.h"
#include "context/LoginContext.h"

#include "layouts/RowLayouts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

void ReportFixture::SetUp()
{
    GuiTestFixture::SetUp();
    ASSERT_TRUE(m_dir.isValid());
    // Declares the fields only when the dataset has none, so fields declared before this call are
    // kept.
    if (m_rows.fieldCount() == 0)
        declareServico(m_rows);
    LoginContext context;
    context.operatorCode = QStringLiteral("PLAN");
    setLoginContext(context);
}

// Fills a whole packet first and hands it over at the end, so the dataset never holds half of the
// new rows.
void ReportFixture::loadRows(const QList<ReportRow> &rows, const QString &title)
{
    DataPacket packet;
    for (const FieldLayout &field : servicoLayout())
        packet.addField(field.name, field.type, field.size);
    auto column = [&packet](const char *name) {
        return packet.fieldIndex(QLatin1String(name));
    };
    for (const ReportRow &row : rows) {
        const int r = packet.appendEmptyRow();
        packet.setValue(r, column("IDRELATORIO"), title);
        packet.setValue(r, column("IDASTERISCO"), row.outside);
        packet.setValue(r, column("CDCENTRAL"), row.central);
        // The central's name is made from its code, "0001" giving "Central 0001", which is what
        // the tests look for in headings.
        packet.setValue(r, column("NMCENTRAL"), QStringLiteral("Central %1").arg(row.central));
        packet.setValue(r, column("CDFILIAL"), row.branch);
        packet.setValue(r, column("NMFILIAL"), row.branchName);
        // The same month as the text put into DTMESSTRING below; change both together.
        packet.setValue(r, column("DTMES"), QDate(2026, 3, 1));
        packet.setValue(r, column("CDSERVFILI"), row.service);
        packet.setValue(r, column("NMSERVICO"), row.serviceName);
        packet.setValue(r, column("META"), row.target);
        packet.setValue(r, column("CUSTO"), row.cost);
        packet.setValue(r, column("IDRESTRICAO"), row.restricted);
        packet.setValue(r, column("DTMESSTRING"), QStringLiteral("03/2026"));
        packet.setValue(r, column("IDCARDLIBAGRE"), row.released);
        packet.setValue(r, column("DTREFECUSTMES"), QDate(2026, 2, 28));
        packet.setValue(r, column("DTAPROCARDFILI"), QDate(2026, 2, 15));
        packet.setValue(r, column("IDZERADO"), row.zeroCost);
        // The cost fills two fields, CUSTO and VRCUSTOLIB, so it is seen twice in a line: a cost
        // of 12.5 appears as 12,50 in both columns.
        packet.setValue(r, column("VRCUSTOLIB"), row.cost);
    }
    m_rows.setData(packet);
}

ReportJob ReportFixture::job(const QString &code)
{
    ReportJob job;
    job.reportCode = code;
    job.reportsDir = HostSettings::instance().reportsDir();
    // The job points at the fixture's own source, so it must not be used after the test object is
    // gone.
    job.source = &m_source;
    job.fallbackTitle = QStringLiteral("Título da lista");
    job.operatorCode = QStringLiteral("PLAN");
    // A fixed time instead of the clock; the outputs print it as 18/12/2026 às 09:05:07.
    job.printedAt = QDateTime(QDate(2026, 12, 18), QTime(9, 5, 7));
    job.parameters = releaseParameters();
    return job;
}

QHash<QString, QString> releaseParameters()
{
    return {{QStringLiteral("costType"), QStringLiteral("CUSTO MÉDIO")},
            {QStringLiteral("month"), QStringLiteral("03/2026")},
            {QStringLiteral("selection"),
             QStringLiteral("Seleção: central 0001, filiais 0001 e 0002, todos os serviços")},
            {QStringLiteral("filter"), QStringLiteral("Liberado e não liberado")}};
}

QString ReportFixture::definitionFolder(const QString &code, const QByteArray &text)
{
    // The folder depends on the code alone: a second call with the same code replaces the file of
    // the first and returns the same path.
    const QString folder = m_dir.filePath(QStringLiteral("defs-") + code);
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(code + QStringLiteral(".json")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    // Leaving the function destroys the file object, which flushes and closes it, so the text is
    // on disk for the caller.
    return folder;
}

QStringList ReportFixture::fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // A newline at the end makes split() return one empty piece more, "a\nb\n" giving three;
    // dropping it leaves the two real lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList ReportFixture::linesWith(const QString &text, const QString &needle)
{
    QStringList result;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // The search runs on the line before its blanks are squeezed, so a needle with single
        // blanks does not match where the line has wider gaps.
        if (line.contains(needle))
            result << line.simplified();
    }
    return result;
}
