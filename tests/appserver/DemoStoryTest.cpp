// The demo dataset tells the story the guides and the demo table describe: two centrals with
// about twenty branches, three or four services each, three months of menus in which every
// central has menus within their target, outside it, restricted and released, and the groups
// of the three operators.

#include "ServerTestFixture.h"

#include <QSet>

// Runs against a server whose demo data includes earlier releases, which the tests on LIBCARDMES
// and its audit rows need.
class DemoStoryTest : public ServerTest
{
protected:
    // Only demoReleases differs from the default options, so the rest of the set-up is that of the
    // other server tests.
    AppServerProcess::Options options() const override
    {
        AppServerProcess::Options withReleases;
        withReleases.demoReleases = true;
        return withReleases;
    }
};

// Counts straight in the tables, without going through the server's methods: first the branches
// and services of each central, then the branches each operator may work with.
TEST_F(DemoStoryTest, branchesServicesAndRights)
{
    for (const QString &central : {QStringLiteral("0100"), QStringLiteral("0200")}) {
        SCOPED_TRACE(central.toStdString());
        // The join drops a branch that has no services, so such a branch would show as a count
        // below 10 and not as a row with zero.
        const auto branches = database().rows(
            QStringLiteral("SELECT F.CDFILIAL, COUNT(S.CDSERVFILI) FROM FILIAL F JOIN SERVFILI S "
                           "ON S.CDFILIAL = F.CDFILIAL WHERE F.CDFILCENTPME = ? GROUP BY "
                           "F.CDFILIAL"),
            {central});
        EXPECT_EQ(branches.size(), 10);
        for (const QVariantList &branch : branches) {
            EXPECT_GE(branch[1].toInt(), 3) << branch[0].toString().toStdString();
            EXPECT_LE(branch[1].toInt(), 4) << branch[0].toString().toStdString();
        }
    }
    struct Right
    {
        const char *op;
        const char *central;
        int branches; // of that central the operator may work with
    };
    // PLAN is limited to the first central: the 0 expected at 0200 is as much a part of the story
    // as the tens. COUNT gives a row even when nothing matches, so the 0 is a real value.
    for (const Right &r :
         {Right {"ADMIN", "0100", 10}, Right {"ADMIN", "0200", 10}, Right {"SUP", "0200", 10},
          Right {"PLAN", "0100", 10}, Right {"PLAN", "0200", 0}}) {
        SCOPED_TRACE(std::string(r.op) + " at " + r.central);
        EXPECT_EQ(database()
                      .scalar(QStringLiteral("SELECT COUNT(*) FROM OPERFILIAL O JOIN FILIAL F ON "
                                             "F.CDFILIAL = O.CDFILIAL WHERE O.CDOPERADOR = ? AND "
                                             "F.CDFILCENTPME = ?"),
                              {QLatin1String(r.op), QLatin1String(r.central)})
                      .toInt(),
                  r.branches);
    }
}

// Checks the groups in the tables and then their effect, by asking the server for an authorization
// in the name of two operators.
TEST_F(DemoStoryTest, groupsOfTheOperators)
{
    struct Membership
    {
        const char *op;
        const char *code;
        int order; // 0: in no group of the code
    };
    const Membership cases[] = {
        {"ADMIN", "LRCD", 1}, {"ADMIN", "LCMR", 1}, {"SUP", "LRCD", 1},
        {"SUP", "LCMR", 1},   {"PLAN", "LRCD", 0},  {"PLAN", "LCMR", 0},
    };
    for (const Membership &m : cases) {
        SCOPED_TRACE(std::string(m.op) + " in " + m.code);
        // An operator can be in several groups that hold the code, so the lowest order is taken.
        // With no such group MIN gives null, which the comparison below turns into the 0 of the
        // cases.
        const QVariant order = database().scalar(
            QStringLiteral(
                "SELECT MIN(A.NRORDEM) FROM AUTORIZGRUPO A JOIN OPERGRUPOP O ON "
                "O.CDGRUPOPER = A.CDGRUPOPER WHERE O.CDOPERADOR = ? AND A.CDAUTORIZ = ?"),
            {QLatin1String(m.op), QLatin1String(m.code)});
        EXPECT_EQ(order.isNull() ? 0 : order.toInt(), m.order);
    }
    // Only the supervisor may grant the release of menus outside their target.
    const QString token = loginAs(QStringLiteral("PLAN"));
    // The session is PLAN's in both calls and the password argument is the same. Only the operator
    // named as the authorizer changes, and that decides between acceptance and refusal.
    EXPECT_EQ(client().authorize(token, QStringLiteral("SUP"), server().demoPassword()).status,
              200);
    EXPECT_NE(client().authorize(token, QStringLiteral("PLAN"), server().demoPassword()).status,
              200);
}

