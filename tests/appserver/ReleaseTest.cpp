// Releases and blocks: what is recorded, when an authorization or a right is needed, and that
// a release is all or nothing and never recorded twice.

#include "MenuCostOracle.h"
#include "ServerTestFixture.h"

#include "core/OleDate.h"

#include <QMap>

#include <thread>
#include <vector>

namespace {

// The two packets that one Verif_RestricaoCusto call answers with. Both stay default-constructed
// when the call is refused, so a test that needs rows has to assert their count first.
struct Check
{
    DataPacket notReleased; // element 0
    DataPacket cleared; // element 1
};

// Builds by hand a packet with the three fields the tests send to a release, giving every row the
// same cost. An empty list yields a packet with fields but no rows, which serves both as the
// "empty packet" case and as the start of joined().
DataPacket menuPacket(const QList<QPair<QString, QString>> &menus, double cost)
{
    DataPacket packet;
    packet.addField(QStringLiteral("CDFILIAL"), FieldType::Text, 4);
    packet.addField(QStringLiteral("CDSERVFILI"), FieldType::Text, 5);
    packet.addField(QStringLiteral("VRCUSTOLIB"), FieldType::Float);
    for (const auto &menu : menus)
        packet.appendRow({menu.first, menu.second, cost});
    return packet;
}

// Appends the rows of a, then those of b, copying just the three fields of menuPacket() by name.
// Other columns of a check's packet are dropped, and both sources must carry these three.
DataPacket joined(const DataPacket &a, const DataPacket &b)
{
    DataPacket packet = menuPacket({}, 0);
    for (const DataPacket *source : {&a, &b}) {
        for (int row = 0; row < source->rowCount(); ++row)
            packet.appendRow({cellText(*source, row, QStringLiteral("CDFILIAL")),
                              cellText(*source, row, QStringLiteral("CDSERVFILI")),
                              cellNumber(*source, row, QStringLiteral("VRCUSTOLIB"))});
    }
    return packet;
}

} // namespace

// Fixture for tests that check a month and then release or block menus through the same session
// token. The helpers send the calls as a client would, while state() and auditRows() read the
// tables directly, so what the server answers is compared with what it stored. The order matters:
// a release is refused with code 5 unless its session has checked that month before.
class ReleaseTest : public ServerTest
{
protected:
    // Runs the cost check over the whole current month and splits its answer into the two packets.
    // The flag is "S" to prepare a release and "N" to block, in which case the check itself
    // writes. Expecting a non-zero code turns it into a test of the refusal, and the returned
    // Check is then empty.
    Check check(const QString &token, const QString &flag, const QString &op,
                const QString &central = QStringLiteral("0100"), int expectedCode = 0)
    {
        const HttpAnswer answer =
            client().release(token, QStringLiteral("Verif_RestricaoCusto"),
                             {text("T"), text("T"), date(thisMonth()), date(lastDay(thisMonth())),
                              text(flag), text(op), integer(1), text(central)});
        Check result;
        EXPECT_EQ(resultCode(answer), expectedCode) << resultMessage(answer).toStdString();
        // The payload is read only after an expected success; a refusal, wanted or not, ends here
        // with empty packets.
        if (expectedCode != 0 || resultCode(answer) != 0)
            return result;
        const QList<Variant> parts = payload(answer).toArray();
        EXPECT_EQ(parts.size(), 2);
        // EXPECT_EQ does not stop the function, so the size is tested again before indexing.
        if (parts.size() == 2) {
            result.notReleased = parts[0].toPacket();
            result.cleared = parts[1].toPacket();
        }
        return result;
    }

    // Sends the menus to Exec_Liberacao for the current month. With the default flag "S" it
    // releases them, with "N" it blocks them.
    HttpAnswer release(const QString &token, const DataPacket &menus, const QString &op,
                       const QString &flag = QStringLiteral("S"))
    {
        return client().release(token, QStringLiteral("Exec_Liberacao"),
                                {packet(menus), date(thisMonth()), text(op), text(flag)});
    }

    // The recorded flag of one menu in the current month, "S" or "N". It is empty when the menu
    // has no row, which callers read as "never released or blocked".
    QString state(const QString &branch, const QString &service)
    {
        return database()
            .scalar(QStringLiteral("SELECT IDCARDLIBAGRE FROM LIBCARDMES WHERE CDFILIAL = ? AND "
                                   "CDSERVFILI = ? AND DTMES = ?"),
                    {branch, service, thisMonth().toString(Qt::ISODate)})
            .toString();
    }

    // Counts the whole audit table, not one menu or month. Tests that have already written
    // something must therefore compare against an earlier count.
    int auditRows() { return database().count(QStringLiteral("LOGLIBCARD")); }
};

