// The administration commands of the server's program, run as an administrator would against
// the database of a running server: the first administrator of a fresh database, and bad input
// refused with a clear message and nothing written.

#include "ServerTestFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// What one run of the command left behind. The exit code stays -1 when the process did not start,
// crashed or ran out of time, which matches none of the codes 0, 1 and 2 that the tests expect.
struct CommandResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

// Runs the server's own binary as a separate command process against the database of the server
// that the fixture keeps running. A test then looks at the effect from two sides: through
// client(), as a user of the running server would see it, and through database(), as the rows
// stand.
class AdminCommandTest : public ServerTest
{
protected:
    AppServerProcess::Options options() const override
    {
        AppServerProcess::Options fresh;
        // The tests compare complete listings and exact row counts, so rows from demo data would
        // make them fail.
        fresh.initDemo = false;
        return fresh;
    }

    QStringList databaseArguments()
    {
        // SQLite needs just the path of the file. For PostgreSQL the connection is spelled out,
        // but the password is left out of the arguments and travels in PGPASSWORD, which run()
        // sets.
        if (!server().postgres())
            return {QStringLiteral("--db"), server().databasePath()};
        return {QStringLiteral("--db-driver"), QStringLiteral("QPSQL"),
                QStringLiteral("--db-host"),   server().postgres()->host(),
                QStringLiteral("--db-port"),   QString::number(server().postgres()->port()),
                QStringLiteral("--db-name"),   server().databaseName(),
                QStringLiteral("--db-user"),   server().postgres()->user()};
    }

    // Appends the arguments for the fixture's database to the command. Tests that must name
    // another database, or give the connection through a settings file, call runAs() instead.
    CommandResult run(const QStringList &arguments, const QByteArray &input = QByteArray())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (server().postgres())
            environment.insert(QStringLiteral("PGPASSWORD"), server().postgres()->password());
        return runAs(arguments + databaseArguments(), environment, input);
    }

    CommandResult runAs(const QStringList &arguments, const QProcessEnvironment &environment,
                        const QByteArray &input = QByteArray())
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(AppServerProcess::serverBinary(), arguments);
        // QProcess buffers these bytes until the child can take them. Closing the channel
        // afterwards gives the command an end of input, so one that reads standard input does not
        // wait for more; with empty input it meets the end at once.
        process.write(input);
        process.closeWriteChannel();
        CommandResult result;
        // A run that is still going after 60 seconds, or that was killed by a signal, keeps exit
        // code -1. Whatever it printed is still collected below for the failure message.
        if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
            result.exitCode = process.exitCode();
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // Another server process, as the service manager starts one; its port, 0 (and the test
    // fails) when it does not listen.
    int startService(QProcess &service, const QStringList &arguments,
                     const QProcessEnvironment &environment)
    {
        service.setProcessEnvironment(environment);
        service.start(AppServerProcess::serverBinary(), arguments);
        // Output is gathered over all reads, because the line with the port may arrive in pieces.
        QByteArray shown;
        QDeadlineTimer deadline(30000);
        static const QRegularExpression listening(QStringLiteral("listening on [0-9.]+:([0-9]+)"));
        // Waits in steps of at most 100 ms, so that a server that exits early ends the loop soon
        // and does not use up the 30 seconds.
        while (!deadline.hasExpired() && service.state() != QProcess::NotRunning) {
            service.waitForReadyRead(100);
            shown += service.readAllStandardOutput();
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(shown));
            if (match.hasMatch())
                return match.captured(1).toInt();
        }
        ADD_FAILURE() << "the server did not start: " << shown.toStdString()
                      << service.readAllStandardError().toStdString();
        return 0;
    }

    QString file(const QString &name, const QByteArray &content)
    {
        // Everything goes in the server's own directory. The same name written twice replaces the
        // earlier content, because WriteOnly truncates.
        const QString path = server().directory() + QLatin1Char('/') + name;
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        // The QFile is closed and flushed as the function returns, so the command that gets this
        // path reads the whole content.
        return path;
    }

    void expectDone(const CommandResult &result)
    {
        // A failed expectation does not end the test, and the message carries what the command
        // wrote to standard error.
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    }

    // Puts seven administration tables into one text, so that a single comparison shows whether a
    // command changed any of the selected columns. Each query is ordered, since otherwise the same
    // rows could come back in another order and look like a change. A replaced password shows
    // through DSSENHAHASH.
    QString administrationState()
    {
        QStringList state;
        for (const char *sql :
             {"SELECT CDOPERADOR, NMOPERADOR, DSSENHAHASH, IDATIVO FROM OPERADOR ORDER BY 1",
              "SELECT CDGRUPOPER, NMGRUPOPER FROM GRUPOPER ORDER BY 1",
              "SELECT CDGRUPOPER, CDOPERADOR FROM OPERGRUPOP ORDER BY 1, 2",
              "SELECT CDOPERADOR, CDFILIAL FROM OPERFILIAL ORDER BY 1, 2",
              "SELECT CDFILIAL, NMFILIAL, IDFILCENTPME, CDFILCENTPME FROM FILIAL ORDER BY 1",
              "SELECT CDAUTORIZ, CDGRUPOPER, NRORDEM FROM AUTORIZGRUPO ORDER BY 1, 2",
              "SELECT CDTIPOAUTORIZ, CDGRUPOPER FROM TIPOAUTORIZ ORDER BY 1, 2"}) {
            for (const QVariantList &row : database().rows(QLatin1String(sql))) {
                QStringList cells;
                // A NULL is written as the word null, so that it differs from an empty text in the
                // comparison.
                for (const QVariant &cell : row)
                    cells << (cell.isNull() ? QStringLiteral("null") : cell.toString());
                state << cells.join(QLatin1Char('|'));
            }
        }
        return state.join(QLatin1Char('\n'));
    }
};