// Every month of every central shows each case, for two cost types, and the releases the
// dataset holds are the ones the release service would have recorded: releasing the month's
// cleared services again records only those not released yet.
TEST_F(DemoStoryTest, everyMonthShowsEveryCase)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    // Three months with menus and a fourth without, which shows that the data ends where it
    // should.
    for (int month = 0; month < 4; ++month) {
        const QDate first = thisMonth().addMonths(month);
        for (const QString &central : {QStringLiteral("0100"), QStringLiteral("0200")}) {
            for (int costType : {1, 2}) {
                SCOPED_TRACE(first.toString(Qt::ISODate).toStdString() + " " + central.toStdString()
                             + " type " + std::to_string(costType));
                const HttpAnswer answer =
                    client().release(token, QStringLiteral("Verif_RestricaoCusto"),
                                     {text("T"), text("T"), date(first), date(lastDay(first)),
                                      text("S"), text("ADMIN"), integer(costType), text(central)});
                // The fourth month has to be refused with code 4, and there are no packets to read
                // after that.
                if (month == 3) {
                    EXPECT_EQ(resultCode(answer), 4) << "menus after the three months";
                    continue;
                }
                ASSERT_EQ(resultCode(answer), 0) << resultMessage(answer).toStdString();
                const QList<Variant> parts = payload(answer).toArray();
                ASSERT_EQ(parts.size(), 2);
                const DataPacket notReleased = parts[0].toPacket();
                const DataPacket cleared = parts[1].toPacket();
                int outside = 0;
                int restricted = 0;
                for (int row = 0; row < notReleased.rowCount(); ++row) {
                    // The comparison counts as 0 or 1. A menu that is both outside its target and
                    // restricted adds to both counts.
                    outside += cellText(notReleased, row, QStringLiteral("IDASTERISCO"))
                        == QLatin1String("*");
                    restricted += cellText(notReleased, row, QStringLiteral("IDRESTRICAO"))
                        == QLatin1String("S");
                }
                EXPECT_GT(outside, 0);
                EXPECT_GT(restricted, 0);
                EXPECT_GT(cleared.rowCount(), 0);
                // What follows records releases, so it runs for one cost type only, once for each
                // month and central.
                if (costType != 1)
                    continue;

                // Branch and service are joined without a separator, and the lookup further down
                // has to build its key in the same way.
                QSet<QString> releasedCleared;
                int releasedAtAll = 0;
                for (const QVariantList &row : database().rows(
                         QStringLiteral("SELECT L.CDFILIAL, L.CDSERVFILI FROM LIBCARDMES L JOIN "
                                        "FILIAL F ON F.CDFILIAL = L.CDFILIAL WHERE "
                                        "F.CDFILCENTPME = ? AND L.DTMES = ? AND "
                                        "L.IDCARDLIBAGRE = 'S'"),
                         {central, first.toString(Qt::ISODate)})) {
                    ++releasedAtAll;
                    releasedCleared.insert(row[0].toString() + row[1].toString());
                }
                // Counts the month's releases whether or not their menus are cleared, while the
                // count below takes only those that the check clears as well.
                EXPECT_GT(releasedAtAll, 0);
                int clearedAndReleased = 0;
                for (int row = 0; row < cleared.rowCount(); ++row)
                    clearedAndReleased += releasedCleared.contains(
                        cellText(cleared, row, QStringLiteral("CDFILIAL"))
                        + cellText(cleared, row, QStringLiteral("CDSERVFILI")));
                EXPECT_GT(clearedAndReleased, 0);
                // Sends the cleared packet back just as it came, including the services already
                // released, so the server has to leave those out by itself.
                const HttpAnswer again =
                    client().release(token, QStringLiteral("Exec_Liberacao"),
                                     {packet(cleared), date(first), text("ADMIN"), text("S")});
                ASSERT_EQ(resultCode(again), 0) << resultMessage(again).toStdString();
                // The answer is the number of releases newly recorded. With 12 cleared services of
                // which 5 were released before, it would have to be 7.
                EXPECT_EQ(payload(again).toInt(), cleared.rowCount() - clearedAndReleased);
            }
        }
    }
}

// Compares releases and audit rows in both directions: every release needs a matching audit row
// with the same cost and operator, and the equal totals show up audit rows left over.
TEST_F(DemoStoryTest, priorReleasesHaveTheirAuditRows)
{
    // Without releases the query for those lacking an audit row would give 0 and prove nothing.
    ASSERT_GT(database().count(QStringLiteral("LIBCARDMES")), 0);
    EXPECT_EQ(database()
                  .scalar(QStringLiteral(
                      "SELECT COUNT(*) FROM LIBCARDMES L WHERE NOT EXISTS (SELECT 1 FROM "
                      "LOGLIBCARD A WHERE A.CDFILIAL = L.CDFILIAL AND A.CDSERVFILI = L.CDSERVFILI "
                      "AND A.DTMES = L.DTMES AND A.IDACAO = 'L' AND A.VRCUSTOLIB = L.VRCUSTOLIB "
                      "AND A.CDOPERADOR = L.CDOPERADOR)"))
                  .toInt(),
              0);
    EXPECT_EQ(database().count(QStringLiteral("LOGLIBCARD")),
              database().count(QStringLiteral("LIBCARDMES")));
    // Releases of menus outside the target name the supervisor who authorized them.
    EXPECT_GT(database()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM LOGLIBCARD WHERE IDFORAMETA = 'S' "
                                         "AND CDSUPERVISOR = 'SUP'"))
                  .toInt(),
              0);
    // Counts the rows where only one of the two conditions holds: outside the target with no
    // supervisor, or a supervisor on a release that was not outside it. None of either kind may
    // exist.
    EXPECT_EQ(database()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM LOGLIBCARD WHERE (IDFORAMETA = 'S') "
                                         "<> (CDSUPERVISOR IS NOT NULL)"))
                  .toInt(),
              0);
}
