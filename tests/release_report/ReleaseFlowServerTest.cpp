// The release, the log, the release from the log, the block and the print request through the
// screens against the real demo server: no recording fake, every call goes to the server.

#include "OpenReportProbe.h"
#include "RecordingReleaseService.h"
#include "ReleaseScreenFixture.h"
#include "ReportFixture.h"

#include "release_screen/Cli_cdp31400.h"
#include "release_report/Cli_cdp31401.h"
#include "release_report/TfrmRelCardNLib.h"

#include "core/ClientDataSet.h"

#include "busy/BusyIndicator.h"
#include "components/TButtonFlat.h"
#include "components/TDateEditPlus.h"
#include "dialogs/DialogLayer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

const QString libOk = QStringLiteral("Liberação realizada com sucesso.");
const QString confCardResMet = QStringLiteral(
    "Existem cardápios fora da meta ou com restrição contratual. Deseja liberá-los?");

// The demo's menus outside the target or under a contractual restriction, at central "0100".
const QStringList outsideTarget = {QStringLiteral("0001/00003"), QStringLiteral("0002/00002"),
                                   QStringLiteral("0003/00002"), QStringLiteral("0004/00003"),
                                   QStringLiteral("0015/00002")};
// Ten branches, three services each, the hospital and the barracks four.
constexpr int centralMenus = 32;
const char *const centralBranches = "0001 | 0002 | 0003 | 0004 | 0011 | 0012 | 0013 | 0014 | "
                                    "0015 | 0016";

class ReleaseFlowServer : public ReleaseScreenTest
{
protected:
    void SetUp() override
    {
        ReleaseScreenTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
    }

    // A month of the demo data (three from this one) that no other test of the suite writes.
    static QDate month(int offset)
    {
        const QDate today = QDate::currentDate();
        return QDate(today.year(), today.month(), 1).addMonths(offset);
    }

    TfrmLiberaCardProd &openWithChoice(QDate first, bool block)
    {
        TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
        EXPECT_NE(screen, nullptr);
        screen->medCdCentral->setText(QStringLiteral("0100"));
        screen->depMesCard->lineEdit()->setText(first.toString(QStringLiteral("MM/yyyy")));
        screen->rdgLiberaCardItems->button(block ? 1 : 0)->setChecked(true);
        return *screen;
    }

    void answerAuthorization()
    {
        DialogAnswer answer;
        answer.result = mrOk;
        answer.text = QStringLiteral("SUP");
        answer.secondText = server().demoPassword();
        dialogs().expect(DialogKind::Authorization, answer);
    }