// Goes from an empty database to a working administrator with commands alone. The order matters:
// the branches and the group come first, then the operator, and only then the membership and the
// branch right, which refer to them. The later steps replace the password and disable the operator
// to see what becomes of open sessions.
TEST_F(AdminCommandTest, theFirstAdministratorIsCreatedWithCommandsAndLogsIn)
{
    // One file with the shapes an import has to accept: a comment line, an empty last field, a
    // CRLF ending among LF ones, a blank line, a code with letters and a name outside ASCII.
    const QString branches = file(QStringLiteral("branches.txt"),
                                  "# CDFILIAL;NMFILIAL;IDFILCENTPME;CDFILCENTPME\n"
                                  "0100;CENTRAL NORTE;S;\n"
                                  "0001;FILIAL CENTRO;N;0100\r\n"
                                  "\n"
                                  "AB12;FILIAL AÇAÍ;N;0100\n");
    // The line break at the end is not part of the password; the login below sends the text
    // without it.
    const QString password = file(QStringLiteral("password"), "first-admin-Pass\n");
    expectDone(run({QStringLiteral("branch"), QStringLiteral("import"), branches}));
    expectDone(run({QStringLiteral("group"), QStringLiteral("add"), QStringLiteral("01"),
                    QStringLiteral("--name"), QStringLiteral("ADMINISTRAÇÃO")}));
    // The code is given in lower case here and as CHEFE in the commands that follow. The stored
    // row is looked up as CHEFE too, so the command has to turn the code into upper case.
    expectDone(run({QStringLiteral("operator"), QStringLiteral("add"), QStringLiteral("chefe"),
                    QStringLiteral("--name"), QStringLiteral("Chefe da cozinha"),
                    QStringLiteral("--password-file"), password}));
    expectDone(run({QStringLiteral("group"), QStringLiteral("member"), QStringLiteral("01"),
                    QStringLiteral("CHEFE")}));
    expectDone(run({QStringLiteral("branch-right"), QStringLiteral("add"), QStringLiteral("CHEFE"),
                    QStringLiteral("0100")}));
    // From standard input too.
    expectDone(run({QStringLiteral("operator"), QStringLiteral("add"), QStringLiteral("PLAN"),
                    QStringLiteral("--password-file"), QStringLiteral("-")},
                   "kitchen-Pass-1\n"));

    EXPECT_EQ(database()
                  .rows(QStringLiteral("SELECT CDFILIAL, NMFILIAL, IDFILCENTPME, CDFILCENTPME "
                                       "FROM FILIAL WHERE CDFILIAL = 'AB12'"))
                  .value(0),
              (QVariantList {QStringLiteral("AB12"), QStringLiteral("FILIAL AÇAÍ"),
                             QStringLiteral("N"), QStringLiteral("0100")}));
    const QVariantList stored = database()
                                    .rows(QStringLiteral("SELECT DSSENHAHASH, DSSENHASALT, "
                                                         "NRITERACOES, IDATIVO, NMOPERADOR FROM "
                                                         "OPERADOR WHERE CDOPERADOR = 'CHEFE'"))
                                    .value(0);
    // When the operator is missing, value(0) gives an empty list, and the indexing below would run
    // past its end. The assertion stops the test first.
    ASSERT_EQ(stored.size(), 5);
    EXPECT_EQ(stored[0].toString().size(), 64); // hex of 32 bytes
    EXPECT_EQ(stored[1].toString().size(), 32); // hex of 16 bytes
    EXPECT_GE(stored[2].toInt(), 100000);
    // No option asked for it: a new operator is active from the start.
    EXPECT_EQ(stored[3].toString(), QStringLiteral("S"));
    EXPECT_EQ(stored[4].toString(), QStringLiteral("Chefe da cozinha"));

    // Logs in with the lower-case code although the row holds CHEFE, so the server has to fold the
    // case as well.
    const QString token =
        client().login(QStringLiteral("chefe"), QStringLiteral("first-admin-Pass"));
    ASSERT_FALSE(token.isEmpty());
    const QString planner =
        client().login(QStringLiteral("PLAN"), QStringLiteral("kitchen-Pass-1"));
    EXPECT_FALSE(planner.isEmpty());
    // No service exists yet, so what counts is the result code: 0 shows that the new operator's
    // session may query central 0100.
    const HttpAnswer services =
        client().release(token, QStringLiteral("getPesqServ"), {text("T"), text("0100")});
    EXPECT_EQ(resultCode(services), 0) << describe(services).toStdString();

    // Who may block and who may authorize.
    expectDone(run({QStringLiteral("group"), QStringLiteral("add"), QStringLiteral("03"),
                    QStringLiteral("--name"), QStringLiteral("SUPERVISÃO")}));
    expectDone(run({QStringLiteral("group"), QStringLiteral("guard"), QStringLiteral("LRCD"),
                    QStringLiteral("03")}));
    expectDone(run({QStringLiteral("group"), QStringLiteral("guard"), QStringLiteral("lrcd"),
                    QStringLiteral("01")}));
    expectDone(run({QStringLiteral("group"), QStringLiteral("authorize"), QStringLiteral("01")}));
    // Group 03 was added as a guard before 01, and the rows must come back in that order, not
    // sorted by code. The release screen depends on it, since its confirm action tests only the
    // first group. The second guard was given as "lrcd", so finding it under LRCD also shows that
    // the case is folded.
    const DataPacket guards =
        payloadPacket(client().release(token, QStringLiteral("getAutorizacao"), {text("LRCD")}));
    ASSERT_EQ(guards.rowCount(), 2);
    EXPECT_EQ(cellText(guards, 0, QStringLiteral("CDGRUPOPER")), QStringLiteral("03"));
    EXPECT_EQ(cellText(guards, 1, QStringLiteral("CDGRUPOPER")), QStringLiteral("01"));
    // Works because CHEFE is a member of group 01, which "group authorize" was just given.
    EXPECT_EQ(client()
                  .authorize(token, QStringLiteral("CHEFE"), QStringLiteral("first-admin-Pass"))
                  .status,
              200);
    // CHEFE is in the second group only: a block is refused before any menu is looked at.
    database().exec(
        QStringLiteral("INSERT INTO TIPOCUSTO (NRTIPOCUSTO, NMTIPOCUSTO) VALUES (1, 'CUSTO')"));
    // Flag N asks for a block. Cost type 1 is the row inserted just above, so that the refusal,
    // code 2, is not mistaken for a missing cost type.
    const HttpAnswer block =
        client().release(token, QStringLiteral("Verif_RestricaoCusto"),
                         {text("T"), text("T"), date(thisMonth()), date(lastDay(thisMonth())),
                          text("N"), text("CHEFE"), integer(1), text("0100")});
    EXPECT_EQ(resultCode(block), 2) << describe(block).toStdString();

    // A new password replaces the old one.
    const QString newPassword = file(QStringLiteral("new-password"), "second-admin-Pass");
    // This password file has no line break at its end, unlike the first one, and must be read just
    // the same.
    expectDone(run({QStringLiteral("operator"), QStringLiteral("passwd"), QStringLiteral("CHEFE"),
                    QStringLiteral("--password-file"), newPassword}));
    // Posted directly because the answer's status is what matters: the old password must now give
    // 401.
    EXPECT_EQ(client()
                  .postJson("/login", {{"operator", "CHEFE"}, {"password", "first-admin-Pass"}})
                  .status,
              401);
    // The sessions the old password opened end with it; other operators' sessions go on.
    EXPECT_EQ(client().release(token, QStringLiteral("getAutorizacao"), {text("LRCD")}).status,
              401);
    EXPECT_EQ(client().release(planner, QStringLiteral("getAutorizacao"), {text("LRCD")}).status,
              200);
    const QString renewed =
        client().login(QStringLiteral("CHEFE"), QStringLiteral("second-admin-Pass"));
    ASSERT_FALSE(renewed.isEmpty());
    EXPECT_EQ(client().release(renewed, QStringLiteral("getAutorizacao"), {text("LRCD")}).status,
              200);

    // Disabled: no login, and the open sessions end.
    expectDone(
        run({QStringLiteral("operator"), QStringLiteral("disable"), QStringLiteral("CHEFE")}));
    // The password is the right one, so the 401 comes from the operator being disabled.
    EXPECT_EQ(client()
                  .postJson("/login", {{"operator", "CHEFE"}, {"password", "second-admin-Pass"}})
                  .status,
              401);
    EXPECT_EQ(client().release(renewed, QStringLiteral("getAutorizacao"), {text("LRCD")}).status,
              401);
    expectDone(
        run({QStringLiteral("operator"), QStringLiteral("enable"), QStringLiteral("CHEFE")}));
    // Enabling restores the login with the same password; nothing has to be set again.
    EXPECT_FALSE(
        client().login(QStringLiteral("CHEFE"), QStringLiteral("second-admin-Pass")).isEmpty());
}

