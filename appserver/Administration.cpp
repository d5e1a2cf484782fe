/*
 * Maintains operators, groups, guards, branches and branch rights in the database, and lists them.
 * The writing functions share one pattern: operands are normalized and checked first, then a
 * WriteTransaction is opened, the stored rows are checked, the change is made and the transaction
 * is committed. Whatever does not fit is thrown as a Refusal with a message for the user, before
 * the commit is reached. The listing functions only read, and put together several ordered queries
 * in memory. The checks on stored rows expect codes that have already been through checkedCode.
 */
#include "appserver/Administration.h"

#include "appserver/PasswordHash.h"
#include "appserver/PasswordRules.h"
#include "appserver/SqlExecution.h"
#include "appserver/WriteTransaction.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Codes: letters and digits only, stored in upper case, as the desktop's masks take them.
QString checkedCode(const QString &text, int size, const QString &what)
{
    // Trimming and upper-casing come before the checks, so " lrcd " is accepted as "LRCD". Callers
    // must go on with the returned code and not with their argument, or their queries would miss
    // the stored row. Trimming also removes a final line break, which the $ of the pattern would
    // let pass.
    const QString code = text.trimmed().toUpper();
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9]+$"));
    // Only plain A to Z and 0 to 9 pass; an accented letter is refused. The message quotes the
    // text as it was given, so the user recognizes it.
    if (code.isEmpty() || code.size() > size || !pattern.match(code).hasMatch())
        throw Administration::Refusal(
            QStringLiteral("%1 inválido: \"%2\" (de 1 a %3 letras ou dígitos).")
                .arg(what, text)
                .arg(size));
    return code;
}

// Unlike a code, a name keeps its case and its inner spaces; only the ends are trimmed. A name
// made of spaces alone counts as empty and is refused.
QString checkedName(const QString &text, int size, const QString &what)
{
    const QString name = text.trimmed();
    // Counted in code points, because QString::size counts UTF-16 units and would count a
    // character outside the basic plane twice.
    if (name.isEmpty() || name.toUcs4().size() > size)
        throw Administration::Refusal(QStringLiteral("%1 inválido: \"%2\" (de 1 a %3 caracteres).")
                                          .arg(what, text)
                                          .arg(size));
    return name;
}

// PasswordRules answers with the text of the problem, and an empty text means the password is
// accepted. It also gets the operator's code, which callers pass in its normalized form.
void checkPassword(const QString &password, const QString &operatorCode)
{
    const QString problem = PasswordRules::problem(password, operatorCode);
    if (!problem.isEmpty())
        throw Administration::Refusal(problem);
}

// A new password ends what the old one opened: sessions and the grants on them.
void endSessions(const QSqlDatabase &database, const QString &operatorCode)
{
    // The grants have to go first: they are found through the operator's rows in SESSAO, and once
    // those are deleted the subquery would match nothing and the grants would stay behind. No
    // transaction is opened here, so the caller must hold one for both deletes to take effect
    // together.
    runQuery(database,
             QStringLiteral("DELETE FROM SESSAOAUTORIZ WHERE DSTOKENHASH IN (SELECT "
                            "DSTOKENHASH FROM SESSAO WHERE CDOPERADOR = ?)"),
             {operatorCode}, QStringLiteral("remoção das autorizações"));
    runQuery(database, QStringLiteral("DELETE FROM SESSAO WHERE CDOPERADOR = ?"), {operatorCode},
             QStringLiteral("remoção das sessões"));
}

// True when the query yields at least one row. Callers select the constant 1, since the row's
// content is not read.
bool exists(const QSqlDatabase &database, const QString &sql, const QVariantList &params)
{
    QSqlQuery query = runQuery(database, sql, params, QStringLiteral("consulta"));
    return query.next();
}

// Called after the transaction is open, so that the check and the write depending on it belong
// together. Gives a readable refusal that names the missing group.
void requireGroup(const QSqlDatabase &database, const QString &group)
{
    if (!exists(database, QStringLiteral("SELECT 1 FROM GRUPOPER WHERE CDGRUPOPER = ?"), {group}))
        throw Administration::Refusal(QStringLiteral("Grupo não cadastrado: %1.").arg(group));
}