// Follows one release from the answer's count to the state rows, the audit rows and the report,
// and then repeats it to show that the repeat has no effect.
TEST_F(ReleaseTest, releasesTheClearedServicesOnceAndSetsTheCostReference)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    const Check checked = check(token, QStringLiteral("S"), QStringLiteral("ADMIN"));
    // With no cleared menu the loops below would pass without checking anything.
    ASSERT_GT(checked.cleared.rowCount(), 0);

    const HttpAnswer first = release(token, checked.cleared, QStringLiteral("ADMIN"));
    ASSERT_EQ(resultCode(first), 0) << resultMessage(first).toStdString();
    // On success the payload is the number of menus whose state changed, not the number of rows
    // sent; here the two are equal because nothing was released before.
    EXPECT_EQ(payload(first).toInt(), checked.cleared.rowCount());
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    for (int row = 0; row < checked.cleared.rowCount(); ++row) {
        const QString branch = cellText(checked.cleared, row, QStringLiteral("CDFILIAL"));
        const QString service = cellText(checked.cleared, row, QStringLiteral("CDSERVFILI"));
        SCOPED_TRACE((branch + QLatin1Char('/') + service).toStdString());
        // The query leaves out the month, so finding exactly one row also shows that no other
        // month was written.
        const auto recorded = database().rows(
            QStringLiteral("SELECT IDCARDLIBAGRE, DTREFECUSTMES, VRCUSTOLIB, CDOPERADOR, "
                           "DTAPROCARDFILI FROM LIBCARDMES WHERE CDFILIAL = ? AND CDSERVFILI = ?"),
            {branch, service});
        ASSERT_EQ(recorded.size(), 1);
        EXPECT_EQ(recorded[0][0].toString(), QStringLiteral("S"));
        EXPECT_EQ(recorded[0][1].toString(), today);
        EXPECT_DOUBLE_EQ(recorded[0][2].toDouble(),
                         cellNumber(checked.cleared, row, QStringLiteral("VRCUSTOLIB")));
        EXPECT_EQ(recorded[0][3].toString(), QStringLiteral("ADMIN"));
        EXPECT_FALSE(recorded[0][4].isNull());
    }
    EXPECT_EQ(auditRows(), checked.cleared.rowCount());
    // The filter must match as many rows as the whole table holds. So no audit row has another
    // action or operator, names a supervisor or is marked as outside the target.
    EXPECT_EQ(database()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM LOGLIBCARD WHERE IDACAO = 'L' "
                                         "AND CDOPERADOR = 'ADMIN' AND CDSUPERVISOR IS NULL "
                                         "AND IDFORAMETA = 'N'"))
                  .toInt(),
              checked.cleared.rowCount());

    // The same release again changes nothing and logs nothing.
    const QString after = database().releaseState();
    // Same packet and same session without a new check: the call succeeds with code 0 but counts 0
    // changed menus.
    const HttpAnswer again = release(token, checked.cleared, QStringLiteral("ADMIN"));
    ASSERT_EQ(resultCode(again), 0);
    EXPECT_EQ(payload(again).toInt(), 0);
    EXPECT_EQ(database().releaseState(), after);

    // The report shows the released menus as such, and the rest as not released.
    const DataPacket report = payloadPacket(
        client().release(token, QStringLiteral("Exec_Relatorio"),
                         {text("T"), text("T"), date(thisMonth()), date(lastDay(thisMonth())),
                          text("S"), text("ADMIN"), integer(1), text("0100")}));
    int released = 0;
    for (int row = 0; row < report.rowCount(); ++row) {
        const QString flag = cellText(report, row, QStringLiteral("IDCARDLIBAGRE"));
        // The expected flag comes from the table: no row means "N", a row means "S". This shortcut
        // holds because nothing was blocked in this test; a blocked menu has a row too, but with
        // "N".
        EXPECT_EQ(flag,
                  state(cellText(report, row, QStringLiteral("CDFILIAL")),
                        cellText(report, row, QStringLiteral("CDSERVFILI")))
                          .isEmpty()
                      ? QStringLiteral("N")
                      : QStringLiteral("S"));
        released += flag == QLatin1String("S") ? 1 : 0;
    }
    EXPECT_EQ(released, checked.cleared.rowCount());
    // The report must cover both halves of the check. With 5 cleared and 2 not released menus it
    // has 7 rows, 5 of them flagged "S".
    EXPECT_EQ(report.rowCount(), checked.cleared.rowCount() + checked.notReleased.rowCount());
}