// Stores a small valid state, takes a snapshot and then runs one bad command after another. Each
// must end with its own exit code and message, print nothing on standard output and leave the
// snapshot as it was. Because none of them writes, many cases can use the same new code NOVO
// without getting in each other's way.
TEST_F(AdminCommandTest, badInputIsRefusedClearlyAndWritesNothing)
{
    const QString password = file(QStringLiteral("password"), "good-Pass-123\n");
    expectDone(
        run({QStringLiteral("branch"), QStringLiteral("import"),
             file(QStringLiteral("branches.txt"), "0100;CENTRAL;S;\n0001;FILIAL;N;0100\n")}));
    expectDone(run({QStringLiteral("operator"), QStringLiteral("add"), QStringLiteral("CHEFE"),
                    QStringLiteral("--password-file"), password}));
    expectDone(run({QStringLiteral("group"), QStringLiteral("add"), QStringLiteral("01"),
                    QStringLiteral("--name"), QStringLiteral("ADMINISTRAÇÃO")}));
    // Taken after the valid commands, so it holds operator CHEFE, group 01, central 0100 and
    // branch 0001, which the cases refer to.
    const QString before = administrationState();

    struct Case
    {
        QStringList arguments;
        QByteArray input; // standard input, which is never a terminal here
        // In the table, 2 goes with a command line that is wrong in itself: an unknown command, a
        // wrong number of operands or a password given as an option. A well-formed request that is
        // refused for its content gives 1.
        int exitCode;
        const char *message; // a part of what stderr says
    };
    const QString shortPassword = file(QStringLiteral("short"), "short\n");
    const QString emptyPassword = file(QStringLiteral("empty"), "\n");
    const QString common = file(QStringLiteral("common"), "12345678\n");
    const QString english = file(QStringLiteral("english"), "password\n");
    const QString repeated = file(QStringLiteral("repeated"), "aaaaaaaa\n");
    // Eight spaces are long enough to pass the length rule, so it is the rule on one repeated
    // character that must refuse them.
    const QString spaces = file(QStringLiteral("spaces"), "        \n");
    // The code NOVO twice, in lower case: eight characters, so the length is enough and the
    // comparison with the operator's code has to ignore case.
    const QString newCodeTwice = file(QStringLiteral("new-code-twice"), "novonovo\n");
    const QString codeTwice = file(QStringLiteral("code-twice"), "chefechefe\n");
    // Tells characters from storage units. Four of these emoji take 16 bytes in UTF-8 and 8 units
    // in a QString, yet they are 4 characters, so a length check that counted bytes or units would
    // let them through.
    const QString fourEmoji =
        file(QStringLiteral("emoji"), QByteArray("\xF0\x9F\x8D\x95").repeated(4) + "\n");
    // Several values sit just past a limit. ABCDEFGHIJKLM has 13 characters where 12 are allowed,
    // while MUITO-LONGO has 11 and fails for its hyphen. The group code 001 is one character too
    // long, and 31 times Ç is one over the 30 allowed for a name. In file b1 the first line is
    // valid and the second lacks a field, so the snapshot also proves that an import is all or
    // nothing. Branch 0001 was stored with N, so it cannot serve as a central.
    const Case cases[] = {
        {{"operator", "add", "CHEFE", "--password-file", password}, {}, 1, "já cadastrado"},
        // Refused before a password is asked: none is given and there is no terminal.
        {{"operator", "add", "chefe"}, {}, 1, "já cadastrado"},
        {{"operator", "list", "CHEFE"}, {}, 2, "takes 0 operand"},
        {{"group", "member", "remove", "01", "CHEFE"}, {}, 1, "não pertence ao grupo 01"},
        {{"group", "member", "remove", "01", "NINGUEM"}, {}, 1, "Operador não cadastrado"},
        {{"group", "member", "remove", "09", "CHEFE"}, {}, 1, "Grupo não cadastrado"},
        {{"group", "member", "remove", "01"}, {}, 2, "takes 2 operand"},
        {{"branch-right", "remove", "CHEFE", "0001"}, {}, 1, "não tem a filial 0001"},
        {{"branch-right", "remove", "NINGUEM", "0001"}, {}, 1, "Operador não cadastrado"},
        {{"branch-right", "list", "NINGUEM"}, {}, 1, "Operador não cadastrado"},
        {{"branch-right", "list", "CHEFE", "0001"}, {}, 2, "takes 0 or 1 operand"},
        {{"branch", "import", "-"}, "0002;NOVA;N;0001\n", 1, "não é uma central"},
        {{"operator", "add", "MUITO-LONGO", "--password-file", password}, {}, 1, "inválido"},
        {{"operator", "add", "ABCDEFGHIJKLM", "--password-file", password}, {}, 1, "1 a 12"},
        {{"operator", "add", "NOVO", "--password-file", shortPassword}, {}, 1, "pelo menos 8"},
        {{"operator", "add", "NOVO", "--password-file", emptyPassword}, {}, 1, "não tem senha"},
        {{"operator", "add", "NOVO", "--password-file", common}, {}, 1, "comum"},
        {{"operator", "add", "NOVO", "--password-file", english}, {}, 1, "comum"},
        {{"operator", "add", "NOVO", "--password-file", repeated}, {}, 1, "repetido"},
        {{"operator", "add", "NOVO", "--password-file", spaces}, {}, 1, "repetido"},
        {{"operator", "add", "NOVO", "--password-file", newCodeTwice}, {}, 1, "código do operador"},
        {{"operator", "add", "NOVO", "--password-file", fourEmoji}, {}, 1, "pelo menos 8"},
        {{"operator", "passwd", "CHEFE", "--password-file", shortPassword}, {}, 1, "pelo menos 8"},
        {{"operator", "passwd", "CHEFE", "--password-file", common}, {}, 1, "comum"},
        {{"operator", "passwd", "CHEFE", "--password-file", repeated}, {}, 1, "repetido"},
        {{"operator", "passwd", "CHEFE", "--password-file", spaces}, {}, 1, "repetido"},
        {{"operator", "passwd", "CHEFE", "--password-file", codeTwice},
         {},
         1,
         "código do operador"},
        {{"operator", "passwd", "CHEFE", "--password-file", fourEmoji}, {}, 1, "pelo menos 8"},
        {{"operator", "add", "NOVO", "--password-file", "/nonexistent/file"}, {}, 1, "ilegível"},
        {{"operator", "add", "NOVO"}, "typed-Pass-123\n", 1, "Sem terminal"},
        {{"operator", "add", "NOVO", "--password", "typed-Pass-123"}, {}, 2, "never taken"},
        {{"operator", "passwd", "NINGUEM", "--password-file", password}, {}, 1, "não cadastrado"},
        {{"operator", "disable", "NINGUEM"}, {}, 1, "não cadastrado"},
        {{"operator", "add"}, {}, 2, "takes 1 operand"},
        {{"operator", "remove", "CHEFE"}, {}, 2, "Unknown command"},
        {{"group", "add", "001", "--name", "X"}, {}, 1, "1 a 2"},
        {{"group", "add", "02"}, {}, 1, "Nome de grupo"},
        {{"group", "add", "01", "--name", "OUTRO"}, {}, 1, "já cadastrado"},
        {{"group", "member", "09", "CHEFE"}, {}, 1, "Grupo não cadastrado"},
        {{"group", "member", "01", "NINGUEM"}, {}, 1, "Operador não cadastrado"},
        {{"group", "guard", "LRCD", "09"}, {}, 1, "Grupo não cadastrado"},
        {{"group", "guard", "LR-CD", "01"}, {}, 1, "autorização inválido"},
        {{"group", "authorize", "09"}, {}, 1, "Grupo não cadastrado"},
        {{"branch-right", "add", "CHEFE", "9999"}, {}, 1, "Filial não cadastrada"},
        {{"branch-right", "add", "NINGUEM", "0001"}, {}, 1, "Operador não cadastrado"},
        {{"branch", "import", file(QStringLiteral("b1"), "0002;NOVA;N;0100\n0003;X;N\n")},
         {},
         1,
         "Linha 2"},
        {{"branch", "import", file(QStringLiteral("b2"), "0002;NOVA;N;0001\n")},
         {},
         1,
         "não é uma central"},
        {{"branch", "import", file(QStringLiteral("b3"), "0002;NOVA;X;\n")}, {}, 1, "IDFILCENTPME"},
        {{"branch", "import", file(QStringLiteral("b4"), "0002;A;N;\n0002;B;N;\n")},
         {},
         1,
         "duas vezes"},
        {{"branch", "import",
          file(QStringLiteral("b5"), "0002;" + QByteArray("Ç").repeated(31) + ";N;\n")},
         {},
         1,
         "1 a 30"},
        {{"branch", "import", file(QStringLiteral("b6"), "# nothing\n")}, {}, 1, "não tem filiais"},
        {{"branch", "import", "/nonexistent/file"}, {}, 1, "ilegível"},
    };
    for (const Case &c : cases) {
        // Puts the command line into the message of a failure, since all cases share the
        // expectations below.
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CommandResult result = run(c.arguments, c.input);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.message))) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
        // Compared after each case and not once at the end, so that an unwanted write is blamed on
        // the command that made it.
        EXPECT_EQ(administrationState(), before);
    }
}

