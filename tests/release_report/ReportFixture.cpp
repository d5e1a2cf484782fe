/*
 * Brings the release screen to a validated choice, opens the print or log report over it through
 * CriaRelCardapio, and supplies the sample rows and text readers the tests compare with. SetUp has
 * to succeed first, since openReport takes its selection from that screen.
 */
#include "ReportFixture.h"

#include "release_screen/Cli_cdp31400.h"
#include "release_report/Cli_cdp31401.h"

#include "layouts/RowLayouts.h"
#include "core/Variant.h"

#include "components/TDateEditPlus.h"
#include "net/TNetConnection.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>

void ReportTest::SetUp()
{
    ReleaseScreenTest::SetUp();
    ASSERT_TRUE(m_dir.isValid());
    m_screen = openScreenAwayFromCentral();
    ASSERT_NE(m_screen, nullptr);
    m_screen->medCdCentral->setText(QStringLiteral("0100"));
    m_screen->depMesCard->lineEdit()->setText(monthMask);
    m_screen->netLibCardProd->Open();
    // Comes last, as it works on the central, month and connection set above.
    m_screen->ValidaDados();
}

void ReportTest::openReport(bool logMode, const DataPacket &rows,
                            const OpenReportProbe::Action &action)
{
    // The log shows its preview by itself on opening, so the answer must be waiting. In print mode
    // it would stay queued for a later dialog.
    if (logMode)
        dialogs().answerPreview();
    // Must exist before the report opens: the call below returns only once the report is closed.
    OpenReportProbe probe(action);
    CriaRelCardapio(logMode, logMode ? Variant::fromPacket(rows) : Variant(),
                    m_screen->servicosSelection(), 1);
    ASSERT_EQ(probe.reportsShown(), 1);
    // An assertion here leaves only this helper; the calling test goes on.
    ASSERT_FALSE(probe.actionFailed()) << "the test's action on the report failed";
}

QStringList fileLines(const QString &file)
{
    QFile input(file);
    // Records a failure and returns no lines, so the caller's own checks still run.
    if (!input.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << file.toStdString();
        return {};
    }
    // A newline at the end of the file gives one last, empty entry.
    return QString::fromUtf8(input.readAll()).split(QLatin1Char('\n'));
}

QStringList branchHeadings(const QString &text)
{
    QStringList codes;
    // Takes exactly four digits: "Filial: 0003 - " gives 0003. A repeated heading is listed again.
    const QRegularExpression heading(QStringLiteral("Filial: (\\d{4}) - "));
    for (auto it = heading.globalMatch(text); it.hasNext();)
        codes << it.next().captured(1);
    return codes;
}

DataPacket reportRows()
{
    const auto row = [](const char *branch, const char *name, const char *state) {
        return QVariantMap {{QStringLiteral("IDRELATORIO"), QStringLiteral("do servidor")},
                            {QStringLiteral("CDCENTRAL"), QStringLiteral("0100")},
                            {QStringLiteral("NMCENTRAL"), QStringLiteral("CENTRAL NORTE")},
                            {QStringLiteral("CDFILIAL"), QString::fromLatin1(branch)},
                            {QStringLiteral("NMFILIAL"), QString::fromLatin1(name)},
                            {QStringLiteral("DTMES"), QDateTime(QDate(2024, 5, 9), QTime(8, 0))},
                            {QStringLiteral("CDSERVFILI"), QStringLiteral("00002")},
                            {QStringLiteral("NMSERVICO"), QStringLiteral("ALMOÇO")},
                            {QStringLiteral("META"), 10.0},
                            {QStringLiteral("CUSTO"), 9.5},
                            {QStringLiteral("DTMESSTRING"), QStringLiteral("do servidor")},
                            {QStringLiteral("IDCARDLIBAGRE"), QString::fromLatin1(state)},
                            {QStringLiteral("VRCUSTOLIB"), 9.5}};
    };
    return packetOf(servicoLayout(),
                    {row("0003", "FILIAL HOSPITAL", "S"), row("0001", "FILIAL CENTRO", "S"),
                     row("0002", "FILIAL PORTO", "N")});
}
