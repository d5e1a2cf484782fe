/*
 * Runs one administration command against the configured database and turns its outcome into
 * printed text and an exit code. The arguments are split into command words, the command's own
 * options and server options, and the server options give the database settings. The words are
 * then matched against a table of commands whose entries call Administration, DesktopRole,
 * DatabaseBackup or MonthFigures and return the text to print. The operand count is checked before
 * an entry runs, because the entries index the words directly. Refusals and database errors come
 * back as exceptions and are reported in one place.
 */
#include "appserver/AdminCommand.h"

#include "appserver/Administration.h"
#include "appserver/DatabaseBackup.h"
#include "appserver/DatabaseConnections.h"
#include "appserver/DesktopRole.h"
#include "appserver/MonthFigures.h"
#include "appserver/PasswordInput.h"
#include "appserver/SchemaMigrations.h"
#include "appserver/ServerConfig.h"
#include "appserver/SqlExecution.h"
#include "appserver/WriteTransaction.h"

#include <QDate>
#include <QFile>

#include <cstdio>
#include <functional>

namespace {

// The first word of the commands in the table inside run. A new command needs its first word here
// as well, or isCommand answers false for it. Whole words are compared, so "branch" and
// "branch-right" are separate entries.
const QStringList commandWords = {QStringLiteral("operator"),     QStringLiteral("group"),
                                  QStringLiteral("branch-right"), QStringLiteral("branch"),
                                  QStringLiteral("desktop-role"), QStringLiteral("backup"),
                                  QStringLiteral("figures")};

// Printed through "%s" or fputs, so a percent sign in this text would stay literal. The commands
// listed here and the table in run are kept in step by hand.
const char usage[] =
    "Administration commands (with the database options of the server: --db PATH, or\n"
    "--db-driver QPSQL --db-host HOST --db-port N --db-name NAME --db-user USER; --config FILE):\n"
    "  appserver operator add CODE [--name NAME] [--password-file FILE]\n"
    "  appserver operator passwd CODE [--password-file FILE]\n"
    "  appserver operator disable CODE\n"
    "  appserver operator enable CODE\n"
    "  appserver operator list\n"
    "  appserver group add CODE --name NAME\n"
    "  appserver group member GROUP OPERATOR\n"
    "  appserver group member remove GROUP OPERATOR\n"
    "  appserver group guard CODE GROUP   (LRCD: the first group may block; LCMR)\n"
    "  appserver group authorize GROUP    (its members may grant releases outside the target)\n"
    "  appserver group list\n"
    "  appserver branch-right add OPERATOR BRANCH\n"
    "  appserver branch-right remove OPERATOR BRANCH\n"
    "  appserver branch-right list [OPERATOR]\n"
    "  appserver branch import FILE     (lines CDFILIAL;NMFILIAL;IDFILCENTPME;CDFILCENTPME;\n"
    "                                   \"-\": standard input)\n"
    "  appserver desktop-role ROLE [--password-file FILE]\n"
    "        (PostgreSQL: the desktops' role, which may only read FILIAL, PARAMGERAL, OPERGRUPOP\n"
    "        and OPERFILIAL; created with the password asked, or its rights set again)\n"
    "  appserver backup FILE            (SQLite: a consistent copy of the live database, 0600)\n"
    "  appserver figures rebuild YYYY-MM  (the month's kept menu figures, after a bulk load)\n"
    "Passwords are asked on the terminal (twice, not shown) or read from the first line of\n"
    "--password-file FILE (\"-\": standard input); never from the command line.\n";

// Server options that are flags; every other server option takes a value.
const QStringList flagOptions = {QStringLiteral("--help"), QStringLiteral("-h"),
                                 QStringLiteral("--init-demo"), QStringLiteral("--serve")};
// Options that belong to the commands. They are taken out in split and do not reach
// parseServerConfig; a new command option has to be listed here, or it is handed on as a server
// option.
const QStringList commandOptions = {QStringLiteral("--name"), QStringLiteral("--password-file")};

// What split makes of the arguments. A non-empty error means the other fields may be incomplete,
// so run looks at it before using them.
struct Parsed
{
    QStringList words; // the command and its operands
    QMap<QString, QString> options; // --name, --password-file
    QStringList serverArguments; // for parseServerConfig, with the program first
    QString error;
};

// Sorts the arguments in one pass, so options may stand before, between or after the operands. For
// "operator add ana --name=Ana --db x.db" the words are operator, add, ana; the options hold
// --name with Ana; the server arguments are the program, --db and x.db. A repeated command option
// keeps its last value, since insert replaces the earlier one.
Parsed split(const QStringList &arguments)
{
    Parsed parsed;
    parsed.serverArguments << arguments.value(0);
    for (int i = 1; i < arguments.size(); ++i) {
        const QString argument = arguments[i];
        // A lone "-" counts as a word, because "branch import -" uses it as the operand for
        // standard input.
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            parsed.words << argument;
            continue;
        }
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const QString name = equals > 0 ? argument.left(equals) : argument;
        if (commandOptions.contains(name)) {
            if (equals > 0) {
                parsed.options.insert(name, argument.mid(equals + 1));
            } else if (i + 1 < arguments.size()) {
                // The next argument is taken whatever it looks like, which lets "--password-file
                // -" name standard input. The index moves on so that the value is not read again
                // as a word.
                parsed.options.insert(name, arguments[++i]);
            } else {
                parsed.error = QStringLiteral("Missing value for %1").arg(name);
                return parsed;
            }
            continue;
        }
        // The name was cut at the equals sign, so "--password=x" is caught as well as "--password
        // x". The loop goes on, but run stops at the error before the server arguments are parsed.
        if (name == QLatin1String("--password"))
            parsed.error = QStringLiteral("Passwords are never taken from the command line: use "
                                          "the terminal or --password-file FILE");
        parsed.serverArguments << argument;
        // An option that is not a known flag takes the following argument with it; otherwise the
        // x.db of "--db x.db" would end up among the operands. With "--db=x.db" the value is
        // already attached and nothing more is taken. A server flag missing from flagOptions would
        // swallow the word after it.
        if (equals < 0 && !flagOptions.contains(name) && i + 1 < arguments.size())
            parsed.serverArguments << arguments[++i];
    }
    return parsed;
}