// Releasing again is a change only for menus whose cost moved. The test lowers some costs behind
// the server's back, works out the new ones independently and expects exactly those menus to be
// rewritten and logged.
TEST_F(ReleaseTest, aReleasedMenuWhoseCostFellIsReleasedAgainAtItsNewCostOnly)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    const Check checked = check(token, QStringLiteral("S"), QStringLiteral("ADMIN"));
    // At least two menus are needed, one whose cost changes and one whose cost stays.
    ASSERT_GT(checked.cleared.rowCount(), 1);
    ASSERT_EQ(resultCode(release(token, checked.cleared, QStringLiteral("ADMIN"))), 0);
    const int logged = auditRows();

    // Cheaper items of one menu: that menu (and any sharing them) stays cleared, at a new cost.
    database().exec(QStringLiteral("UPDATE CUSTOITEM SET VRCUSTO = VRCUSTO / 2 WHERE CDITEM IN "
                                   "(SELECT CDITEM FROM ITEMCARDAPIO WHERE CDFILIAL = ? AND "
                                   "CDSERVFILI = ?)"),
                    {cellText(checked.cleared, 0, QStringLiteral("CDFILIAL")),
                     cellText(checked.cleared, 0, QStringLiteral("CDSERVFILI"))});
    // Expected costs by "branch/service", computed from the tables after the update with the same
    // central and month as the check.
    QMap<QString, double> costs;
    for (const ExpectedMenu &menu :
         expectedMenus(database(), QStringLiteral("0100"), 1, thisMonth()))
        costs.insert(menu.branch + QLatin1Char('/') + menu.service, menu.cost);
    int changed = 0;
    for (int row = 0; row < checked.cleared.rowCount(); ++row) {
        const QString key = cellText(checked.cleared, row, QStringLiteral("CDFILIAL"))
            + QLatin1Char('/') + cellText(checked.cleared, row, QStringLiteral("CDSERVFILI"));
        // A missing key would make value() return 0 and be counted as a changed cost, hiding the
        // real problem.
        ASSERT_TRUE(costs.contains(key)) << key.toStdString();
        // The comparison is exact on purpose: a menu without any of the cheaper items must yield
        // the very same double as the check did, or it would count as changed.
        changed +=
            costs.value(key) != cellNumber(checked.cleared, row, QStringLiteral("VRCUSTOLIB")) ? 1
                                                                                               : 0;
    }
    // The next two asserts keep the scenario meaningful. With no change there is nothing to
    // release again, and with all changed nothing shows that unchanged menus are skipped.
    ASSERT_GT(changed, 0);
    ASSERT_LT(changed, checked.cleared.rowCount()) << "the fixture should keep some costs";

    // The packet still carries the old costs, yet the new ones must be stored, so the stored cost
    // cannot come from the packet.
    const HttpAnswer again = release(token, checked.cleared, QStringLiteral("ADMIN"));
    ASSERT_EQ(resultCode(again), 0) << resultMessage(again).toStdString();
    EXPECT_EQ(payload(again).toInt(), changed);
    // With 6 cleared menus of which 2 changed, the first release logs 6 rows and this one adds 2,
    // giving 8.
    EXPECT_EQ(auditRows(), logged + changed);
    // Covers every row of the month, changed or not: an unchanged menu must still hold its cost,
    // and a changed one must not keep the old cost.
    for (const QVariantList &row : database().rows(
             QStringLiteral("SELECT CDFILIAL, CDSERVFILI, VRCUSTOLIB, IDCARDLIBAGRE FROM "
                            "LIBCARDMES WHERE DTMES = ?"),
             {thisMonth().toString(Qt::ISODate)})) {
        const QString key = row[0].toString() + QLatin1Char('/') + row[1].toString();
        EXPECT_EQ(row[3].toString(), QStringLiteral("S")) << key.toStdString();
        EXPECT_DOUBLE_EQ(row[2].toDouble(), costs.value(key)) << key.toStdString();
    }
    // The stored costs now match the current ones, so a third call finds nothing to do.
    const HttpAnswer third = release(token, checked.cleared, QStringLiteral("ADMIN"));
    ASSERT_EQ(resultCode(third), 0);
    EXPECT_EQ(payload(third).toInt(), 0);
    EXPECT_EQ(auditRows(), logged + changed);
}

// Code 3 is the answer when a menu lies outside its target and the session holds no usable grant.
// The test goes through the unusable grants first, then a valid one, and then shows that it cannot
// be used twice.
TEST_F(ReleaseTest, menusOutsideTheTargetNeedAGrantOfThisSession)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    // A second session of the same operator, so that only the session distinguishes its grant from
    // one that would count.
    const QString other = loginAs(QStringLiteral("ADMIN"));
    const Check checked = check(token, QStringLiteral("S"), QStringLiteral("ADMIN"));
    check(other, QStringLiteral("S"), QStringLiteral("ADMIN"));
    ASSERT_GT(checked.notReleased.rowCount(), 0);

    // No grant; a grant of another session; an expired grant: all refused alike.
    EXPECT_EQ(resultCode(release(token, checked.notReleased, QStringLiteral("ADMIN"))), 3);
    ASSERT_EQ(client().authorize(other, QStringLiteral("SUP"), server().demoPassword()).status,
              200);
    EXPECT_EQ(resultCode(release(token, checked.notReleased, QStringLiteral("ADMIN"))), 3);
    ASSERT_EQ(client().authorize(token, QStringLiteral("SUP"), server().demoPassword()).status,
              200);
    // Without a WHERE clause this expires the grants of both sessions.
    database().exec(QStringLiteral("UPDATE SESSAOAUTORIZ SET DTEXPIRA = 1"));
    EXPECT_EQ(resultCode(release(token, checked.notReleased, QStringLiteral("ADMIN"))), 3);
    // Empties the table so that the grant given next is its only row; the unfiltered SELECT of
    // IDUSADO further down relies on that.
    database().exec(QStringLiteral("DELETE FROM SESSAOAUTORIZ"));
    // The three refused calls must have left neither a state nor an audit row.
    EXPECT_EQ(database().count(QStringLiteral("LIBCARDMES")), 0);
    EXPECT_EQ(auditRows(), 0);

    ASSERT_EQ(client().authorize(token, QStringLiteral("SUP"), server().demoPassword()).status,
              200);
    const HttpAnswer granted = release(token, checked.notReleased, QStringLiteral("ADMIN"));
    ASSERT_EQ(resultCode(granted), 0) << resultMessage(granted).toStdString();
    for (int row = 0; row < checked.notReleased.rowCount(); ++row)
        EXPECT_EQ(state(cellText(checked.notReleased, row, QStringLiteral("CDFILIAL")),
                        cellText(checked.notReleased, row, QStringLiteral("CDSERVFILI"))),
                  QStringLiteral("S"));
    // A release under a grant is logged with the supervisor who gave it and marked as outside the
    // target, one row per menu.
    EXPECT_EQ(database()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM LOGLIBCARD WHERE "
                                         "CDSUPERVISOR = 'SUP' AND IDFORAMETA = 'S'"))
                  .toInt(),
              checked.notReleased.rowCount());
    EXPECT_EQ(database().scalar(QStringLiteral("SELECT IDUSADO FROM SESSAOAUTORIZ")).toString(),
              QStringLiteral("S"));
    // The grant served once.
    EXPECT_EQ(resultCode(release(token, checked.notReleased, QStringLiteral("ADMIN"))), 3);
}