void requireOperator(const QSqlDatabase &database, const QString &code)
{
    if (!exists(database, QStringLiteral("SELECT 1 FROM OPERADOR WHERE CDOPERADOR = ?"), {code}))
        throw Administration::Refusal(QStringLiteral("Operador não cadastrado: %1.").arg(code));
}

} // namespace

namespace Administration {

// Creates an active operator, with IDATIVO fixed to 'S'. Code, name and password are checked
// before the transaction opens, so bad input does not start one.
void addOperator(const QSqlDatabase &database, const QString &code, const QString &name,
                 const QString &password, int iterations)
{
    const QString operatorCode = checkedCode(code, 12, QStringLiteral("Código de operador"));
    // A missing name falls back to the normalized code: " ana " without a name is stored as ANA in
    // both columns. Only a truly empty name does this; one made of spaces goes to checkedName and
    // is refused.
    const QString operatorName =
        checkedName(name.isEmpty() ? operatorCode : name, 50, QStringLiteral("Nome de operador"));
    checkPassword(password, operatorCode);
    WriteTransaction transaction(database, SqlDialect::forDatabase(database));
    // Looked up again even though a caller may have asked operatorExists, because another
    // connection can add the same code between the two calls.
    if (exists(database, QStringLiteral("SELECT 1 FROM OPERADOR WHERE CDOPERADOR = ?"),
               {operatorCode}))
        throw Refusal(QStringLiteral("Operador já cadastrado: %1.").arg(operatorCode));
    // Hashing waits until the code is known to be free. The iteration count is stored in the row
    // beside hash and salt, because it comes from the configuration and may differ between
    // operators.
    const PasswordHash::Stored stored = PasswordHash::create(password, iterations);
    runQuery(database,
             QStringLiteral("INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, DSSENHAHASH, "
                            "DSSENHASALT, NRITERACOES, IDATIVO) VALUES (?, ?, ?, ?, ?, 'S')"),
             {operatorCode, operatorName, QString::fromLatin1(stored.hashHex),
              QString::fromLatin1(stored.saltHex), stored.iterations},
             QStringLiteral("gravação do operador"));
    transaction.commit();
}

// Replaces the password of an existing operator. IDATIVO is not touched, so a disabled operator
// stays disabled after a new password.
void setPassword(const QSqlDatabase &database, const QString &code, const QString &password,
                 int iterations)
{
    const QString operatorCode = checkedCode(code, 12, QStringLiteral("Código de operador"));
    checkPassword(password, operatorCode);
    WriteTransaction transaction(database, SqlDialect::forDatabase(database));
    requireOperator(database, operatorCode);
    const PasswordHash::Stored stored = PasswordHash::create(password, iterations);
    // Hash, salt and iteration count change in one statement, because they only fit each other as
    // a set.
    runQuery(database,
             QStringLiteral("UPDATE OPERADOR SET DSSENHAHASH = ?, DSSENHASALT = ?, NRITERACOES = ? "
                            "WHERE CDOPERADOR = ?"),
             {QString::fromLatin1(stored.hashHex), QString::fromLatin1(stored.saltHex),
              stored.iterations, operatorCode},
             QStringLiteral("gravação da senha"));
    // Inside the same transaction, so the new password and the end of the old sessions are
    // committed together.
    endSessions(database, operatorCode);
    transaction.commit();
}

// Setting the state an operator already has is not refused; the row is simply written again. The
// password is kept, so enabling an operator needs no new one.
void setActive(const QSqlDatabase &database, const QString &code, bool active)
{
    const QString operatorCode = checkedCode(code, 12, QStringLiteral("Código de operador"));
    WriteTransaction transaction(database, SqlDialect::forDatabase(database));
    requireOperator(database, operatorCode);
    runQuery(database, QStringLiteral("UPDATE OPERADOR SET IDATIVO = ? WHERE CDOPERADOR = ?"),
             {active ? QStringLiteral("S") : QStringLiteral("N"), operatorCode},
             QStringLiteral("gravação do operador"));
    // Disabling also removes the open sessions with their grants. Enabling does not bring them
    // back, so the operator has to open a new session.
    if (!active)
        endSessions(database, operatorCode);
    transaction.commit();
}

// Group codes have at most 2 characters, so "adm" is refused for its length. In contrast to an
// operator, a group has no fallback for its name: an empty one is refused.
void addGroup(const QSqlDatabase &database, const QString &code, const QString &name)
{
    const QString group = checkedCode(code, 2, QStringLiteral("Código de grupo"));
    const QString groupName = checkedName(name, 40, QStringLiteral("Nome de grupo"));
    WriteTransaction transaction(database, SqlDialect::forDatabase(database));
    if (exists(database, QStringLiteral("SELECT 1 FROM GRUPOPER WHERE CDGRUPOPER = ?"), {group}))
        throw Refusal(QStringLiteral("Grupo já cadastrado: %1.").arg(group));
    runQuery(database,
             QStringLiteral("INSERT INTO GRUPOPER (CDGRUPOPER, NMGRUPOPER) VALUES (?, ?)"),
             {group, groupName}, QStringLiteral("gravação do grupo"));
    transaction.commit();
}

// Takes the group first and the operator second, whereas addBranchRight starts with the operator.
// Both must exist, and each has its own message, so the user learns which of the two is wrong.
void addMember(const QSqlDatabase &database, const QString &group, const QString &operatorCode)
{
    const QString groupCode = checkedCode(group, 2, QStringLiteral("Código de grupo"));
    const QString member = checkedCode(operatorCode, 12, QStringLiteral("Código de operador"));
    WriteTransaction transaction(database, SqlDialect::forDatabase(database));
    requireGroup(database, groupCode);
    requireOperator(database, member);
    // A repeated membership is refused with a clear text instead of being passed over in silence.
    if (exists(database,
               QStringLiteral("SELECT 1 FROM OPERGRUPOP WHERE CDGRUPOPER = ? AND CDOPERADOR = ?"),
               {groupCode, member}))
        throw Refusal(
            QStringLiteral("O operador %1 já pertence ao grupo %2.").arg(member, groupCode));
    runQuery(database,
             QStringLiteral("INSERT INTO OPERGRUPOP (CDGRUPOPER, CDOPERADOR) VALUES (?, ?)"),
             {groupCode, member}, QStringLiteral("gravação do membro do grupo"));
    transaction.commit();
}

// Appends a group to the guards of an authorization code. The group must exist, but the code is
// checked only for its form, 1 to 10 letters or digits; no table is asked whether it is known.
void addGuard(const QSqlDatabase &database, const QString &code, const QString &group)
{
    const QString authorization = checkedCode(code, 10, QStringLiteral("Código de autorização"));
    const QString groupCode = checkedCode(group, 2, QStringLiteral("Código de grupo"));
    WriteTransaction transaction(database, SqlDialect::forDatabase(database));
    requireGroup(database, groupCode);
    if (exists(database,
               QStringLiteral("SELECT 1 FROM AUTORIZGRUPO WHERE CDAUTORIZ = ? AND CDGRUPOPER = ?"),
               {authorization, groupCode}))
        throw Refusal(QStringLiteral("O grupo %1 já guarda %2.").arg(groupCode, authorization));
    // The new guard goes to the end of the order kept for its code: with positions 1 and 2 taken
    // it gets 3. An aggregate without GROUP BY returns one row even when nothing matches, so for
    // the first guard MAX is null, COALESCE makes it 0 and the position becomes 1. The code is
    // bound twice, once as the value to insert and once for the WHERE.
    runQuery(
        database,
        QStringLiteral("INSERT INTO AUTORIZGRUPO (CDAUTORIZ, CDGRUPOPER, NRORDEM) SELECT ?, ?, "
                       "COALESCE(MAX(NRORDEM), 0) + 1 FROM AUTORIZGRUPO WHERE CDAUTORIZ = ?"),
        {authorization, groupCode, authorization},
        QStringLiteral("gravação do grupo da autorização"));
    transaction.commit();
}

// A granting group is a TIPOAUTORIZ row with the fixed pair 9 and 'LIBERACAO_CARDAPIO'. The same
// pair stands in the check, in the insert and in listGroups, and the three must stay alike, or a
// group would be added without showing up in the list.
void addGrantingGroup(const QSqlDatabase &database, const QString &group)
{
    const QString groupCode = checkedCode(group, 2, QStringLiteral("Código de grupo"));
    WriteTransaction transaction(database, SqlDialect::forDatabase(database));
    requireGroup(database, groupCode);
    if (exists(database,
               QStringLiteral("SELECT 1 FROM TIPOAUTORIZ WHERE NRTIPOAUTORIZ = 9 AND "
                              "CDTIPOAUTORIZ = 'LIBERACAO_CARDAPIO' AND CDGRUPOPER = ?"),
               {groupCode}))
        throw Refusal(QStringLiteral("O grupo %1 já pode autorizar.").arg(groupCode));
    runQuery(database,
             QStringLiteral("INSERT INTO TIPOAUTORIZ (NRTIPOAUTORIZ, CDTIPOAUTORIZ, CDGRUPOPER) "
                            "VALUES (9, 'LIBERACAO_CARDAPIO', ?)"),
             {groupCode}, QStringLiteral("gravação do grupo que autoriza"));
    transaction.commit();
}

// Gives an operator one more branch; rights already held are kept. Operator and branch must both
// be stored beforehand.
void addBranchRight(const QSqlDatabase &database, const QString &operatorCode,
                    const QString &branch)
{
    const QString member = checkedCode(operatorCode, 12, QStringLiteral("Código de operador"));
    const QString branchCode = checkedCode(branch, 4, QStringLiteral("Código de filial"));
    WriteTransaction transaction(database, SqlDialect::forDatabase(database));
    requireOperator(database, member);
    if (!exists(database, QStringLiteral("SELECT 1 FROM FILIAL WHERE CDFILIAL = ?"), {branchCode}))
        throw Refusal(QStringLiteral("Filial não cadastrada: %1.").arg(branchCode));
    if (exists(database,
               QStringLiteral("SELECT 1 FROM OPERFILIAL WHERE CDOPERADOR = ? AND CDFILIAL = ?"),
               {member, branchCode}))
        throw Refusal(QStringLiteral("O operador %1 já tem a filial %2.").arg(member, branchCode));
    runQuery(database,
             QStringLiteral("INSERT INTO OPERFILIAL (CDOPERADOR, CDFILIAL) VALUES (?, ?)"),
             {member, branchCode}, QStringLiteral("gravação da filial do operador"));
    transaction.commit();
}

// Works in two stages. First the whole text is parsed and checked without touching the database,
// then the references to centrals are checked and the rows written in one transaction. A single
// bad line therefore refuses the entire file. Returns the number of branches in the file, whether
// they were new or already stored.
int importBranches(const QSqlDatabase &database, const QString &text)
{
    struct Branch
    {
        // Kept because a wrong central is noticed only after parsing, when the message still has
        // to name the line.
        int line = 0;
        QString code;
        QString name;
        bool isCentral = false;
        // Empty when the branch names no central; stored as NULL.
        QString central;
    };
    QList<Branch> branches;
    // Serves twice: its keys reveal a branch that appears a second time, and its values tell
    // whether a central named elsewhere in the file is one.
    QMap<QString, bool> fileCentrals; // code -> is a central
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Files with CRLF line ends leave a carriage return after the split. The fields are
        // trimmed later anyway, but refusals quote the raw text, which should not contain it.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Blank lines and lines starting with # are skipped but still counted, so reported numbers
        // match those in an editor. A heading line needs the # too: "CDFILIAL" as a code is longer
        // than 4 characters and would be refused.
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const QString where = QStringLiteral("Linha %1: ").arg(i + 1);
        const QStringList fields = line.split(QLatin1Char(';'));
        // There is no quoting, so a semicolon inside a name makes a fifth field and the line is
        // refused. The last field may be empty, but its semicolon must be there: "0001;Matriz;S;"
        // gives four fields.
        if (fields.size() != 4)
            throw Refusal(where
                          + QStringLiteral("esperados 4 campos separados por ';' "
                                           "(CDFILIAL;NMFILIAL;IDFILCENTPME;CDFILCENTPME), há %1.")
                                .arg(fields.size()));
        Branch branch;
        branch.line = i + 1;
        // The shared checks know nothing of lines. Their refusals are caught here and thrown again
        // with the line number in front; the checks outside this block add it themselves.
        try {
            branch.code = checkedCode(fields[0], 4, QStringLiteral("Código de filial"));
            branch.name = checkedName(fields[1], 30, QStringLiteral("Nome de filial"));
            const QString flag = fields[2].trimmed().toUpper();
            if (flag != QLatin1String("S") && flag != QLatin1String("N"))
                throw Refusal(QStringLiteral("IDFILCENTPME deve ser S (central) ou N: \"%1\".")
                                  .arg(fields[2]));
            branch.isCentral = flag == QLatin1String("S");
            if (!fields[3].trimmed().isEmpty())
                branch.central = checkedCode(fields[3], 4, QStringLiteral("Código de central"));
        } catch (const Refusal &refusal) {
            throw Refusal(where + refusal.message());
        }
        // The comparison uses normalized codes, so "a1" and "A1" are the same branch. Without this
        // check the later line would overwrite the earlier one in the upsert below.
        if (fileCentrals.contains(branch.code))
            throw Refusal(where
                          + QStringLiteral("a filial %1 aparece duas vezes.").arg(branch.code));
        // Keeps the structure at one level: a branch can point to a central, but a central points
        // to nothing.
        if (branch.isCentral && !branch.central.isEmpty())
            throw Refusal(where
                          + QStringLiteral("uma central não tem central (CDFILCENTPME vazio): %1.")
                                .arg(branch.code));
        fileCentrals.insert(branch.code, branch.isCentral);
        branches << branch;
    }
    if (branches.isEmpty())
        throw Refusal(QStringLiteral("O arquivo não tem filiais."));