// Chooses the source by the presence of --password-file alone. The operator code serves only for
// the prompt, where it is trimmed and upper-cased to look as it is stored.
QString password(const Parsed &parsed, const QString &operatorCode)
{
    if (parsed.options.contains(QStringLiteral("--password-file")))
        return PasswordInput::fromFile(parsed.options.value(QStringLiteral("--password-file")));
    return PasswordInput::fromTerminal(
        QStringLiteral("Senha de %1: ").arg(operatorCode.trimmed().toUpper()));
}

// Reads the whole input at once and decodes it as UTF-8, whatever the locale. Opening goes through
// PasswordInput::openInput, as that is where a path and "-" are told apart. An input that cannot
// be opened becomes a refusal carrying the system's reason.
QString readFile(const QString &path)
{
    QFile file;
    if (!PasswordInput::openInput(file, path))
        throw Administration::Refusal(
            QStringLiteral("Arquivo ilegível: %1 (%2).").arg(path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

// The month's figures recomputed from its item rows, in one transaction.
QString rebuildFigures(const QSqlDatabase &database, const QString &monthText)
{
    // The format has no day, so Qt fills in the first: "2024-03" becomes 2024-03-01. A month such
    // as "2024-13" gives an invalid date and is refused before the transaction opens.
    const QDate month = QDate::fromString(monthText.trimmed(), QStringLiteral("yyyy-MM"));
    if (!month.isValid())
        throw Administration::Refusal(
            QStringLiteral("Mês inválido: \"%1\" (AAAA-MM).").arg(monthText.left(20)));
    const SqlDialect dialect = SqlDialect::forDatabase(database);
    WriteTransaction transaction(database, dialect);
    const int menus = MonthFigures::rebuild(database, dialect, month);
    // Reached only when the rebuild returned normally; an exception from it skips the commit.
    transaction.commit();
    return QStringLiteral("figures of %1 rebuilt: %2 menus")
        .arg(month.toString(QStringLiteral("yyyy-MM")))
        .arg(menus);
}

// Exit code 2 is kept for a command line that cannot be understood, apart from the 1 that run
// returns for a refused or failed command. Message and usage go to stderr, leaving stdout empty
// for scripts.
int usageError(const QString &message)
{
    std::fprintf(stderr, "appserver: %s\n\n%s", message.toLocal8Bit().constData(), usage);
    return 2;
}

// Uses the same letters that Administration writes to the IDATIVO and IDFILCENTPME columns.
QString yesNo(bool value)
{
    return value ? QStringLiteral("S") : QStringLiteral("N");
}

// Tab-separated, with the column names first, so that scripts can read them.
QString table(const QStringList &header, const QList<QStringList> &rows)
{
    QStringList lines = {header.join(QLatin1Char('\t'))};
    for (const QStringList &row : rows)
        lines << row.join(QLatin1Char('\t'));
    return lines.join(QLatin1Char('\n'));
}

// An operator's groups share one cell, joined by commas, so a row keeps four columns however many
// groups there are. An operator in no group gets an empty last cell.
QString operatorTable(const QList<Administration::OperatorEntry> &entries)
{
    QList<QStringList> rows;
    for (const Administration::OperatorEntry &entry : entries)
        rows << QStringList {entry.code, entry.name, yesNo(entry.active),
                             entry.groups.join(QLatin1Char(','))};
    return table({QStringLiteral("CDOPERADOR"), QStringLiteral("NMOPERADOR"),
                  QStringLiteral("IDATIVO"), QStringLiteral("GRUPOS")},
                 rows);
}

// Members and guards are each joined into one cell. A guard entry is a code and its position, so a
// GUARDA cell can read "LCMR 2,LRCD 1".
QString groupTable(const QList<Administration::GroupEntry> &entries)
{
    QList<QStringList> rows;
    for (const Administration::GroupEntry &entry : entries)
        rows << QStringList {entry.code, entry.name, entry.members.join(QLatin1Char(',')),
                             entry.guards.join(QLatin1Char(',')), yesNo(entry.mayAuthorize)};
    return table({QStringLiteral("CDGRUPOPER"), QStringLiteral("NMGRUPOPER"),
                  QStringLiteral("MEMBROS"), QStringLiteral("GUARDA"), QStringLiteral("AUTORIZA")},
                 rows);
}

QString branchRightTable(const QList<Administration::BranchRightEntry> &entries)
{
    QList<QStringList> rows;
    for (const Administration::BranchRightEntry &entry : entries)
        rows << QStringList {entry.operatorCode, entry.branch, entry.branchName,
                             yesNo(entry.isCentral)};
    return table({QStringLiteral("CDOPERADOR"), QStringLiteral("CDFILIAL"),
                  QStringLiteral("NMFILIAL"), QStringLiteral("IDFILCENTPME")},
                 rows);
}

} // namespace

namespace AdminCommand {

// Only the argument right after the program name is looked at. "appserver --db x.db operator list"
// is therefore not taken as a command, while the same options after the command word are.
bool isCommand(const QStringList &arguments)
{
    return arguments.size() > 1 && commandWords.contains(arguments[1]);
}

// Returns 0 for success or help, 1 when the command was refused or the database failed, and 2 for
// a wrong command line. The command line is checked completely, operand count included, before a
// database is opened, so a mistyped command neither creates nor migrates one.
int run(const QStringList &arguments, const QProcessEnvironment &environment)
{
    const Parsed parsed = split(arguments);
    if (!parsed.error.isEmpty())
        return usageError(parsed.error);
    const ConfigParseResult config = parseServerConfig(parsed.serverArguments, environment);
    if (config.outcome == ConfigParseResult::Outcome::ShowHelp) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (config.outcome == ConfigParseResult::Outcome::Error)
        return usageError(config.text);
    // Lower levels are silenced before the database is touched, so routine messages do not mix
    // with the command's result. Warnings from the configuration are still logged.
    Log::setLevel(LogLevel::Warning);
    for (const QString &warning : config.warnings)
        Log::warning(warning);

    // Holds the command's words followed by its operands. Operands start after the command's own
    // words: at w[1] for "backup FILE", w[2] for "operator add CODE" and w[3] for "group member
    // remove GROUP OPERATOR".
    const QStringList &w = parsed.words;
    const int iterations = config.config.passwordIterations;
    const QString name = parsed.options.value(QStringLiteral("--name"));
    // Each command: its words, the number of operands, and what it does.
    struct Command
    {
        QStringList words;
        int operands;
        std::function<QString(const QSqlDatabase &)> run;
        // Extra operands accepted beyond the required number; the entry that allows them must cope
        // with their absence.
        int optionalOperands = 0;
        bool opensDatabase = true; // false: run gets no connection, and nothing is migrated
    };
    // The lambdas capture the locals of run by reference, which holds because they are called
    // before run returns. They may use w[2] and the like without a check, since the operand count
    // is compared with the entry first; a wrong number in an entry would let them index past the
    // end. The codes in the results are trimmed and upper-cased to match what checkedCode stores.
    const QList<Command> commands = {
        {{QStringLiteral("operator"), QStringLiteral("add")},
         1,
         [&](const QSqlDatabase &database) {
             // Asking for a password first would waste it on a code that is taken.
             if (Administration::operatorExists(database, w[2]))
                 throw Administration::Refusal(
                     QStringLiteral("Operador já cadastrado: %1.").arg(w[2].trimmed().toUpper()));
             // The password is an argument, so it is read completely before addOperator opens its
             // transaction, and nobody's typing holds a write transaction open. In the meantime
             // the code may have been taken, which is why addOperator looks for it again. Without
             // --name the name is empty and addOperator puts the code in its place.
             Administration::addOperator(database, w[2], name, password(parsed, w[2]), iterations);
             return QStringLiteral("operator %1 added").arg(w[2].trimmed().toUpper());
         }},
        {{QStringLiteral("operator"), QStringLiteral("passwd")},
         1,
         [&](const QSqlDatabase &database) {
             // Read before setPassword is called, for the same reason: the transaction starts only
             // once the password is there.
             const QString secret = password(parsed, w[2]);
             Administration::setPassword(database, w[2], secret, iterations);
             return QStringLiteral("password of %1 changed").arg(w[2].trimmed().toUpper());
         }},
        {{QStringLiteral("operator"), QStringLiteral("disable")},
         1,
         [&](const QSqlDatabase &database) {
             Administration::setActive(database, w[2], false);
             return QStringLiteral("operator %1 disabled").arg(w[2].trimmed().toUpper());
         }},
        {{QStringLiteral("operator"), QStringLiteral("enable")},
         1,
         [&](const QSqlDatabase &database) {
             Administration::setActive(database, w[2], true);
             return QStringLiteral("operator %1 enabled").arg(w[2].trimmed().toUpper());
         }},
        {{QStringLiteral("group"), QStringLiteral("add")},
         1,
         [&](const QSqlDatabase &database) {
             Administration::addGroup(database, w[2], name);
             return QStringLiteral("group %1 added").arg(w[2].trimmed().toUpper());
         }},
        {{QStringLiteral("group"), QStringLiteral("member")},
         2,
         [&](const QSqlDatabase &database) {
             Administration::addMember(database, w[2], w[3]);
             return QStringLiteral("operator %1 added to group %2")
                 .arg(w[3].trimmed().toUpper(), w[2].trimmed().toUpper());
         }},
        {{QStringLiteral("group"), QStringLiteral("guard")},
         2,
         [&](const QSqlDatabase &database) {
             Administration::addGuard(database, w[2], w[3]);
             return QStringLiteral("group %1 guards %2")
                 .arg(w[3].trimmed().toUpper(), w[2].trimmed().toUpper());
         }},
        {{QStringLiteral("group"), QStringLiteral("authorize")},
         1,
         [&](const QSqlDatabase &database) {
             Administration::addGrantingGroup(database, w[2]);
             return QStringLiteral("group %1 may authorize").arg(w[2].trimmed().toUpper());
         }},
        {{QStringLiteral("branch-right"), QStringLiteral("add")},
         2,
         [&](const QSqlDatabase &database) {
             Administration::addBranchRight(database, w[2], w[3]);
             return QStringLiteral("operator %1 may work with branch %2")
                 .arg(w[2].trimmed().toUpper(), w[3].trimmed().toUpper());
         }},
        {{QStringLiteral("branch"), QStringLiteral("import")},
         1,
         [&](const QSqlDatabase &database) {
             // The file is read before importBranches starts, so an unreadable one is refused
             // without a transaction.
             const int count = Administration::importBranches(database, readFile(w[2]));
             return QStringLiteral("%1 branches imported").arg(count);
         }},
        {{QStringLiteral("operator"), QStringLiteral("list")},
         0,
         [&](const QSqlDatabase &database) {
             return operatorTable(Administration::listOperators(database));
         }},
        {{QStringLiteral("group"), QStringLiteral("list")},
         0,
         [&](const QSqlDatabase &database) {
             return groupTable(Administration::listGroups(database));
         }},
        {{QStringLiteral("group"), QStringLiteral("member"), QStringLiteral("remove")},
         2,
         [&](const QSqlDatabase &database) {
             // The three command words move the operands along by one: w[3] is the group and w[4]
             // the operator.
             Administration::removeMember(database, w[3], w[4]);
             return QStringLiteral("operator %1 removed from group %2")
                 .arg(w[4].trimmed().toUpper(), w[3].trimmed().toUpper());
         }},
        {{QStringLiteral("branch-right"), QStringLiteral("remove")},
         2,
         [&](const QSqlDatabase &database) {
             Administration::removeBranchRight(database, w[2], w[3]);
             return QStringLiteral("operator %1 may no longer work with branch %2")
                 .arg(w[2].trimmed().toUpper(), w[3].trimmed().toUpper());
         }},
        {{QStringLiteral("branch-right"), QStringLiteral("list")},
         0,
         [&](const QSqlDatabase &database) {
             // value(2) gives an empty string when the operand is left out, where w[2] would be
             // out of range; listBranchRights takes the empty string to mean all operators.
             return branchRightTable(Administration::listBranchRights(database, w.value(2)));
         },
         1},
        {{QStringLiteral("desktop-role")},
         1,
         [&](const QSqlDatabase &database) {
             const QString role = w[1];
             const bool fromFile = parsed.options.contains(QStringLiteral("--password-file"));
             // Handed over as a function, so nothing is asked at this point; a password is read
             // only if and when DesktopRole::apply calls it. The role name is passed as typed,
             // unlike the codes, which are upper-cased.
             const auto ask = [&] {
                 return fromFile
                     ? PasswordInput::fromFile(
                         parsed.options.value(QStringLiteral("--password-file")))
                     : PasswordInput::fromTerminal(QStringLiteral("Senha do papel %1: ").arg(role));
             };
             const bool created = DesktopRole::apply(database, role, ask, fromFile);
             return QStringLiteral("desktop role %1 %2: it may read %3 only")
                 .arg(role, created ? QStringLiteral("created") : QStringLiteral("updated"),
                      DesktopRole::readableTables().join(QStringLiteral(", ")));
         }},
        {{QStringLiteral("backup")},
         1,
         [&](const QSqlDatabase &) {
             // Works from the configured path instead of a connection, so the database passed in
             // is ignored. The entry's trailing false makes run skip opening and migrating, and
             // the 0 before it is there only to reach that field.
             const DatabaseSettings &settings = config.config.database;
             if (!settings.isSqlite())
                 throw Administration::Refusal(
                     QStringLiteral("No PostgreSQL a cópia é feita com pg_dump -Fc (veja o guia do "
                                    "administrador, \"Backups and restore\")."));
             const int pages = DatabaseBackup::copySqlite(settings.path, w[1]);
             return QStringLiteral("%1 copied to %2 (%3 pages)")
                 .arg(settings.path, w[1])
                 .arg(pages);
         },
         0,
         false},
        {{QStringLiteral("figures"), QStringLiteral("rebuild")},
         1,
         [&](const QSqlDatabase &database) {
             return rebuildFigures(database, w[2]);
         }},
    };
    // The longest match: "group member remove" before "group member".
    const Command *found = nullptr;
    for (const Command &command : commands) {
        // A list shorter than the command's words cannot match, because mid then returns fewer
        // words. "group member remove 01 ANA" matches both the two-word and the three-word entry,
        // and the longer one wins. This hides no real group, since a group code has at most 2
        // characters and "remove" has 6.
        if (w.mid(0, command.words.size()) == command.words
            && (!found || command.words.size() > found->words.size()))
            found = &command;
    }
    if (!found)
        return usageError(QStringLiteral("Unknown command: %1").arg(w.join(QLatin1Char(' '))));
    // What is left after the command's words. For "branch-right list ANA" that is 3 - 2 = 1,
    // within the accepted 0 to 1; a second operator would make 2 and be turned down.
    const qsizetype operands = w.size() - found->words.size();
    if (operands < found->operands || operands > found->operands + found->optionalOperands)
        return usageError(QStringLiteral("%1 takes %2 operand(s)")
                              .arg(found->words.join(QLatin1Char(' ')))
                              .arg(found->optionalOperands
                                       ? QStringLiteral("%1 or %2")
                                             .arg(found->operands)
                                             .arg(found->operands + found->optionalOperands)
                                       : QString::number(found->operands)));
    try {
        // The entry receives an invalid default connection. It still runs inside the try, so its
        // refusals are reported like those of the other commands.
        if (!found->opensDatabase) {
            const QString done = found->run(QSqlDatabase());
            std::printf("%s\n", done.toLocal8Bit().constData());
            return 0;
        }
        DatabaseConnections connections(config.config.database);
        const QSqlDatabase database = connections.forCurrentThread();
        // The schema is brought up to date before the command's queries run, so they find the
        // tables they name even in a new database.
        SchemaMigrations::migrate(database);
        const QString done = found->run(database);
        std::printf("%s\n", done.toLocal8Bit().constData());
        return 0;
    } catch (const Administration::Refusal &refusal) {
        std::fprintf(stderr, "appserver: %s\n", refusal.message().toLocal8Bit().constData());
    } catch (const DatabaseError &error) {
        // The driver's own text is added in parentheses, as the general message alone may not tell
        // what the database objected to. Exceptions other than these two kinds are not caught
        // here.
        std::fprintf(stderr, "appserver: %s (%s)\n", error.what(),
                     error.driverText().toLocal8Bit().constData());
    }
    return 1;
}

} // namespace AdminCommand
