/*
 * Runs the release service functions against a real server and loads the answers into the datasets
 * declared by the row layouts. A call returns a raw result, CheckResultServ yields its content or
 * raises the service's refusal as EHostError, and setData loads the packet. The release tests
 * first run the check of a month, because the packets it returns are what they send back for
 * release. Service arguments taken by reference are held in local variables, as the calls may
 * write to them.
 */
#include "RealServerTest.h"

#include "protocol/ReleaseServiceCalls.h"
#include "layouts/RowLayouts.h"
#include "protocol/ServerObjectNames.h"

#include "dialogs/ModalResult.h"
#include "errors/HostError.h"
#include "net/CheckResultServ.h"
#include "net/TNetConnection.h"
#include "remote/Autoriza.h"

#include "core/ClientDataSet.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

const QString central = QStringLiteral("0100");
const QString operador = QStringLiteral("ADMIN");
constexpr int costType = 1;

// Calls run in the demo's current month or, for the releases, months of their own, so that the
// tests do not see each other's releases.
QDate firstDayOf(int monthsFromNow)
{
    const QDate today = QDate::currentDate();
    // addMonths shortens a day that the target month lacks, and starting from day 1 rules that
    // out. In November an offset of 2 gives 1 January of the next year.
    return QDate(today.year(), today.month(), 1).addMonths(monthsFromNow);
}

QDate lastDayOf(int monthsFromNow)
{
    const QDate first = firstDayOf(monthsFromNow);
    // daysInMonth() knows leap years, so the range for February 2028 ends on the 29th.
    return QDate(first.year(), first.month(), first.daysInMonth());
}

// Moves the dataset's own cursor and leaves it past the last row, so a caller that needs a current
// row afterwards has to position it again.
QStringList column(TClientDataSet &dataSet, const QString &name)
{
    QStringList values;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        values.append(dataSet.FieldByName(name)->AsString());
    return values;
}

class ReleaseServiceServerTest : public RealServerTest
{
protected:
    void SetUp() override
    {
        RealServerTest::SetUp();
        aim(netLibCardProd, LibCardProdServerName);
        netLibCardProd.Open();
    }

    // Runs the check of a month and loads its two packets.
    void check(int monthsFromNow, TClientDataSet &resultado, TClientDataSet &servLiberados)
    {
        QString filiais = QStringLiteral("T");
        QString servicos = QStringLiteral("T");
        const Variant result = CheckResultServ(
            Verif_RestricaoCusto(netLibCardProd, filiais, servicos, firstDayOf(monthsFromNow),
                                 lastDayOf(monthsFromNow), QStringLiteral("S"), operador, costType,
                                 central),
            true, 0);
        // A failed assertion leaves only this helper. The calling test goes on with datasets that
        // were not filled, so it makes its own assertions on them.
        ASSERT_EQ(result.type(), Variant::Type::Array);
        ASSERT_EQ(result.toArray().size(), 2);
        // The order is part of the service's contract: element 0 is the log of checked menus and
        // element 1 the services cleared for release. Swapped, the shorter packet would lack
        // fields that resultado declares.
        resultado.setData(result.toArray()[0]);
        servLiberados.setData(result.toArray()[1]);
    }

    TNetConnection netLibCardProd;
};

TEST_F(ReleaseServiceServerTest, OperatorGroupsLoadIntoTheirDataset)
{
    TClientDataSet cdsGrupoInformado;
    // The fields are declared before loading, so that setData binds the packet to them and a
    // packet lacking one of them is refused.
    declareGrupoInformado(cdsGrupoInformado);
    cdsGrupoInformado.setData(
        CheckResultServ(getAutorizacao(netLibCardProd, QStringLiteral("LRCD")), true, 0));
    ASSERT_FALSE(cdsGrupoInformado.IsEmpty());
    // first() needs a non-empty list, which the assertion above ensures. Only the first row's code
    // is measured.
    EXPECT_EQ(column(cdsGrupoInformado, QStringLiteral("CDGRUPOPER")).first().size(), 2);
}