    WriteTransaction transaction(database, SqlDialect::forDatabase(database));
    // Runs after all lines are read, so a central may stand below its branches: "0002;Loja;N;0001"
    // can precede "0001;Matriz;S;". A branch naming itself is refused, because it is in the file
    // as a non-central. The database is asked only about centrals the file does not mention.
    for (const Branch &branch : std::as_const(branches)) {
        if (branch.central.isEmpty())
            continue;
        // The file's own word wins over what is stored, since the file is written next.
        const bool isCentral = fileCentrals.contains(branch.central)
            ? fileCentrals.value(branch.central)
            : exists(database,
                     QStringLiteral("SELECT 1 FROM FILIAL WHERE CDFILIAL = ? AND IDFILCENTPME = "
                                    "'S'"),
                     {branch.central});
        if (!isCentral)
            throw Refusal(
                QStringLiteral("Linha %1: %2 não é uma central cadastrada nem do arquivo.")
                    .arg(branch.line)
                    .arg(branch.central));
    }
    // Writing starts only when every reference has been accepted, in the order of the file.
    for (const Branch &branch : std::as_const(branches)) {
        // A new code is inserted, while a stored one gets the name, flag and central of the file.
        // An empty central thus clears a stored one. Branches that the file does not mention are
        // left as they are.
        runQuery(database,
                 QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL, IDFILCENTPME, "
                                "CDFILCENTPME) VALUES (?, ?, ?, ?) ON CONFLICT (CDFILIAL) DO "
                                "UPDATE SET NMFILIAL = excluded.NMFILIAL, IDFILCENTPME = "
                                "excluded.IDFILCENTPME, CDFILCENTPME = excluded.CDFILCENTPME"),
                 {branch.code, branch.name,
                  branch.isCentral ? QStringLiteral("S") : QStringLiteral("N"),
                  branch.central.isEmpty() ? QVariant() : QVariant(branch.central)},
                 QStringLiteral("gravação da filial %1").arg(branch.code));
    }
    transaction.commit();
    return int(branches.size());
}