// A blocking call needs no grant, but it still spends one that is waiting. A supervisor's approval
// thus covers the next release call and cannot be saved for a later one.
TEST_F(ReleaseTest, aGrantIsUsedUpByTheNextReleaseCallWhateverItsFlag)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    const Check checked = check(token, QStringLiteral("S"), QStringLiteral("ADMIN"));
    ASSERT_GT(checked.notReleased.rowCount(), 0);
    // Sends both halves of the check in one call, so a single flag releases or blocks every menu.
    const auto all = [&](const QString &flag) {
        return client().release(token, QStringLiteral("Exec_LiberacaoTodos"),
                                {packet(checked.cleared), packet(checked.notReleased),
                                 date(thisMonth()), text("ADMIN"), text(flag)});
    };
    ASSERT_EQ(client().authorize(token, QStringLiteral("SUP"), server().demoPassword()).status,
              200);
    const HttpAnswer blocked = all(QStringLiteral("N"));
    ASSERT_EQ(resultCode(blocked), 0) << resultMessage(blocked).toStdString();
    EXPECT_EQ(database().scalar(QStringLiteral("SELECT IDUSADO FROM SESSAOAUTORIZ")).toString(),
              QStringLiteral("S"));

    check(token, QStringLiteral("S"), QStringLiteral("ADMIN"));
    // Taken after the check, so that only the refused call could account for a difference.
    const QString before = database().releaseState();
    // The grant went with the block, so the menus outside the target get the whole call refused.
    // The cleared menus in the same call must stay unreleased as well.
    const HttpAnswer refused = all(QStringLiteral("S"));
    EXPECT_EQ(resultCode(refused), 3) << resultMessage(refused).toStdString();
    EXPECT_EQ(database().releaseState(), before);

    // A new grant lets the same call through.
    ASSERT_EQ(client().authorize(token, QStringLiteral("SUP"), server().demoPassword()).status,
              200);
    EXPECT_EQ(resultCode(all(QStringLiteral("S"))), 0);
}

// The packet only names the menus; the server decides from its own data whether each exists,
// whether it is within the target and what it costs. The test sends packets that misstate these
// and expects a refusal without any write.
TEST_F(ReleaseTest, recomputesTheMenusInsteadOfTrustingThePacket)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    const Check checked = check(token, QStringLiteral("S"), QStringLiteral("ADMIN"));
    ASSERT_GT(checked.notReleased.rowCount(), 0);
    ASSERT_GT(checked.cleared.rowCount(), 0);
    const QString outsideBranch = cellText(checked.notReleased, 0, QStringLiteral("CDFILIAL"));
    const QString outsideService = cellText(checked.notReleased, 0, QStringLiteral("CDSERVFILI"));
    const QString before = database().releaseState();

    // One packet to send and the result code that must refuse it.
    struct Case
    {
        const char *name;
        DataPacket menus;
        int code;
    };
    // The first two cases add a single bad row to all the cleared ones, so they also show that one
    // bad row refuses the good ones. Expected codes: 3 for a menu that needs a grant, 4 for an
    // unknown menu, 1 for a malformed or empty packet.
    const Case cases[] = {
        {"a menu outside its target passed off as cleared, with a low cost",
         joined(checked.cleared, menuPacket({{outsideBranch, outsideService}}, 0.01)), 3},
        {"a menu that does not exist",
         joined(checked.cleared, menuPacket({{"0001", "00009"}}, 1.0)), 4},
        {"no branch field",
         [] {
             DataPacket p;
             p.addField(QStringLiteral("CDSERVFILI"), FieldType::Text, 5);
             p.appendRow({QStringLiteral("00001")});
             return p;
         }(),
         1},
        {"an empty packet", menuPacket({}, 0), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HttpAnswer answer = release(token, c.menus, QStringLiteral("ADMIN"));
        EXPECT_EQ(resultCode(answer), c.code) << resultMessage(answer).toStdString();
        // Every case is compared with the same snapshot, so a write by an earlier case would show
        // up in the later ones too.
        EXPECT_EQ(database().releaseState(), before);
    }

    // With a grant the smuggled row goes through, recorded with the server's cost.
    ASSERT_EQ(client().authorize(token, QStringLiteral("SUP"), server().demoPassword()).status,
              200);
    // The packet claims a cost of 0.01; the row must end up with the CUSTO that the check reported
    // for this menu.
    ASSERT_EQ(resultCode(release(token, menuPacket({{outsideBranch, outsideService}}, 0.01),
                                 QStringLiteral("ADMIN"))),
              0);
    EXPECT_DOUBLE_EQ(database()
                         .scalar(QStringLiteral("SELECT VRCUSTOLIB FROM LIBCARDMES WHERE CDFILIAL "
                                                "= ? AND CDSERVFILI = ?"),
                                 {outsideBranch, outsideService})
                         .toDouble(),
                     cellNumber(checked.notReleased, 0, QStringLiteral("CUSTO")));
}

