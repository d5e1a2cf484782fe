// The release history: every recorded change of a month once, newest first, a page at a time,
// only to the operators who may answer for it and only of their branches.

#include "ServerTestFixture.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Result code for an operator who may not read the history, as opposed to 1 for bad arguments and
// 4 for the central 9999 in refusesBadArguments.
constexpr int notPermitted = 2;

// Compares the history the server returns with the rows of LOGLIBCARD read straight from the
// database. describeRows and auditRows turn both into the same line format, so comparing the two
// lists checks content, order and duplicates at once.
class ReleaseHistoryTest : public ServerTest
{
protected:
    // m_readerGroup has to be set before this is called, since the path of the ini file goes into
    // the server's start arguments here; the derived fixture does so in its constructor.
    AppServerProcess::Options options() const override
    {
        AppServerProcess::Options withReleases;
        withReleases.demoReleases = true;
        if (m_readerGroup)
            withReleases.extraServeArguments = {QStringLiteral("--config"),
                                                m_dir.filePath(QStringLiteral("server.ini"))};
        return withReleases;
    }

    // below is an exclusive upper bound on NRLOG, with 0 for the newest page, and rows is the page
    // size. An empty action or author leaves that filter out. The call takes the author before the
    // action, the reverse of the parameters here.
    HttpAnswer history(const QString &token, const QString &operatorCode, const QString &central,
                       QDate month, int below = 0, int rows = 1000,
                       const QString &action = QString(), const QString &author = QString())
    {
        return client().release(token, QStringLiteral("getHistLiberacao"),
                                {text(central), text("T"), text("T"), date(month), text(author),
                                 text(action), integer(below), integer(rows), text(operatorCode)});
    }

    // NRLOG, operator, action, branch, service, before, after, cost and supervisor of each row.
    static QStringList describeRows(const DataPacket &packet)
    {
        QStringList rows;
        for (int row = 0; row < packet.rowCount(); ++row) {
            const auto value = [&](const char *field) {
                return packet.value(row, packet.fieldIndex(QLatin1String(field)));
            };
            // Chained arg calls fill the lowest place numbers left: NRLOG takes %1, the six
            // strings %2 to %7, the cost %8 and the supervisor %9. An unauthorized release might
            // read "12 ADMIN Liberação 0001/00001 >S 4.2 ", with nothing before ">" when no
            // earlier state was recorded. auditRows must keep the same layout.
            rows << QStringLiteral("%1 %2 %3 %4/%5 %6>%7 %8 %9")
                        .arg(value("NRLOG").toInt())
                        .arg(value("CDOPERADOR").toString(), value("DSACAO").toString(),
                             value("CDFILIAL").toString(), value("CDSERVFILI").toString(),
                             value("IDCARDLIBANT").toString(), value("IDCARDLIBAGRE").toString())
                        .arg(value("VRCUSTOLIB").toDouble())
                        .arg(value("CDSUPERVISOR").toString());
        }
        return rows;
    }

    // The same rows as the audit log holds them, newest first.
    QStringList auditRows(const QString &central, QDate month)
    {
        QStringList rows;
        for (const QVariantList &row : database().rows(
                 QStringLiteral(
                     "SELECT L.NRLOG, L.CDOPERADOR, L.IDACAO, L.CDFILIAL, L.CDSERVFILI,"
                     " L.IDCARDLIBANT, L.VRCUSTOLIB, L.CDSUPERVISOR FROM LOGLIBCARD L"
                     " JOIN FILIAL F ON F.CDFILIAL = L.CDFILIAL WHERE F.CDFILCENTPME = ? AND"
                     " L.DTMES = ? ORDER BY L.NRLOG DESC"),
                 {central, month})) {
            // The query reads no action text and no state after the change, so both are derived. B
            // gives "Bloqueio" and N; another action gives S, and its text depends on whether a
            // supervisor is recorded.
            const bool block = row[2].toString() == QLatin1String("B");
            const QString action = block ? QStringLiteral("Bloqueio")
                : row[7].isNull()        ? QStringLiteral("Liberação")
                                         : QStringLiteral("Liberação autorizada");
            rows << QStringLiteral("%1 %2 %3 %4/%5 %6>%7 %8 %9")
                        .arg(row[0].toInt())
                        .arg(row[1].toString(), action, row[3].toString(), row[4].toString(),
                             row[5].toString(), block ? QStringLiteral("N") : QStringLiteral("S"))
                        .arg(row[6].toDouble())
                        .arg(row[7].toString());
        }
        return rows;
    }