TEST_F(ReleaseServiceServerTest, MonthsLoadInBothForms)
{
    QString servicos = QStringLiteral("T");
    QString filiais = QStringLiteral("T");
    TClientDataSet centralMonths;
    declareMesCard(centralMonths);
    centralMonths.setData(
        CheckResultServ(getMesCard(netLibCardProd, central, servicos, filiais), true, 0));
    // The demo's three months of menus, each once.
    EXPECT_EQ(centralMonths.RecordCount(), 3);
    for (centralMonths.First(); !centralMonths.Eof(); centralMonths.Next())
        EXPECT_FALSE(centralMonths.FieldByName(QStringLiteral("DTORDENA"))->IsNull());

    // const selects the form of getMesCard that does not write the branch back; a plain variable
    // would select the form used above.
    const QString filial = QStringLiteral("0001");
    TClientDataSet branchMonths;
    declareMesCard(branchMonths);
    branchMonths.setData(
        CheckResultServ(getMesCard(netLibCardProd, central, servicos, filial), true, 0));
    // Branch 0001 alone has menus in the same three months, so narrowing the call to it must not
    // lower the count.
    EXPECT_EQ(branchMonths.RecordCount(), 3);
}

TEST_F(ReleaseServiceServerTest, ServicesLoadWithTheirKeys)
{
    QString filiais = QStringLiteral("'0001','0003'");
    TClientDataSet cdsPesqServ;
    declarePesqServ(cdsPesqServ);
    cdsPesqServ.setData(CheckResultServ(getPesqServ(netLibCardProd, filiais, central), true, 0));
    ASSERT_FALSE(cdsPesqServ.IsEmpty());
    QSet<QString> branches;
    for (cdsPesqServ.First(); !cdsPesqServ.Eof(); cdsPesqServ.Next()) {
        const QString branch = cdsPesqServ.FieldByName(QStringLiteral("CDFILIAL"))->AsString();
        branches.insert(branch);
        // The key is the branch code followed directly by the service code: branch 0001 and
        // service 01 give 000101.
        EXPECT_EQ(cdsPesqServ.FieldByName(QStringLiteral("CDCHAVE"))->AsString(),
                  branch + cdsPesqServ.FieldByName(QStringLiteral("CDSERVFILI"))->AsString());
    }
    // Comparing sets fails when a requested branch is absent and also when one that was not asked
    // for, such as 0002, slips in. The extra parentheses keep the commas in the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(branches, (QSet<QString> {QStringLiteral("0001"), QStringLiteral("0003")}));
}

TEST_F(ReleaseServiceServerTest, TheCheckLoadsBothElementsAndTheLogKeepsItsReleaseMark)
{
    TClientDataSet cdsResultado;
    TClientDataSet cdsServLiberados;
    declareResultado(cdsResultado);
    declareServLiberados(cdsServLiberados);
    check(0, cdsResultado, cdsServLiberados);

    // The demo has menus outside their target and menus inside it in every month.
    ASSERT_FALSE(cdsResultado.IsEmpty());
    ASSERT_FALSE(cdsServLiberados.IsEmpty());
    const DataPacket log = cdsResultado.Data();
    const int mark = log.fieldIndex(QStringLiteral("IDCARDLIBAGRE"));
    ASSERT_GE(mark, 0) << "element 0 lost the field the report filters on";
    // The dataset declares no such field, so the lookup gives null although the packet still
    // carries the column. That is why the mark is read from the packet, by column index.
    EXPECT_EQ(cdsResultado.FindField(QStringLiteral("IDCARDLIBAGRE")), nullptr);
    for (int row = 0; row < log.rowCount(); ++row)
        EXPECT_EQ(log.value(row, mark).toString(), QStringLiteral("N"));

    // The log loads into the report's dataset too.
    TClientDataSet cdsServico;
    declareServico(cdsServico);
    // Possible only because the packet kept IDCARDLIBAGRE, a field that cdsServico declares and
    // cdsResultado does not.
    cdsServico.setData(log);
    EXPECT_EQ(cdsServico.RecordCount(), cdsResultado.RecordCount());
}