// A quick look without a transaction, for callers that want to know before asking for a password.
// The answer may be out of date by the time it is used, so addOperator does not rely on it. A
// malformed code is refused, not answered with false.
bool operatorExists(const QSqlDatabase &database, const QString &code)
{
    const QString operatorCode = checkedCode(code, 12, QStringLiteral("Código de operador"));
    return exists(database, QStringLiteral("SELECT 1 FROM OPERADOR WHERE CDOPERADOR = ?"),
                  {operatorCode});
}

// Takes its operands in the order of addMember.
void removeMember(const QSqlDatabase &database, const QString &group, const QString &operatorCode)
{
    const QString groupCode = checkedCode(group, 2, QStringLiteral("Código de grupo"));
    const QString member = checkedCode(operatorCode, 12, QStringLiteral("Código de operador"));
    WriteTransaction transaction(database, SqlDialect::forDatabase(database));
    requireGroup(database, groupCode);
    requireOperator(database, member);
    // A DELETE that matches nothing is no error in SQL, so without this check the user would be
    // told that a membership was removed when there was none.
    if (!exists(database,
                QStringLiteral("SELECT 1 FROM OPERGRUPOP WHERE CDGRUPOPER = ? AND CDOPERADOR = ?"),
                {groupCode, member}))
        throw Refusal(
            QStringLiteral("O operador %1 não pertence ao grupo %2.").arg(member, groupCode));
    runQuery(database,
             QStringLiteral("DELETE FROM OPERGRUPOP WHERE CDGRUPOPER = ? AND CDOPERADOR = ?"),
             {groupCode, member}, QStringLiteral("remoção do membro do grupo"));
    transaction.commit();
}