// Checks the exact text of the three listings, then takes away one membership and one branch
// right. The tables, the listing and a running server must all show that those two are gone and
// that the rest is still there.
TEST_F(AdminCommandTest, listsShowWhatIsStoredAndRemovalsRevokeIt)
{
    // The branches from standard input, as a pipe from another system would give them.
    expectDone(run({QStringLiteral("branch"), QStringLiteral("import"), QStringLiteral("-")},
                   "0100;CENTRAL NORTE;S;\n0001;FILIAL CENTRO;N;0100\n0002;FILIAL SUL;N;0100\n"));
    const QString password = file(QStringLiteral("password"), "good-Pass-123\n");
    // Created out of alphabetical order, so that the sorted listing below cannot come from the
    // order of insertion.
    for (const char *code : {"SUP", "ADMIN", "PLAN"})
        expectDone(run({QStringLiteral("operator"), QStringLiteral("add"), QLatin1String(code),
                        QStringLiteral("--password-file"), password}));
    expectDone(
        run({QStringLiteral("operator"), QStringLiteral("disable"), QStringLiteral("PLAN")}));
    // Run from top to bottom, because members, guards and rights need their group to exist. Group
    // 03 is added before 01 for the sake of sorting, while LCMR gets 01 first and 03 second, which
    // sets the guard positions listed below.
    for (const QStringList &command : QList<QStringList> {
             {"group", "add", "03", "--name", "SUPERVISÃO"},
             {"group", "add", "01", "--name", "ADMINISTRAÇÃO"},
             {"group", "member", "01", "ADMIN"},
             {"group", "member", "03", "ADMIN"},
             {"group", "member", "03", "SUP"},
             {"group", "guard", "LRCD", "01"},
             {"group", "guard", "LCMR", "01"},
             {"group", "guard", "LCMR", "03"},
             {"group", "authorize", "03"},
             {"branch-right", "add", "ADMIN", "0100"},
             {"branch-right", "add", "PLAN", "0001"},
             {"branch-right", "add", "PLAN", "0002"},
         })
        expectDone(run(command));

    // Hands back standard output whole, so the comparisons cover the header, the tabs and the last
    // line break.
    const auto output = [&](const QStringList &command) {
        const CommandResult result = run(command);
        EXPECT_EQ(result.exitCode, 0)
            << command.join(QLatin1Char(' ')).toStdString() << ": " << result.err.toStdString();
        return result.out;
    };
    // No name was given to these operators, so the name column repeats the code. PLAN belongs to
    // no group, which leaves its last column empty and the line ending in a tab.
    EXPECT_EQ(output({QStringLiteral("operator"), QStringLiteral("list")}),
              QStringLiteral("CDOPERADOR\tNMOPERADOR\tIDATIVO\tGRUPOS\n"
                             "ADMIN\tADMIN\tS\t01,03\n"
                             "PLAN\tPLAN\tN\t\n"
                             "SUP\tSUP\tS\t03\n"));
    // The number after a guard is the group's position for that authorization: LCMR has 01 at 1
    // and 03 at 2. Guards are listed by code, LCMR before LRCD, although LRCD was given first.
    // Only 03 was authorized, hence its S.
    EXPECT_EQ(output({QStringLiteral("group"), QStringLiteral("list")}),
              QStringLiteral("CDGRUPOPER\tNMGRUPOPER\tMEMBROS\tGUARDA\tAUTORIZA\n"
                             "01\tADMINISTRAÇÃO\tADMIN\tLCMR 1,LRCD 1\tN\n"
                             "03\tSUPERVISÃO\tADMIN,SUP\tLCMR 2\tS\n"));
    // Has a line per right and not per operator: PLAN appears twice, and SUP, which has none, does
    // not appear.
    EXPECT_EQ(output({QStringLiteral("branch-right"), QStringLiteral("list")}),
              QStringLiteral("CDOPERADOR\tCDFILIAL\tNMFILIAL\tIDFILCENTPME\n"
                             "ADMIN\t0100\tCENTRAL NORTE\tS\n"
                             "PLAN\t0001\tFILIAL CENTRO\tN\n"
                             "PLAN\t0002\tFILIAL SUL\tN\n"));
    // The operand is in lower case and still selects PLAN; ADMIN's line drops out.
    EXPECT_EQ(
        output({QStringLiteral("branch-right"), QStringLiteral("list"), QStringLiteral("plan")}),
        QStringLiteral("CDOPERADOR\tCDFILIAL\tNMFILIAL\tIDFILCENTPME\n"
                       "PLAN\t0001\tFILIAL CENTRO\tN\n"
                       "PLAN\t0002\tFILIAL SUL\tN\n"));

    // Revoked: the rows are gone, and the rest stays.
    expectDone(run({QStringLiteral("group"), QStringLiteral("member"), QStringLiteral("remove"),
                    QStringLiteral("03"), QStringLiteral("admin")}));
    expectDone(run({QStringLiteral("branch-right"), QStringLiteral("remove"),
                    QStringLiteral("PLAN"), QStringLiteral("0001")}));
    // Reads the table itself to show that the row was deleted. ADMIN keeps group 01, and SUP keeps
    // group 03, the group ADMIN has left.
    EXPECT_EQ(database().rows(QStringLiteral("SELECT CDGRUPOPER, CDOPERADOR FROM OPERGRUPOP "
                                             "ORDER BY 1, 2")),
              (QList<QVariantList> {{QStringLiteral("01"), QStringLiteral("ADMIN")},
                                    {QStringLiteral("03"), QStringLiteral("SUP")}}));
    // PLAN had 0001 and 0002 and keeps the second; ADMIN's right is not touched.
    EXPECT_EQ(database().rows(QStringLiteral("SELECT CDOPERADOR, CDFILIAL FROM OPERFILIAL "
                                             "ORDER BY 1, 2")),
              (QList<QVariantList> {{QStringLiteral("ADMIN"), QStringLiteral("0100")},
                                    {QStringLiteral("PLAN"), QStringLiteral("0002")}}));
    EXPECT_EQ(output({QStringLiteral("operator"), QStringLiteral("list")}),
              QStringLiteral("CDOPERADOR\tNMOPERADOR\tIDATIVO\tGRUPOS\n"
                             "ADMIN\tADMIN\tS\t01\n"
                             "PLAN\tPLAN\tN\t\n"
                             "SUP\tSUP\tS\t03\n"));

    // A revoked branch is out of the operator's reach at once.
    expectDone(run({QStringLiteral("operator"), QStringLiteral("enable"), QStringLiteral("PLAN")}));
    // The same service goes into both branches under central 0100, so the operator's rights are
    // what can make the answer differ between them.
    for (const char *branch : {"0001", "0002"})
        database().exec(QStringLiteral("INSERT INTO SERVFILI (CDFILIAL, CDSERVFILI, NMSERVICO) "
                                       "VALUES (?, '00001', 'CAFE')"),
                        {QLatin1String(branch)});
    // PLAN was disabled for the listing and could not log in without the enable command just
    // above.
    const QString token = client().login(QStringLiteral("PLAN"), QStringLiteral("good-Pass-123"));
    ASSERT_FALSE(token.isEmpty());
    const DataPacket services = payloadPacket(
        client().release(token, QStringLiteral("getPesqServ"), {text("T"), text("0100")}));
    // Two branches offer the service, but the right to 0001 was removed, so one row is left, that
    // of 0002.
    ASSERT_EQ(services.rowCount(), 1);
    EXPECT_EQ(cellText(services, 0, QStringLiteral("CDFILIAL")), QStringLiteral("0002"));
}