// Code 5 means that the session has not checked the month being released. The test asks first
// without any check and then after a check of the following month.
TEST_F(ReleaseTest, aReleaseNeedsACheckOfThatMonthFirst)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    const DataPacket menus = menuPacket({{"0001", "00001"}}, 4.2);
    EXPECT_EQ(resultCode(release(token, menus, QStringLiteral("ADMIN"))), 5);
    // A check of another month does not count for this one.
    const QDate next = thisMonth().addMonths(1);
    // This check must succeed, otherwise the refusal after it would say nothing about the month.
    ASSERT_EQ(resultCode(client().release(token, QStringLiteral("Verif_RestricaoCusto"),
                                          {text("T"), text("T"), date(next), date(lastDay(next)),
                                           text("S"), text("ADMIN"), integer(1), text("0100")})),
              0);
    EXPECT_EQ(resultCode(release(token, menus, QStringLiteral("ADMIN"))), 5);
    EXPECT_EQ(database().count(QStringLiteral("LIBCARDMES")), 0);
}

// With flag "N" the check does not just report, it blocks all menus of its selection at once. The
// test covers menus that were released and menus without a row, and then repeats the block to see
// that nothing is recorded twice.
TEST_F(ReleaseTest, aBlockIsRecordedByTheCheckOnce)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    // Release the cleared services first, so that the block has releases to undo.
    const Check released = check(token, QStringLiteral("S"), QStringLiteral("ADMIN"));
    ASSERT_EQ(resultCode(release(token, released.cleared, QStringLiteral("ADMIN"))), 0);
    const int releases = auditRows();
    // All menus of the selection, since the block reaches both halves of the check.
    const int menus = released.cleared.rowCount() + released.notReleased.rowCount();

    const Check blocked = check(token, QStringLiteral("N"), QStringLiteral("ADMIN"));
    EXPECT_EQ(blocked.notReleased.rowCount(), released.notReleased.rowCount());
    for (int row = 0; row < blocked.notReleased.rowCount(); ++row)
        EXPECT_EQ(cellText(blocked.notReleased, row, QStringLiteral("IDCARDLIBAGRE")),
                  QStringLiteral("N"));
    EXPECT_EQ(database()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM LIBCARDMES WHERE "
                                         "IDCARDLIBAGRE = 'N'"))
                  .toInt(),
              menus);
    // Each menu is logged once for the block. With 5 cleared and 2 other menus that is 5 releases
    // plus 7 blocks, 12 rows, and just 5 of the blocks have "S" as the state before.
    EXPECT_EQ(auditRows(), releases + menus);
    EXPECT_EQ(database()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM LOGLIBCARD WHERE IDACAO = 'B' "
                                         "AND IDCARDLIBANT = 'S'"))
                  .toInt(),
              released.cleared.rowCount());
    // A block sets the cost reference date to today just as a release does, also on menus that had
    // no row.
    EXPECT_EQ(database()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM LIBCARDMES WHERE "
                                         "DTREFECUSTMES = ?"),
                          {QDate::currentDate().toString(Qt::ISODate)})
                  .toInt(),
              menus);

    const QString after = database().releaseState();
    // All menus are blocked by now, so the same check must leave the state as it is.
    check(token, QStringLiteral("N"), QStringLiteral("ADMIN"));
    EXPECT_EQ(database().releaseState(), after);
    // Blocking from the log records nothing new either, and needs no grant.
    EXPECT_EQ(resultCode(release(token, blocked.notReleased, QStringLiteral("ADMIN"),
                                 QStringLiteral("N"))),
              0);
    EXPECT_EQ(database().releaseState(), after);
}