// Does not ask whether the branch is still in FILIAL, unlike addBranchRight, so a right whose
// branch has no row there can also be removed.
void removeBranchRight(const QSqlDatabase &database, const QString &operatorCode,
                       const QString &branch)
{
    const QString member = checkedCode(operatorCode, 12, QStringLiteral("Código de operador"));
    const QString branchCode = checkedCode(branch, 4, QStringLiteral("Código de filial"));
    WriteTransaction transaction(database, SqlDialect::forDatabase(database));
    requireOperator(database, member);
    if (!exists(database,
                QStringLiteral("SELECT 1 FROM OPERFILIAL WHERE CDOPERADOR = ? AND CDFILIAL = ?"),
                {member, branchCode}))
        throw Refusal(QStringLiteral("O operador %1 não tem a filial %2.").arg(member, branchCode));
    runQuery(database,
             QStringLiteral("DELETE FROM OPERFILIAL WHERE CDOPERADOR = ? AND CDFILIAL = ?"),
             {member, branchCode}, QStringLiteral("remoção da filial do operador"));
    transaction.commit();
}

// Reads operators and memberships with two queries and joins them in memory, so an operator
// without groups is listed too, with an empty list.
QList<OperatorEntry> listOperators(const QSqlDatabase &database)
{
    QList<OperatorEntry> entries;
    QSqlQuery query = runQuery(
        database,
        QStringLiteral("SELECT CDOPERADOR, NMOPERADOR, IDATIVO FROM OPERADOR ORDER BY CDOPERADOR"),
        {}, QStringLiteral("lista de operadores"));
    // The groups start empty and are filled below. Any IDATIVO value other than "S" is shown as
    // not active.
    while (query.next())
        entries.append({query.value(0).toString(),
                        query.value(1).toString(),
                        query.value(2).toString() == QLatin1String("S"),
                        {}});
    QSqlQuery groups = runQuery(database,
                                QStringLiteral("SELECT CDOPERADOR, CDGRUPOPER FROM OPERGRUPOP "
                                               "ORDER BY CDOPERADOR, CDGRUPOPER"),
                                {}, QStringLiteral("lista de grupos dos operadores"));
    while (groups.next()) {
        // Each membership row is compared with the operators read before; one without a matching
        // operator is dropped. As the rows arrive sorted, the groups of an entry are in order
        // without further sorting.
        for (OperatorEntry &entry : entries) {
            if (entry.code == groups.value(0).toString())
                entry.groups << groups.value(1).toString();
        }
    }
    return entries;
}