// One settings file has to be enough for the command and for the service alike. The environment is
// stripped of whatever could supply the connection some other way, the command adds an operator,
// and a second server started on the same file must let that operator in.
TEST_F(AdminCommandTest, theCommandsReadTheSettingsAndCredentialsOfTheService)
{
    // The service's own settings file, as the unit gives it; on PostgreSQL the password is in
    // the password file it names, and nowhere in the command's environment.
    QByteArray settings = "[server]\nport=8400\n[database]\n";
    if (server().postgres()) {
        // Uses the libpq password file layout, host:port:database:user:password. The last arg()
        // call fills its three places in one pass, so a percent sign within one value is not taken
        // for another placeholder.
        const QString passwords =
            file(QStringLiteral("pgpass"),
                 QStringLiteral("%1:%2:%3:%4:%5\n")
                     .arg(server().postgres()->host())
                     .arg(server().postgres()->port())
                     .arg(server().databaseName(), server().postgres()->user(),
                          server().postgres()->password())
                     .toUtf8());
        // libpq ignores a password file that the group or others can read, so without this step
        // the connection would have no password.
        ASSERT_TRUE(
            QFile::setPermissions(passwords, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        settings += QStringLiteral("driver=QPSQL\nhost=%1\nport=%2\nname=%3\nuser=%4\n"
                                   "password_file=%5\n")
                        .arg(server().postgres()->host())
                        .arg(server().postgres()->port())
                        .arg(server().databaseName(), server().postgres()->user(), passwords)
                        .toUtf8();
    } else {
        settings += "path=" + server().databasePath().toUtf8() + "\n";
    }
    // A misspelt section goes last, so the valid keys above stay in their own sections. Both the
    // command and the service must report it and carry on.
    settings += "[sever]\nthreads=4\n";
    const QString config = file(QStringLiteral("appserver.ini"), settings);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // keys() returns a separate list, so entries can be removed while looping. Taking out the PG
    // variables keeps an inherited PGPASSWORD or PGHOST from filling in for a setting that was not
    // read.
    for (const QString &key : environment.keys()) {
        if (key.startsWith(QLatin1String("PG")))
            environment.remove(key);
    }
    const QString home = server().directory() + QStringLiteral("/home");
    ASSERT_TRUE(QDir().mkpath(home));
    environment.insert(QStringLiteral("HOME"), home); // no ~/.pgpass to fall back on

    // Calls runAs(), because run() would append the database arguments and hide a settings file
    // that has no effect.
    const CommandResult added = runAs({QStringLiteral("operator"), QStringLiteral("add"),
                                       QStringLiteral("ADMIN"), QStringLiteral("--password-file"),
                                       QStringLiteral("-"), QStringLiteral("--config"), config},
                                      environment, "kitchen-Pass-123\n");
    EXPECT_EQ(added.exitCode, 0) << added.err.toStdString();
    // An exact comparison: the warning about the unknown setting belongs on standard error and
    // must not mix with the result.
    EXPECT_EQ(added.out, QStringLiteral("operator ADMIN added\n"));
    // A misspelt section is named, and the command still does its work.
    EXPECT_TRUE(added.err.contains(config
                                   + QStringLiteral(": unknown setting \"threads\" in "
                                                    "section [sever], ignored")))
        << added.err.toStdString();
    // This is the fixture's own server, so a successful login proves that the command found the
    // same database through the file.
    EXPECT_FALSE(
        client().login(QStringLiteral("ADMIN"), QStringLiteral("kitchen-Pass-123")).isEmpty());

    // The service, on the same file and environment: it starts, names the same key in its log,
    // and lets in the operator the command made.
    QProcess service;
    const int port = startService(
        service,
        {QStringLiteral("--config"), config, QStringLiteral("--port"), QStringLiteral("0")},
        environment);
    ASSERT_GT(port, 0);
    ServerClient other("127.0.0.1", port);
    EXPECT_FALSE(
        other.login(QStringLiteral("ADMIN"), QStringLiteral("kitchen-Pass-123")).isEmpty());
    service.terminate();
    EXPECT_TRUE(service.waitForFinished(15000));
    // A successful startService() reads standard output alone, so the whole log is still buffered
    // here, including the lines from the start. It is read after the process has ended, when
    // nothing more can follow.
    const QString log = QString::fromUtf8(service.readAllStandardError());
    EXPECT_TRUE(log.contains(config
                             + QStringLiteral(": unknown setting \"threads\" in section "
                                              "[sever], ignored")))
        << log.toStdString();
}

// Copies the database while another thread keeps writing to it, then checks the copy in three
// ways: its permissions, its content through a direct connection, and a server started on it. At
// the end come the refusals, which must leave an existing file alone and create no new one.
TEST_F(AdminCommandTest, backupIsAConsistentOwnerOnlyCopyOfTheLiveDatabase)
{
    const QString target = server().directory() + QStringLiteral("/copy/cdp31400.db");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
    // On PostgreSQL the command refuses and points to pg_dump. No file may appear, and the rest of
    // the test concerns SQLite only.
    if (server().postgres()) {
        const CommandResult refused = run({QStringLiteral("backup"), target});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains(QStringLiteral("pg_dump -Fc")))
            << refused.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
        return;
    }
    const QString password = file(QStringLiteral("password"), "good-Pass-123\n");
    expectDone(run({QStringLiteral("operator"), QStringLiteral("add"), QStringLiteral("ADMIN"),
                    QStringLiteral("--password-file"), password}));
    // Committed just before: still in the write-ahead log, which a copy of the file alone misses.
    expectDone(run({QStringLiteral("operator"), QStringLiteral("add"), QStringLiteral("LAST"),
                    QStringLiteral("--password-file"), password}));

    // Logins write sessions all along the copy.
    std::atomic<bool> stop {false};
    // Shared by the writer thread and the test, hence atomic, like the stop flag.
    std::atomic<int> logins {0};
    std::thread writer([&] {
        // The thread has a client of its own, so the fixture's client is not used from two
        // threads.
        ServerClient own(server());
        while (!stop) {
            if (!own.login(QStringLiteral("ADMIN"), QStringLiteral("good-Pass-123")).isEmpty())
                ++logins;
        }
    });
    // The copy starts once three logins have succeeded, so the writer is known to be at work by
    // then.
    while (logins < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The counts before and after the run are the bounds for the copy. With 5 sessions before and
    // 9 after, a copy holding 7 is a valid state from in between, while 4 would mean that
    // committed rows were lost.
    const int sessionsBefore = database().count(QStringLiteral("SESSAO"));
    const CommandResult copied = run({QStringLiteral("backup"), target});
    const int sessionsAfter = database().count(QStringLiteral("SESSAO"));
    // The thread is stopped and joined before the first assertion that can leave the test, because
    // destroying a std::thread that is still joinable ends the whole program.
    stop = true;
    writer.join();
    EXPECT_EQ(copied.exitCode, 0) << copied.err.toStdString();
    EXPECT_TRUE(copied.out.contains(target)) << copied.out.toStdString();

    struct stat status
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &status), 0);
    // The mask drops the file type and keeps the permission bits, so 0600 means reading and
    // writing for the owner and nothing for anyone else.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    {
        // A connection under its own name in its own block: Qt wants all handles and queries on a
        // connection gone before removeDatabase() is called with its name.
        QSqlDatabase copy =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backup-copy"));
        copy.setDatabaseName(target);
        // Read-only, so that looking at the copy cannot alter it.
        copy.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        ASSERT_TRUE(copy.open());
        QSqlQuery query(copy);
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next());
        EXPECT_EQ(query.value(0).toString(), QStringLiteral("ok"));
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM SESSAO")) && query.next());
        EXPECT_GE(query.value(0).toInt(), sessionsBefore);
        EXPECT_LE(query.value(0).toInt(), sessionsAfter);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT CDOPERADOR FROM OPERADOR ORDER BY 1")));
        QStringList operators;
        while (query.next())
            operators << query.value(0).toString();
        // LAST was committed right before the copy, so its presence shows that the write-ahead log
        // was taken into account.
        EXPECT_EQ(operators, (QStringList {QStringLiteral("ADMIN"), QStringLiteral("LAST")}));
        // Lets go of the result set, so that no statement is still open when the connection is
        // closed.
        query = QSqlQuery();
        copy.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("backup-copy"));

    // Restored: a server on the copy lets the operators in.
    {
        QProcess restored;
        const int port = startService(
            restored,
            {QStringLiteral("--db"), target, QStringLiteral("--port"), QStringLiteral("0")},
            QProcessEnvironment::systemEnvironment());
        ASSERT_GT(port, 0);
        ServerClient other("127.0.0.1", port);
        EXPECT_FALSE(
            other.login(QStringLiteral("LAST"), QStringLiteral("good-Pass-123")).isEmpty());
        // The login has written a session into the copy, so this server must have ended before the
        // bytes of the file are read for the comparison below.
        restored.terminate();
        EXPECT_TRUE(restored.waitForFinished(15000));
    }

    // Never over an existing file, nor from a database that is not there.
    const QByteArray copiedBytes = [&] {
        // A file that cannot be opened gives an empty array here; the assertion on reopening it
        // below would then stop the test.
        QFile in(target);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }();
    const CommandResult again = run({QStringLiteral("backup"), target});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("já existe"))) << again.err.toStdString();
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The whole content is compared, since a refusal that first truncated the file would still
    // exit with 1.
    EXPECT_EQ(kept.readAll(), copiedBytes);
    const QString other = server().directory() + QStringLiteral("/copy/other.db");
    // Uses runAs(), because run() would add the fixture's real database after the missing one.
    const CommandResult missing = runAs({QStringLiteral("backup"), other, QStringLiteral("--db"),
                                         server().directory() + QStringLiteral("/none.db")},
                                        QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("não existe"))) << missing.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(other));
    // SQLite creates a missing database when it opens one for writing, so the command has to check
    // the source first. Neither the source nor the target may exist afterwards.
    EXPECT_FALSE(QFileInfo::exists(server().directory() + QStringLiteral("/none.db")));
}