    // "branch/service state" of every menu state the server keeps for the month.
    static QStringList states(QDate first)
    {
        QStringList rows;
        for (const QStringList &row :
             selectRows(QStringLiteral("SELECT CDFILIAL, CDSERVFILI, IDCARDLIBAGRE, "
                                       "DTREFECUSTMES FROM LIBCARDMES WHERE DTMES = ? ORDER BY "
                                       "CDFILIAL, CDSERVFILI"),
                        {first.toString(Qt::ISODate)}))
            rows << row.join(QLatin1Char('/'));
        return rows;
    }
    static QList<QStringList> audit(QDate first)
    {
        return selectRows(QStringLiteral("SELECT CDFILIAL || '/' || CDSERVFILI, IDACAO, "
                                         "CDOPERADOR, COALESCE(CDSUPERVISOR, '') FROM LOGLIBCARD "
                                         "WHERE DTMES = ? ORDER BY CDFILIAL, CDSERVFILI, NRLOG"),
                          {first.toString(Qt::ISODate)});
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

TEST_F(ReleaseFlowServer, ReleaseOutsideTheTargetThroughTheLogWithAnAuthorization)
{
    const QDate first = month(0);
    ASSERT_TRUE(audit(first).isEmpty());
    TfrmLiberaCardProd &screen = openWithChoice(first, false);
    const QString logPdf = path(QStringLiteral("log.pdf"));
    dialogs().answerPreview(logPdf);

    QStringList logMenus;
    QStringList afterFirst;
    qsizetype auditAfterFirst = 0;
    QStringList texts;
    OpenReportProbe report([&](TfrmRelCardNLib &log) {
        for (log.cdsServico->First(); !log.cdsServico->Eof(); log.cdsServico->Next())
            logMenus << log.cdsServico->FieldByName(QStringLiteral("CDFILIAL"))->AsString() + '/'
                    + log.cdsServico->FieldByName(QStringLiteral("CDSERVFILI"))->AsString();
        // Nothing was released by the check.
        EXPECT_TRUE(states(first).isEmpty());

        // Both packets, after the question and the supervisor's authorization.
        dialogs().answerYes();
        answerAuthorization();
        dialogs().answerOk();
        log.btnLiberar->click();
        afterFirst = states(first);
        auditAfterFirst = audit(first).size();

        // The same click again: a new authorization is asked, the server finds every menu in
        // the asked state already and records nothing twice.
        dialogs().answerYes();
        answerAuthorization();
        dialogs().answerOk();
        log.btnLiberar->click();

        // A third click whose authorization is cancelled sends nothing, and says so.
        dialogs().answerYes();
        dialogs().expect(DialogKind::Authorization, DialogAnswer {mrCancel});
        dialogs().answerOk();
        log.btnLiberar->click();
    });

    screen.sbtConfirma->click();

    ASSERT_EQ(report.reportsShown(), 1);
    EXPECT_TRUE(report.busyWhenShown());
    EXPECT_FALSE(report.actionFailed());
    EXPECT_EQ(joined(logMenus), joined(outsideTarget));
    const QString logText = pdfText(logPdf);
    EXPECT_TRUE(logText.contains(QStringLiteral("Log de cardápios não liberados")))
        << logText.toStdString();
    EXPECT_EQ(joined(branchHeadings(logText)), "0001 | 0002 | 0003 | 0004 | 0015");

    for (const ShownDialog &shown : dialogs().shown()) {
        if (shown.kind != DialogKind::Preview && shown.kind != DialogKind::Authorization)
            texts << shown.text;
    }
    EXPECT_EQ(joined(texts),
              joined({confCardResMet, libOk, confCardResMet, libOk, confCardResMet,
                      QStringLiteral("Autorização cancelada: nenhum cardápio foi liberado.")}));

    // Every menu of the central released, its cost reference date today.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    ASSERT_EQ(afterFirst.size(), centralMenus);
    for (const QString &state : afterFirst) {
        EXPECT_TRUE(state.contains(QStringLiteral("/S/"))) << state.toStdString();
        EXPECT_TRUE(state.endsWith(today)) << state.toStdString();
    }
    EXPECT_EQ(states(first), afterFirst);

    // One audit row per change, naming who released and who authorized; none from the repeats.
    const QList<QStringList> rows = audit(first);
    EXPECT_EQ(rows.size(), centralMenus);
    EXPECT_EQ(auditAfterFirst, rows.size());
    QStringList menus;
    for (const QStringList &row : rows) {
        menus << row.value(0);
        EXPECT_EQ(row.value(1), QStringLiteral("L"));
        EXPECT_EQ(row.value(2), QStringLiteral("ADMIN"));
        if (outsideTarget.contains(row.value(0))) {
            EXPECT_EQ(row.value(3), QStringLiteral("SUP")) << row.value(0).toStdString();
        }
    }
    menus.removeDuplicates();
    EXPECT_EQ(menus.size(), centralMenus);
    EXPECT_FALSE(busyIndicatorActive());
}

// The server decides from its own data at the release, not from the check's packet: a cleared
// menu whose target was lowered since the check needs an authorization that the plain release of
// the cleared services does not bring. The refusal is the server's, shown as it says it, and
// nothing is recorded.
TEST_F(ReleaseFlowServer, AMenuThatLeftItsTargetSinceTheCheckIsRefusedByTheServer)
{
    // Records nothing: the print request's month as well.
    const QDate first = month(1);
    TfrmLiberaCardProd &screen = openWithChoice(first, false);
    dialogs().answerPreview();
    QStringList texts;
    OpenReportProbe report([&](TfrmRelCardNLib &log) {
        const DatabaseChange lowerTarget(
            {QStringLiteral("UPDATE METACUSTO SET VRMETA = VRMETA / 1000 WHERE CDFILIAL = '0001' "
                            "AND CDSERVFILI = '00001'")},
            {QStringLiteral("UPDATE METACUSTO SET VRMETA = VRMETA * 1000 WHERE CDFILIAL = '0001' "
                            "AND CDSERVFILI = '00001'")});
        const qsizetype before = dialogs().shown().size();
        dialogs().answerNo().answerOk();
        log.btnLiberar->click();
        for (const ShownDialog &shown : dialogs().shown().mid(before))
            texts << shown.text;
    });

    screen.sbtConfirma->click();

    ASSERT_EQ(report.reportsShown(), 1);
    EXPECT_EQ(joined(texts),
              joined({confCardResMet,
                      QStringLiteral("A liberação de cardápios fora da meta ou com restrição "
                                     "contratual precisa de autorização.")}));
    EXPECT_TRUE(states(first).isEmpty());
    EXPECT_TRUE(audit(first).isEmpty());
    EXPECT_FALSE(busyIndicatorActive());
}

TEST_F(ReleaseFlowServer, ABlockByAnOperatorOutsideTheFirstGroupIsRefusedAndTheSupervisorBlocks)
{
    const QDate first = month(2);
    for (const char *operatorCode : {"PLAN"}) {
        SCOPED_TRACE(operatorCode);
        logIn(QString::fromLatin1(operatorCode));
        TfrmLiberaCardProd &screen = openWithChoice(first, true);
        dialogs().answerOk();
        screen.sbtConfirma->click();
        EXPECT_EQ(joined(dialogs().texts()),
                  "Operador não tem permissão para cancelar liberação do cardápio para produção.");
        EXPECT_TRUE(states(first).isEmpty());
        EXPECT_TRUE(audit(first).isEmpty());
        dialogs().clear();
        screen.Close();
        processEvents();
    }

    // The first group's member (the supervisor) blocks: the check records it and lists the menus
    // outside the target in the log, which opens with the animation stopped.
    logIn(QStringLiteral("SUP"));
    TfrmLiberaCardProd &screen = openWithChoice(first, true);
    dialogs().answerYes().answerPreview();
    OpenReportProbe report;
    screen.sbtConfirma->click();
    EXPECT_EQ(report.reportsShown(), 1);
    EXPECT_FALSE(report.busyWhenShown());
    const QStringList blocked = states(first);
    ASSERT_EQ(blocked.size(), centralMenus);
    for (const QString &state : blocked)
        EXPECT_TRUE(state.contains(QStringLiteral("/N"))) << state.toStdString();
    for (const QStringList &row : audit(first))
        EXPECT_EQ(row.value(1), QStringLiteral("B"));
}

TEST_F(ReleaseFlowServer, ThePrintRequestFetchesTheMonthsRows)
{
    const QDate first = month(1);
    TfrmLiberaCardProd &screen = openWithChoice(first, true);
    const QString notReleased = path(QStringLiteral("not-released.txt"));
    int rowsBeforeOutput = -1;
    int released = -1;
    QStringList titles;
    OpenReportProbe report([&](TfrmRelCardNLib &print) {
        rowsBeforeOutput = print.cdsServico->RecordCount();
        print.chbLiberado->setChecked(false);
        dialogs().answerSaveFile(notReleased);
        print.mnuSalvarTexto->trigger();
        for (print.cdsServico->First(); !print.cdsServico->Eof(); print.cdsServico->Next())
            titles << print.cdsServico->FieldByName(QStringLiteral("IDRELATORIO"))->AsString();
        titles.removeDuplicates();

        print.chbLiberado->setChecked(true);
        print.chbNLiberado->setChecked(false);
        dialogs().answerPreview();
        print.sbtPreview->click();
        released = print.cdsServico->RecordCount();
    });

    screen.sbtImprimir->click();

    ASSERT_EQ(report.reportsShown(), 1);
    EXPECT_FALSE(report.actionFailed());
    EXPECT_EQ(rowsBeforeOutput, 0);
    EXPECT_EQ(joined(titles), "Liberação de cardápio");
    EXPECT_EQ(released, 0);
    const QStringList lines = fileLines(notReleased);
    EXPECT_EQ(joined(branchHeadings(lines.join(QLatin1Char('\n')))), centralBranches);
    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(first.toString(QStringLiteral("MM/yyyy"))));
}

} // namespace