// Collects one entry per group and then completes it from three more queries: members, guards and
// the right to authorize. Groups with none of these are still listed.
QList<GroupEntry> listGroups(const QSqlDatabase &database)
{
    QList<GroupEntry> entries;
    QSqlQuery query = runQuery(
        database, QStringLiteral("SELECT CDGRUPOPER, NMGRUPOPER FROM GRUPOPER ORDER BY CDGRUPOPER"),
        {}, QStringLiteral("lista de grupos"));
    while (query.next())
        entries.append({query.value(0).toString(), query.value(1).toString(), {}, {}, false});
    // Returns a pointer into entries, which stays valid because the list does not grow once the
    // groups have been read. Rows for a group that was not read give null and are skipped by the
    // callers below.
    const auto find = [&entries](const QString &code) -> GroupEntry * {
        for (GroupEntry &entry : entries) {
            if (entry.code == code)
                return &entry;
        }
        return nullptr;
    };
    QSqlQuery members = runQuery(database,
                                 QStringLiteral("SELECT CDGRUPOPER, CDOPERADOR FROM OPERGRUPOP "
                                                "ORDER BY CDGRUPOPER, CDOPERADOR"),
                                 {}, QStringLiteral("lista de membros"));
    while (members.next()) {
        if (GroupEntry *entry = find(members.value(0).toString()))
            entry->members << members.value(1).toString();
    }
    QSqlQuery guards = runQuery(database,
                                QStringLiteral("SELECT CDGRUPOPER, CDAUTORIZ, NRORDEM FROM "
                                               "AUTORIZGRUPO ORDER BY CDAUTORIZ, NRORDEM"),
                                {}, QStringLiteral("lista das autorizações dos grupos"));
    // The number behind the code is the position addGuard assigned among all groups guarding that
    // code, not a count for this group. The second group added for LCMR therefore shows "LCMR 2",
    // even if it guards nothing else.
    while (guards.next()) {
        if (GroupEntry *entry = find(guards.value(0).toString()))
            entry->guards << QStringLiteral("%1 %2").arg(guards.value(1).toString(),
                                                         guards.value(2).toString());
    }
    QSqlQuery granting = runQuery(database,
                                  QStringLiteral("SELECT CDGRUPOPER FROM TIPOAUTORIZ WHERE "
                                                 "NRTIPOAUTORIZ = 9 AND CDTIPOAUTORIZ = "
                                                 "'LIBERACAO_CARDAPIO'"),
                                  {}, QStringLiteral("lista dos grupos que autorizam"));
    while (granting.next()) {
        if (GroupEntry *entry = find(granting.value(0).toString()))
            entry->mayAuthorize = true;
    }
    return entries;
}