    // ADMIN checks the month of a central and releases all of it, the log's menus with SUP's
    // authorization.
    void releaseEverythingWithTheSupervisor(const QString &central, QDate month)
    {
        const QString token = loginAs(QStringLiteral("ADMIN"));
        const HttpAnswer check =
            client().release(token, QStringLiteral("Verif_RestricaoCusto"),
                             {text("T"), text("T"), date(month), date(lastDay(month)), text("S"),
                              text("ADMIN"), integer(1), text(central)});
        ASSERT_EQ(resultCode(check), 0) << resultMessage(check).toStdString();
        // Element 0 holds the menus that need an authorization, element 1 the cleared ones.
        const QList<Variant> parts = payload(check).toArray();
        ASSERT_EQ(parts.size(), 2);
        ASSERT_GT(parts[0].toPacket().rowCount(), 0) << "the demo has menus outside the target";
        ASSERT_EQ(client().authorize(token, QStringLiteral("SUP"), server().demoPassword()).status,
                  200);
        // The two packets change places: this method takes the cleared menus first, while the
        // check returns them second. The grant obtained just above covers the menus of parts[0].
        const HttpAnswer release =
            client().release(token, QStringLiteral("Exec_LiberacaoTodos"),
                             {parts[1], parts[0], date(month), text("ADMIN"), text("S")});
        ASSERT_EQ(resultCode(release), 0) << resultMessage(release).toStdString();
    }

    // As a base class member it exists before the derived constructor's body runs, which writes
    // server.ini into it.
    QTemporaryDir m_dir;
    bool m_readerGroup = false; // the server runs with the setting of m_dir's server.ini
};

TEST_F(ReleaseHistoryTest, listsEveryRecordedChangeOnceNewestFirstWithTheSupervisor)
{
    const QDate month = thisMonth();
    releaseEverythingWithTheSupervisor(QStringLiteral("0100"), month);
    const QStringList expected = auditRows(QStringLiteral("0100"), month);
    // Together with the next check this keeps the comparison from passing on too little data:
    // there must be several rows to put in order and at least one authorized release.
    ASSERT_GT(expected.size(), 3);
    EXPECT_TRUE(expected.join(QLatin1Char('\n')).contains(QStringLiteral("Liberação autorizada")));

    for (const QString &reader : {QStringLiteral("ADMIN"), QStringLiteral("SUP")}) {
        SCOPED_TRACE(reader.toStdString());
        const HttpAnswer answer = history(loginAs(reader), reader, QStringLiteral("0100"), month);
        ASSERT_EQ(resultCode(answer), 0) << resultMessage(answer).toStdString();
        EXPECT_EQ(describeRows(payloadPacket(answer)), expected);
    }
}

TEST_F(ReleaseHistoryTest, filtersByOperatorAndAction)
{
    const QDate month = thisMonth();
    releaseEverythingWithTheSupervisor(QStringLiteral("0100"), month);
    const QString token = loginAs(QStringLiteral("SUP"));
    struct Filter
    {
        const char *action;
        const char *author;
        const char *shows; // the only action text the rows may show; empty: no rows
    };
    // B finds nothing because no block has been recorded for the month, and NOBODY has no rows of
    // his own. The last case repeats the first in lower case and adds the author, so it passes
    // only if both filters ignore case.
    const Filter filters[] = {
        {"A", "", "Liberação autorizada"},
        {"B", "", ""},
        {"L", "NOBODY", ""},
        {"a", "admin", "Liberação autorizada"},
    };
    for (const Filter &f : filters) {
        SCOPED_TRACE(std::string(f.action) + " by " + f.author);
        const HttpAnswer answer =
            history(token, QStringLiteral("SUP"), QStringLiteral("0100"), month, 0, 1000,
                    QLatin1String(f.action), QLatin1String(f.author));
        ASSERT_EQ(resultCode(answer), 0) << resultMessage(answer).toStdString();
        const DataPacket rows = payloadPacket(answer);
        if (!*f.shows) {
            EXPECT_EQ(rows.rowCount(), 0);
            continue;
        }
        ASSERT_GT(rows.rowCount(), 0);
        for (int row = 0; row < rows.rowCount(); ++row) {
            // The expected text holds non-ASCII letters in UTF-8, so it needs fromUtf8; read as
            // Latin-1 it would not match.
            EXPECT_EQ(rows.value(row, rows.fieldIndex(QStringLiteral("DSACAO"))).toString(),
                      QString::fromUtf8(f.shows));
            EXPECT_EQ(rows.value(row, rows.fieldIndex(QStringLiteral("CDSUPERVISOR"))).toString(),
                      QStringLiteral("SUP"));
        }
    }
}