// Code 2 refuses an operator who is not in the first group of the authorization code, both when
// the check blocks and when a release call does. If the code has no groups at all, the block is
// open to everyone.
TEST_F(ReleaseTest, aBlockNeedsTheFirstGroupOfTheCode)
{
    // The demo's "LRCD" groups are 01 (ADMIN) then 03 (SUP); swapped, their order and not their
    // codes decides which one is first. The demo's supervisor is in both groups; here SUP stays
    // in the second one only, so that each order has one operator it refuses.
    database().exec(
        QStringLiteral("DELETE FROM OPERGRUPOP WHERE CDGRUPOPER = '01' AND CDOPERADOR = 'SUP'"));
    // The changes to the groups stay in the database from case to case, so the cases must run in
    // this order: the demo groups first, swapped next, removed last.
    enum class Groups { Demo, Swapped, None };
    struct Case
    {
        QString operatorCode;
        Groups groups;
        int code;
    };
    const Case cases[] = {
        {QStringLiteral("PLAN"), Groups::Demo, 2},
        {QStringLiteral("SUP"), Groups::Demo, 2}, // in the second group only
        {QStringLiteral("ADMIN"), Groups::Demo, 0},
        {QStringLiteral("ADMIN"), Groups::Swapped, 2},
        {QStringLiteral("SUP"), Groups::Swapped, 0},
        {QStringLiteral("PLAN"), Groups::None, 0}, // no groups: anyone
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operatorCode.toStdString() + " with groups "
                     + std::to_string(int(c.groups)));
        // Sets fixed order numbers instead of exchanging them, so running it for both swapped
        // cases leaves the same order: 01 second, the other first.
        if (c.groups == Groups::Swapped)
            database().exec(QStringLiteral("UPDATE AUTORIZGRUPO SET NRORDEM = CASE CDGRUPOPER "
                                           "WHEN '01' THEN 2 ELSE 1 END WHERE CDAUTORIZ = 'LRCD'"));
        if (c.groups == Groups::None)
            database().exec(QStringLiteral("DELETE FROM AUTORIZGRUPO WHERE CDAUTORIZ = 'LRCD'"));
        // Removes what an earlier permitted block wrote, so that rows found after this case come
        // from this case.
        database().exec(QStringLiteral("DELETE FROM LIBCARDMES"));
        const QString token = loginAs(c.operatorCode);
        const QString before = database().releaseState();
        check(token, QStringLiteral("N"), c.operatorCode, QStringLiteral("0100"), c.code);
        if (c.code != 0) {
            EXPECT_EQ(database().releaseState(), before);
            // Nor from the log.
            check(token, QStringLiteral("S"), c.operatorCode);
            // The check with "S" just before meets the need for a prior check, so the refusal here
            // must come from the group and not from a missing check.
            EXPECT_EQ(resultCode(release(token, menuPacket({{"0001", "00001"}}, 1.0),
                                         c.operatorCode, QStringLiteral("N"))),
                      2);
            // The snapshot is older than the check with "S", so this also shows that such a check
            // writes no release state.
            EXPECT_EQ(database().releaseState(), before);
        } else {
            EXPECT_GT(database().count(QStringLiteral("LIBCARDMES")), 0);
        }
    }
}

// Makes the database raise an error partway through and expects a complete rollback from both
// release methods. Once the failure is lifted, the same call must succeed with the grant given
// before the failures.
TEST_F(ReleaseTest, aReleaseThatFailsHalfWayLeavesNothing)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    const Check checked = check(token, QStringLiteral("S"), QStringLiteral("ADMIN"));
    ASSERT_GT(checked.cleared.rowCount(), 2);
    // The database fails on the last branch's rows, after the others were written.
    const QString lastBranch =
        cellText(checked.cleared, checked.cleared.rowCount() - 1, QStringLiteral("CDFILIAL"));
    // First and last branch must differ, or the failure would hit the first write and there would
    // be nothing to roll back.
    ASSERT_NE(lastBranch, cellText(checked.cleared, 0, QStringLiteral("CDFILIAL")));
    database().failReleaseWritesFor(lastBranch);
    // Given once and never renewed: Exec_LiberacaoTodos needs it for the menus outside the target,
    // and the retry at the end needs it unspent.
    ASSERT_EQ(client().authorize(token, QStringLiteral("SUP"), server().demoPassword()).status,
              200);
    const QString before = database().releaseState();

    // Exec_Liberacao sends only the cleared menus, Exec_LiberacaoTodos both halves, so both paths
    // are rolled back.
    for (const char *method : {"Exec_Liberacao", "Exec_LiberacaoTodos"}) {
        SCOPED_TRACE(method);
        const QList<Variant> args = QLatin1String(method) == QLatin1String("Exec_Liberacao")
            ? QList<Variant> {packet(checked.cleared), date(thisMonth()), text("ADMIN"), text("S")}
            : QList<Variant> {packet(checked.cleared), packet(checked.notReleased),
                              date(thisMonth()), text("ADMIN"), text("S")};
        const HttpAnswer answer = client().release(token, QLatin1String(method), args);
        // A database failure is an HTTP 500 with an error object, unlike a refusal by a rule,
        // which has a result code.
        EXPECT_EQ(answer.status, 500) << describe(answer).toStdString();
        // The default is true, so an answer without "ok" fails this line too.
        EXPECT_EQ(answer.body.value("ok", true), false);
        EXPECT_EQ(answer.body["error"].value("code", std::string()), "database");
        // Nothing written, the grant not used up.
        EXPECT_EQ(database().releaseState(), before);
    }

    database().endReleaseWriteFailure();
    // There is no new authorization before this call; it can pass only if the failed calls left
    // the grant unused.
    const HttpAnswer retry = client().release(token, QStringLiteral("Exec_LiberacaoTodos"),
                                              {packet(checked.cleared), packet(checked.notReleased),
                                               date(thisMonth()), text("ADMIN"), text("S")});
    ASSERT_EQ(resultCode(retry), 0) << resultMessage(retry).toStdString();
    EXPECT_EQ(database().count(QStringLiteral("LIBCARDMES")),
              checked.cleared.rowCount() + checked.notReleased.rowCount());
    // In one call over both halves, only the menus outside the target are logged with the
    // supervisor; the cleared ones need no approval.
    EXPECT_EQ(database()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM LOGLIBCARD WHERE "
                                         "CDSUPERVISOR = 'SUP'"))
                  .toInt(),
              checked.notReleased.rowCount());
}