TEST_F(ReleaseServiceServerTest, AReleaseShowsInTheReport)
{
    TClientDataSet cdsResultado;
    TClientDataSet cdsServLiberados;
    declareResultado(cdsResultado);
    declareServLiberados(cdsServLiberados);
    check(1, cdsResultado, cdsServLiberados);
    ASSERT_FALSE(cdsServLiberados.IsEmpty());
    // Gathered before the release, in the form 0001/01, so that the report rows can be compared
    // with what was really sent.
    QSet<QString> cleared;
    for (cdsServLiberados.First(); !cdsServLiberados.Eof(); cdsServLiberados.Next())
        cleared.insert(cdsServLiberados.FieldByName(QStringLiteral("CDFILIAL"))->AsString()
                       + QLatin1Char('/')
                       + cdsServLiberados.FieldByName(QStringLiteral("CDSERVFILI"))->AsString());

    QString flag = QStringLiteral("S");
    // The cleared packet goes back as the dataset holds it. The content of the answer is not used;
    // the call matters for the error it would raise.
    CheckResultServ(Exec_Liberacao(netLibCardProd, cdsServLiberados.DataVariant(), firstDayOf(1),
                                   operador, flag),
                    true, 0);

    QString filiais = QStringLiteral("T");
    QString servicos = QStringLiteral("T");
    TClientDataSet cdsServico;
    declareServico(cdsServico);
    cdsServico.setData(
        CheckResultServ(Exec_Relatorio(netLibCardProd, filiais, servicos, firstDayOf(1),
                                       lastDayOf(1), operador, costType, central),
                        true, 0));
    ASSERT_FALSE(cdsServico.IsEmpty());
    QStringList keys;
    for (cdsServico.First(); !cdsServico.Eof(); cdsServico.Next()) {
        const QString key = cdsServico.FieldByName(QStringLiteral("CDFILIAL"))->AsString()
            + QLatin1Char('/') + cdsServico.FieldByName(QStringLiteral("CDSERVFILI"))->AsString();
        keys.append(key);
        // Tests both directions: a released service must show "S" and a service that was not
        // released must still show "N".
        EXPECT_EQ(cdsServico.FieldByName(QStringLiteral("IDCARDLIBAGRE"))->AsString(),
                  cleared.contains(key) ? QStringLiteral("S") : QStringLiteral("N"))
            << key.toStdString();
    }
    QStringList sorted = keys;
    sorted.sort();
    // Sorting the joined keys equals sorting by branch and then by service as long as the branch
    // codes have the same length.
    EXPECT_EQ(keys, sorted); // the report's index
}

TEST_F(ReleaseServiceServerTest, ReleasingTheLogTooNeedsTheSupervisorsAuthorization)
{
    TClientDataSet cdsResultado;
    TClientDataSet cdsServLiberados;
    declareResultado(cdsResultado);
    declareServLiberados(cdsServLiberados);
    check(2, cdsResultado, cdsServLiberados);
    ASSERT_FALSE(cdsResultado.IsEmpty());

    QString flag = QStringLiteral("S");
    // The same call is made before and after the authorization, so the grant is the only thing
    // that differs between refusal and success. Unlike Exec_Liberacao, it sends the log as a
    // second packet.
    const auto releaseAll = [&] {
        return Exec_LiberacaoTodos(netLibCardProd, cdsServLiberados.DataVariant(),
                                   cdsResultado.DataVariant(), firstDayOf(2), operador, flag);
    };
    // Without a grant the service refuses inside its result.
    try {
        CheckResultServ(releaseAll(), false, 0);
        ADD_FAILURE() << "released without authorization";
    } catch (const EHostError &error) {
        // The wording belongs to the service, so the test asks only that the refusal carries a
        // text.
        EXPECT_FALSE(error.message().isEmpty());
    }

    DialogAnswer answer;
    answer.result = mrOk;
    answer.text = QStringLiteral("SUP");
    answer.secondText = server().demoPassword();
    // The supervisor's answer has to be queued before Autoriza runs, since the dialog is asked for
    // inside that call.
    dialogs().expect(DialogKind::Authorization, answer);
    // The authorization goes through the same connection that releaseAll uses, so the server can
    // relate the grant to the later release.
    ASSERT_TRUE(Autoriza(&netLibCardProd, 9, QStringLiteral("LIBERACAO_CARDAPIO"), QString()));
    EXPECT_NO_THROW(CheckResultServ(releaseAll(), false, 0));
    EXPECT_EQ(flag, QStringLiteral("S"));
}

} // namespace