TEST_F(ReleaseHistoryTest, pagesGiveEveryRowOnceWhileChangesAreRecorded)
{
    const QDate month = thisMonth();
    releaseEverythingWithTheSupervisor(QStringLiteral("0100"), month);
    const QStringList before = auditRows(QStringLiteral("0100"), month);
    const QString token = loginAs(QStringLiteral("ADMIN"));
    QStringList paged;
    int below = 0;
    // The bound on the page count ends the test if the server ignored below and kept returning the
    // same rows; normally the empty page ends the loop.
    for (int page = 0; page < 1000; ++page) {
        const HttpAnswer answer =
            history(token, QStringLiteral("ADMIN"), QStringLiteral("0100"), month, below, 4);
        ASSERT_EQ(resultCode(answer), 0) << resultMessage(answer).toStdString();
        const QStringList rows = describeRows(payloadPacket(answer));
        ASSERT_LE(rows.size(), 4);
        if (rows.isEmpty())
            break;
        paged += rows;
        // The last row of a page has its lowest NRLOG, which becomes the next bound. After rows
        // 20, 19, 18 and 17 the next call asks for rows below 17, so rows added above cannot shift
        // the pages.
        below = rows.last().section(QLatin1Char(' '), 0, 0).toInt();
        if (page == 1) {
            // A block of the whole month between two pages records newer rows only.
            const HttpAnswer block =
                client().release(token, QStringLiteral("Verif_RestricaoCusto"),
                                 {text("T"), text("T"), date(month), date(lastDay(month)),
                                  text("N"), text("ADMIN"), integer(1), text("0100")});
            ASSERT_EQ(resultCode(block), 0) << resultMessage(block).toStdString();
        }
    }
    // The snapshot was taken before the block, so equality shows that the rows recorded between
    // the pages neither appeared nor pushed out or repeated an older one.
    EXPECT_EQ(paged, before);
    EXPECT_EQ(QSet<QString>(paged.cbegin(), paged.cend()).size(), paged.size());
    // Proves that the block did record rows; without them the paging would have been tested on a
    // log that stood still.
    EXPECT_GT(auditRows(QStringLiteral("0100"), month).size(), before.size());
}

TEST_F(ReleaseHistoryTest, refusesBadArguments)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    struct Bad
    {
        const char *central;
        const char *action;
        int below;
        int rows;
        int code;
    };
    // The page size is tested just outside its limits: 0 and 1001 are refused, while the other
    // tests pass with 1000. An unknown action and a negative bound are bad arguments too, but an
    // unknown central has its own code, 4.
    const Bad cases[] = {
        {"0100", "X", 0, 10, 1},  {"0100", "", -1, 10, 1}, {"0100", "", 0, 0, 1},
        {"0100", "", 0, 1001, 1}, {"9999", "", 0, 10, 4},
    };
    for (const Bad &c : cases) {
        SCOPED_TRACE(std::string(c.central) + " " + c.action + " " + std::to_string(c.below) + " "
                     + std::to_string(c.rows));
        const HttpAnswer answer = history(token, QStringLiteral("ADMIN"), QLatin1String(c.central),
                                          thisMonth(), c.below, c.rows, QLatin1String(c.action));
        EXPECT_EQ(resultCode(answer), c.code) << resultMessage(answer).toStdString();
    }
}

TEST_F(ReleaseHistoryTest, aPlannerIsRefused)
{
    const HttpAnswer answer = history(loginAs(QStringLiteral("PLAN")), QStringLiteral("PLAN"),
                                      QStringLiteral("0100"), thisMonth());
    EXPECT_EQ(resultCode(answer), notPermitted) << resultMessage(answer).toStdString();
    EXPECT_EQ(resultMessage(answer),
              QStringLiteral("Operador não tem permissão para consultar o histórico de "
                             "liberações."));
}

// A server whose setting names the readers' groups: PLAN in one of them reads the history, of
// his own branches only; the supervisor, in none of them now, is refused.
class ReleaseHistoryReadersTest : public ReleaseHistoryTest
{
protected:
    // GoogleTest constructs the fixture before it calls SetUp, so the flag and the file are in
    // place before SetUp or a test body can lead to options.
    ReleaseHistoryReadersTest()
    {
        m_readerGroup = true;
        QFile ini(m_dir.filePath(QStringLiteral("server.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[history]\nreader_groups=LH, 09\n");
    }
};

TEST_F(ReleaseHistoryReadersTest, theSettingNamesTheReadersWhoSeeTheirBranchesOnly)
{
    database().exec(QStringLiteral("INSERT INTO OPERGRUPOP (CDGRUPOPER, CDOPERADOR) VALUES "
                                   "('LH', 'PLAN')"));
    const QDate month = thisMonth();
    const QString token = loginAs(QStringLiteral("PLAN"));
    const HttpAnswer own = history(token, QStringLiteral("PLAN"), QStringLiteral("0100"), month);
    ASSERT_EQ(resultCode(own), 0) << resultMessage(own).toStdString();
    EXPECT_EQ(describeRows(payloadPacket(own)), auditRows(QStringLiteral("0100"), month));
    // The comparison above would also hold for two empty lists, so the answer must have rows.
    EXPECT_GT(payloadPacket(own).rowCount(), 0) << "the demo's releases of this month";

    const HttpAnswer other = history(token, QStringLiteral("PLAN"), QStringLiteral("0200"), month);
    ASSERT_EQ(resultCode(other), 0) << resultMessage(other).toStdString();
    // A central without branches of the reader is answered with success and no rows, not with a
    // refusal. The next check shows that its log does have rows for the month, so the branch
    // restriction is what empties the answer.
    EXPECT_EQ(payloadPacket(other).rowCount(), 0) << "PLAN has no branch of 0200";
    EXPECT_GT(auditRows(QStringLiteral("0200"), month).size(), 0);

    const HttpAnswer supervisor = history(loginAs(QStringLiteral("SUP")), QStringLiteral("SUP"),
                                          QStringLiteral("0100"), month);
    // SUP reads the history on a server without the setting, so the configured groups replace the
    // usual readers and do not add to them.
    EXPECT_EQ(resultCode(supervisor), notPermitted);
}

} // namespace