// Creates a PostgreSQL role for desktop users, tries it with a table of allowed and refused
// statements, widens its rights by hand and expects the command to narrow them again. On SQLite
// there are no roles, so the command must refuse with an explanation.
TEST_F(AdminCommandTest, theDesktopRoleMayReadTheScreensTablesAndNothingElse)
{
    const QString rolePassword = file(QStringLiteral("role-password"), "desktop-Pass-1\n");
    if (!server().postgres()) {
        const CommandResult refused = run({QStringLiteral("desktop-role"), QStringLiteral("desk"),
                                           QStringLiteral("--password-file"), rolePassword});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains(QStringLiteral("uma máquina de confiança")))
            << refused.err.toStdString();
        return;
    }
    PostgresInstance &postgres = *server().postgres();
    // Roles belong to the whole cluster, which the tests share: one name per database.
    const QString role = QStringLiteral("desk_") + server().databaseName();
    // Used twice: once while the service's role may not create roles, and again when it may.
    const QStringList create = {QStringLiteral("desktop-role"), role,
                                QStringLiteral("--password-file"), rolePassword};

    // The service's role may not create roles: the command says what to do instead.
    const CommandResult cannot = run(create);
    // The refusal has to give the createuser command with the name already filled in, for someone
    // with the needed rights to run.
    EXPECT_EQ(cannot.exitCode, 1);
    EXPECT_TRUE(cannot.err.contains(QStringLiteral("createuser --pwprompt ") + role))
        << cannot.err.toStdString();

    ASSERT_TRUE(postgres.executeAsSuperuser(
        QStringLiteral("ALTER ROLE %1 CREATEROLE;\n").arg(postgres.user())))
        << postgres.errorString().toStdString();
    const CommandResult created = run(create);
    // Taken back right after the run and before its result is checked, so that the rest of the
    // test works with the service's ordinary rights.
    ASSERT_TRUE(postgres.executeAsSuperuser(
        QStringLiteral("ALTER ROLE %1 NOCREATEROLE;\n").arg(postgres.user())))
        << postgres.errorString().toStdString();
    EXPECT_EQ(created.exitCode, 0) << created.err.toStdString();
    EXPECT_TRUE(created.out.contains(QStringLiteral("created"))) << created.out.toStdString();

    // Gives the tables something to lose: two branches and one membership, which are counted again
    // after the forbidden statements.
    expectDone(run({QStringLiteral("branch"), QStringLiteral("import"), QStringLiteral("-")},
                   "0100;CENTRAL NORTE;S;\n0001;FILIAL CENTRO;N;0100\n"));
    expectDone(run({QStringLiteral("operator"), QStringLiteral("add"), QStringLiteral("ADMIN"),
                    QStringLiteral("--password-file"), rolePassword}));
    expectDone(run({QStringLiteral("group"), QStringLiteral("add"), QStringLiteral("01"),
                    QStringLiteral("--name"), QStringLiteral("ADMINISTRAÇÃO")}));
    expectDone(run({QStringLiteral("group"), QStringLiteral("member"), QStringLiteral("01"),
                    QStringLiteral("ADMIN")}));

    // What a desktop user can do with the role: each statement alone, as psql would send it.
    const auto check = [&](const char *purpose) {
        SCOPED_TRACE(purpose);
        QSqlDatabase desktop =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("desktop-role"));
        desktop.setHostName(postgres.host());
        desktop.setPort(postgres.port());
        desktop.setDatabaseName(server().databaseName());
        desktop.setUserName(role);
        desktop.setPassword(QStringLiteral("desktop-Pass-1"));
        // Within a lambda this assertion leaves only the lambda, and the test itself goes on with
        // the next statement.
        ASSERT_TRUE(desktop.open()) << desktop.lastError().text().toStdString();
        struct Case
        {
            const char *sql;
            bool allowed;
        };
        // Four tables may be read and nothing may be written. OPERADOR is closed even for the
        // harmless-looking CDOPERADOR column, so there are no rights on single columns, and
        // creating a table is refused as well.
        const Case cases[] = {
            {"SELECT CDFILIAL, NMFILIAL, IDFILCENTPME, CDFILCENTPME FROM FILIAL", true},
            {"SELECT * FROM PARAMGERAL", true},
            {"SELECT CDGRUPOPER, CDOPERADOR FROM OPERGRUPOP", true},
            {"SELECT CDOPERADOR, CDFILIAL FROM OPERFILIAL", true},
            {"SELECT DSSENHAHASH, DSSENHASALT FROM OPERADOR", false},
            {"SELECT CDOPERADOR FROM OPERADOR", false},
            {"SELECT * FROM SESSAO", false},
            {"SELECT * FROM SESSAOAUTORIZ", false},
            {"SELECT * FROM LOGLIBCARD", false},
            {"SELECT * FROM LIBCARDMES", false},
            {"DELETE FROM LOGLIBCARD", false},
            {"INSERT INTO OPERGRUPOP (CDGRUPOPER, CDOPERADOR) VALUES ('01', 'PLAN')", false},
            {"DELETE FROM OPERGRUPOP", false},
            {"UPDATE FILIAL SET NMFILIAL = 'X'", false},
            {"INSERT INTO AUTORIZGRUPO (CDAUTORIZ, CDGRUPOPER, NRORDEM) VALUES ('LRCD', '01', 0)",
             false},
            {"UPDATE OPERADOR SET IDATIVO = 'S'", false},
            {"CREATE TABLE OPERGRUPOP2 (A int)", false},
        };
        for (const Case &c : cases) {
            // Each statement runs in a transaction of its own. In a shared one PostgreSQL would
            // reject whatever follows the first error, and allowed statements would fail too.
            QSqlQuery query(desktop);
            EXPECT_EQ(query.exec(QLatin1String(c.sql)), c.allowed)
                << c.sql << ": " << query.lastError().text().toStdString();
        }
        desktop.close();
        // Replaces the handle with an empty one, so that the connection is no longer in use when
        // its name is removed and the next call can take the name again.
        desktop = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("desktop-role"));
    };
    check("created");
    // Confirms from the service's side that the refused DELETE and INSERT left the membership and
    // both branches in place.
    EXPECT_EQ(database().count(QStringLiteral("OPERGRUPOP")), 1);
    EXPECT_EQ(database().count(QStringLiteral("FILIAL")), 2);

    // A right given by hand is taken back when the command runs again; the password stays.
    ASSERT_TRUE(postgres.executeAsSuperuser(
        QStringLiteral("GRANT SELECT, INSERT, DELETE ON OPERADOR, LOGLIBCARD, OPERGRUPOP TO %1;\n")
            .arg(role),
        server().databaseName()))
        << postgres.errorString().toStdString();
    // Without a password file this time. check() logs in with the first password again, so the
    // command must not have touched it.
    const CommandResult updated = run({QStringLiteral("desktop-role"), role});
    EXPECT_EQ(updated.exitCode, 0) << updated.err.toStdString();
    EXPECT_TRUE(updated.out.contains(QStringLiteral("updated"))) << updated.out.toStdString();
    // The grants made by hand covered OPERADOR, LOGLIBCARD and OPERGRUPOP. Afterwards only reading
    // OPERGRUPOP may still work, since that right belongs to the role anyway.
    check("updated");

    // Never a role that can do more, nor a name that is not one.
    struct Refused
    {
        QString role;
        const char *message;
    };
    // The first is the role the server itself connects with: a valid name, but with rights beyond
    // reading. The others fail by their form: an upper-case letter, characters that do not belong
    // in a name, and the pg_ prefix that PostgreSQL reserves for its own roles.
    const Refused refused[] = {
        {postgres.user(), "pode mais do que ler"},
        {QStringLiteral("Desk"), "Nome de papel inválido"},
        {QStringLiteral("desk; DROP TABLE OPERADOR"), "Nome de papel inválido"},
        {QStringLiteral("pg_read_all_data"), "Nome de papel inválido"},
    };
    for (const Refused &r : refused) {
        const CommandResult result = run({QStringLiteral("desktop-role"), r.role});
        EXPECT_EQ(result.exitCode, 1) << r.role.toStdString();
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(r.message))) << result.err.toStdString();
    }
    // The operator from above is still there, so the SQL inside the second name was not executed.
    EXPECT_EQ(database().count(QStringLiteral("OPERADOR")), 1);
}