// A write that touches fewer menus than were read (another writer changed one in between) is
// no release: it is undone, not reported as done. Menus without a state row are inserted, those
// with one (blocked before) updated: both ways are guarded.
TEST_F(ReleaseTest, aReleaseThatWritesFewerMenusThanItReadLeavesNothing)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    const Check checked = check(token, QStringLiteral("S"), QStringLiteral("ADMIN"));
    ASSERT_GT(checked.cleared.rowCount(), 1);
    // The pass without rows must come first: the second one inserts its own rows, and these find
    // the table empty only because the first release was undone.
    for (const bool blockedBefore : {false, true}) {
        SCOPED_TRACE(blockedBefore ? "blocked before" : "no state row");
        if (blockedBefore) {
            // Written straight to the table instead of through a blocking check, so that no audit
            // rows are added and the next release has to update rather than insert.
            for (int row = 0; row < checked.cleared.rowCount(); ++row)
                database().exec(QStringLiteral("INSERT INTO LIBCARDMES (CDFILIAL, CDSERVFILI,"
                                               " DTMES, IDCARDLIBAGRE) VALUES (?, ?, ?, 'N')"),
                                {cellText(checked.cleared, row, QStringLiteral("CDFILIAL")),
                                 cellText(checked.cleared, row, QStringLiteral("CDSERVFILI")),
                                 thisMonth().toString(Qt::ISODate)});
        }
        database().skipReleaseWritesFor(cellText(checked.cleared, 0, QStringLiteral("CDFILIAL")));
        const QString before = database().releaseState();
        const int audited = database().count(QStringLiteral("LOGLIBCARD"));

        const HttpAnswer answer = client().release(
            token, QStringLiteral("Exec_Liberacao"),
            {packet(checked.cleared), date(thisMonth()), text("ADMIN"), text("S")});
        EXPECT_EQ(answer.status, 500) << describe(answer).toStdString();
        EXPECT_EQ(answer.body["error"].value("code", std::string()), "database");
        EXPECT_EQ(database().releaseState(), before);
        EXPECT_EQ(database().count(QStringLiteral("LOGLIBCARD")), audited);
        // Must end before the next pass, which inserts rows of its own for the same branch.
        database().endReleaseWriteFailure();
    }
}

// An operator's rights on branches limit both what a check shows and what a release accepts. A
// menu of a branch without rights is answered with code 4, the same as a menu that does not exist.
TEST_F(ReleaseTest, anOperatorReleasesOnlyBranchesHeMayWorkWith)
{
    const QString planner = loginAs(QStringLiteral("PLAN"));
    // The planner has no right on the southern central: he sees no menus there.
    check(planner, QStringLiteral("S"), QStringLiteral("PLAN"), QStringLiteral("0200"), 4);
    // This check succeeds, so the release below cannot be refused for want of a check.
    check(planner, QStringLiteral("S"), QStringLiteral("PLAN"));
    const HttpAnswer answer =
        release(planner, menuPacket({{"0005", "00001"}}, 1.0), QStringLiteral("PLAN"));
    EXPECT_EQ(resultCode(answer), 4) << resultMessage(answer).toStdString();
    EXPECT_EQ(database().count(QStringLiteral("LIBCARDMES")), 0);
}