// An empty operator code lists the rights of all operators. A code that is given must be well
// formed and stored, so a mistyped one is refused instead of looking like an operator without
// rights.
QList<BranchRightEntry> listBranchRights(const QSqlDatabase &database, const QString &operatorCode)
{
    // The left join keeps a right whose branch has no row in FILIAL. Its name and flag are then
    // null, which read as an empty name and as not a central.
    QString sql = QStringLiteral("SELECT R.CDOPERADOR, R.CDFILIAL, F.NMFILIAL, F.IDFILCENTPME "
                                 "FROM OPERFILIAL R LEFT JOIN FILIAL F ON F.CDFILIAL = R.CDFILIAL");
    QVariantList params;
    if (!operatorCode.isEmpty()) {
        const QString member = checkedCode(operatorCode, 12, QStringLiteral("Código de operador"));
        requireOperator(database, member);
        sql += QStringLiteral(" WHERE R.CDOPERADOR = ?");
        // The condition and its parameter are added together, since the number of placeholders has
        // to match the bound values.
        params << member;
    }
    sql += QStringLiteral(" ORDER BY R.CDOPERADOR, R.CDFILIAL");
    QList<BranchRightEntry> entries;
    QSqlQuery query = runQuery(database, sql, params, QStringLiteral("lista das filiais"));
    while (query.next())
        entries.append({query.value(0).toString(), query.value(1).toString(),
                        query.value(2).toString(),
                        query.value(3).toString() == QLatin1String("S")});
    return entries;
}

} // namespace Administration