// Leaves out the password file, so the command has to ask on a terminal. Three runs cover answers
// typed one by one, both answers sent at once, and two that differ.
TEST_F(AdminCommandTest, thePasswordIsAskedOnTheTerminalWithoutEcho)
{
    // script(1) gives the command a terminal; what the terminal shows comes back on its output.
    const auto quoted = [](const QString &argument) {
        // script passes its command to a shell, so each word goes in single quotes. A quote inside
        // a word closes the string, adds an escaped quote and opens it again: it's becomes
        // 'it'\''s'.
        return QLatin1Char('\'')
            + QString(argument).replace(QLatin1Char('\''), QStringLiteral("'\\''"))
            + QLatin1Char('\'');
    };
    // typedAhead: both answers at once, as soon as the first prompt shows, as a paste does.
    const auto onTerminal = [&](const QString &code, const QString &first, const QString &second,
                                bool typedAhead = false) {
        QStringList words = {AppServerProcess::serverBinary(), QStringLiteral("operator"),
                             QStringLiteral("add"), code};
        words += databaseArguments();
        QStringList command;
        for (const QString &word : words)
            command << quoted(word);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (server().postgres())
            environment.insert(QStringLiteral("PGPASSWORD"), server().postgres()->password());
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Option c names the command, q leaves out script's own start and end messages, and e
        // passes on the command's exit status. The recording itself goes to /dev/null, as the
        // output is read from the process.
        process.start(
            QStringLiteral("script"),
            {QStringLiteral("-qec"), command.join(QLatin1Char(' ')), QStringLiteral("/dev/null")});
        QByteArray shown;
        // Searches all output so far, so a prompt that arrived along with earlier text is found at
        // once. It gives up after 30 seconds or when the process has ended.
        const auto waitFor = [&](const QByteArray &text) {
            QDeadlineTimer deadline(30000);
            while (!shown.contains(text) && !deadline.hasExpired()
                   && process.state() != QProcess::NotRunning) {
                process.waitForReadyRead(100);
                shown += process.readAll();
            }
            return shown.contains(text);
        };
        // Nothing is sent before the prompt shows, because until the command has switched echo off
        // the terminal would repeat the typed text.
        EXPECT_TRUE(waitFor("Senha de")) << shown.toStdString();
        if (typedAhead) {
            // The second answer is already waiting in the terminal when the first is read, so the
            // command must not discard pending input between its two prompts.
            process.write(first.toUtf8() + "\n" + second.toUtf8() + "\n");
        } else {
            process.write(first.toUtf8() + "\n");
            EXPECT_TRUE(waitFor("Repita")) << shown.toStdString();
            process.write(second.toUtf8() + "\n");
        }
        process.waitForFinished(30000);
        // Picks up what came after the last prompt, including the line that reports the result.
        shown += process.readAll();
        return QString::fromUtf8(shown);
    };

    const QString typed = QStringLiteral("typed-on-terminal-1");
    const QString shown = onTerminal(QStringLiteral("TTY"), typed, typed);
    EXPECT_TRUE(shown.contains(QStringLiteral("operator TTY added"))) << shown.toStdString();
    // The output holds all that the terminal showed, so the password appearing anywhere in it
    // means it was echoed.
    EXPECT_FALSE(shown.contains(typed)) << "the password was echoed";
    // The login shows that the text was stored exactly as typed, without the line break that ended
    // it.
    EXPECT_FALSE(client().login(QStringLiteral("TTY"), typed).isEmpty());

    // Typed ahead right after the prompt: neither shown nor thrown away.
    const QString pasted = QStringLiteral("pasted-on-terminal-2");
    const QString shownPasted = onTerminal(QStringLiteral("COLADO"), pasted, pasted, true);
    EXPECT_TRUE(shownPasted.contains(QStringLiteral("operator COLADO added")))
        << shownPasted.toStdString();
    EXPECT_FALSE(shownPasted.contains(pasted)) << "the password was echoed";
    EXPECT_FALSE(client().login(QStringLiteral("COLADO"), pasted).isEmpty());

    const QString mismatch =
        onTerminal(QStringLiteral("OUTRO"), typed, QStringLiteral("another-one-2"));
    EXPECT_TRUE(mismatch.contains(QStringLiteral("não conferem"))) << mismatch.toStdString();
    // Two different answers must end the command before it writes, so no row for OUTRO may exist.
    EXPECT_EQ(database()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM OPERADOR WHERE CDOPERADOR = "
                                         "'OUTRO'"))
                  .toInt(),
              0);
}