// Eight sessions release the same menus at once. All must be told it succeeded, but each menu may
// be changed and logged only once: with 5 menus there are 5 audit rows, not 40.
TEST_F(ReleaseTest, concurrentReleasesRecordEachChangeOnce)
{
    constexpr int clients = 8;
    std::vector<QString> tokens;
    Check checked;
    // Each client has its own session and its own check. The packets of the last check serve them
    // all, since nothing is released in between.
    for (int i = 0; i < clients; ++i) {
        tokens.push_back(loginAs(QStringLiteral("ADMIN")));
        checked = check(tokens.back(), QStringLiteral("S"), QStringLiteral("ADMIN"));
    }
    ASSERT_GT(checked.cleared.rowCount(), 0);
    // Starts at -1 so that a call without a usable answer fails the check for 0. Each thread
    // writes only its own element and the vector is not resized meanwhile, so no lock is needed.
    std::vector<int> codes(clients, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs; the rest is shared and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            ServerClient own(server());
            const HttpAnswer answer =
                own.release(tokens[size_t(i)], QStringLiteral("Exec_Liberacao"),
                            {packet(checked.cleared), date(thisMonth()), text("ADMIN"), text("S")});
            if (answer.status == 200 && answer.body.contains("result"))
                codes[size_t(i)] = answer.body["result"]["array"][0].value("int", -1);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // A client that comes too late and changes nothing still gets 0, as a repeated release does.
    for (int code : codes)
        EXPECT_EQ(code, 0);
    EXPECT_EQ(auditRows(), checked.cleared.rowCount());
    EXPECT_EQ(database().count(QStringLiteral("LIBCARDMES")), checked.cleared.rowCount());
}

TEST_F(ReleaseTest, concurrentReleasesAndBlocksKeepTheAuditTrailInOrder)
{
    // Each audit row's state before must be the state the previous row left, however the
    // releases and blocks of several clients interleave.
    constexpr int clients = 6;
    // With 6 clients this makes 24 calls, 12 releasing and 12 blocking the same menus.
    constexpr int rounds = 4;
    std::vector<QString> tokens;
    Check checked;
    for (int i = 0; i < clients; ++i) {
        tokens.push_back(loginAs(QStringLiteral("ADMIN")));
        checked = check(tokens.back(), QStringLiteral("S"), QStringLiteral("ADMIN"));
    }
    ASSERT_GT(checked.cleared.rowCount(), 0);
    // One list per client. Each thread appends only to its own, and the outer vector keeps its
    // size.
    std::vector<std::vector<int>> codes(clients);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            ServerClient own(server());
            const char *flag = i % 2 == 0 ? "S" : "N";
            for (int round = 0; round < rounds; ++round) {
                const HttpAnswer answer = own.release(
                    tokens[size_t(i)], QStringLiteral("Exec_Liberacao"),
                    {packet(checked.cleared), date(thisMonth()), text("ADMIN"), text(flag)});
                // Keeps the HTTP status as a negative number when there is no result, so a server
                // error shows as -500 in the failure message.
                codes[size_t(i)].push_back(answer.status == 200 && answer.body.contains("result")
                                               ? answer.body["result"]["array"][0].value("int", -1)
                                               : -answer.status);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // Compares the length as well as the values, so each client must have completed all its
    // rounds.
    for (const std::vector<int> &clientCodes : codes)
        EXPECT_EQ(clientCodes, std::vector<int>(rounds, 0));

    int logged = 0;
    for (int row = 0; row < checked.cleared.rowCount(); ++row) {
        const QString branch = cellText(checked.cleared, row, QStringLiteral("CDFILIAL"));
        const QString service = cellText(checked.cleared, row, QStringLiteral("CDSERVFILI"));
        SCOPED_TRACE((branch + QLatin1Char('/') + service).toStdString());
        // Walks the menu's audit rows in log order, carrying the state each one left. For the
        // actions L, B, L the states before must be none, "S" and "N".
        std::string before = "none"; // no state recorded yet
        for (const QVariantList &entry : database().rows(
                 QStringLiteral("SELECT IDACAO, IDCARDLIBANT FROM LOGLIBCARD WHERE CDFILIAL = ? "
                                "AND CDSERVFILI = ? ORDER BY NRLOG"),
                 {branch, service})) {
            ++logged;
            EXPECT_EQ(entry[1].isNull() ? std::string("none") : entry[1].toString().toStdString(),
                      before);
            const std::string after = entry[0].toString() == QLatin1String("L") ? "S" : "N";
            // A release of a released menu or a block of a blocked one must leave no audit row.
            EXPECT_NE(after, before) << "a change to the same state was recorded";
            before = after;
        }
        // The state reached at the end of the trail must be the one stored for the menu, so that
        // log and state never drift apart.
        EXPECT_EQ(state(branch, service).toStdString(), before);
    }
    // The first call to reach a menu always changes it from no state, so each has at least one
    // row; how many more depends on the interleaving.
    EXPECT_GE(logged, checked.cleared.rowCount());
}

// Stops the server and starts it again on the database it has already set up and filled.
TEST_F(ReleaseTest, restartsOnTheSameDatabaseKeepingItsData)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    const Check checked = check(token, QStringLiteral("S"), QStringLiteral("ADMIN"));
    ASSERT_EQ(resultCode(release(token, checked.cleared, QStringLiteral("ADMIN"))), 0);
    const QString before = database().releaseState();
    // The same count after the restart shows that an up-to-date database gets no further row in
    // SCHEMAVERSAO.
    const int versions = database().count(QStringLiteral("SCHEMAVERSAO"));
    ASSERT_GE(versions, 1);
    ASSERT_EQ(server().stop(), 0);
    ASSERT_TRUE(server().restart()) << server().errorString().toStdString();
    EXPECT_EQ(database().count(QStringLiteral("SCHEMAVERSAO")), versions);
    EXPECT_EQ(database().releaseState(), before);
    // Sessions live in the database: the old token still works.
    ServerClient fresh(server());
    EXPECT_EQ(resultCode(fresh.release(token, QStringLiteral("getAutorizacao"), {text("LRCD")})),
              0);
}
