/*
 * Creates or updates a PostgreSQL login role and cuts its rights on the public schema's tables and
 * sequences down to a short list. apply drives everything: it checks the driver and the name,
 * looks the role up in pg_roles, obtains a password when one is needed, then sends the role
 * statement and the grants in one transaction. Every refusal made here comes before that
 * transaction opens, so a refused call changes nothing. Role names and the verifier are put into
 * the SQL text, which is why they pass through checkedRole, quoted and scramVerifier first.
 */
#include "appserver/DesktopRole.h"

#include "appserver/Administration.h"
#include "appserver/PasswordHash.h"
#include "appserver/PasswordRules.h"
#include "appserver/SqlExecution.h"
#include "appserver/WriteTransaction.h"

#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

constexpr int scramIterations = 4096; // PostgreSQL's own default

// Lower-case names only: the quoted name then means what the unquoted one would.
QString checkedRole(const QString &text)
{
    // One first character plus at most 62 more gives 63, the longest identifier a standard
    // PostgreSQL build keeps; a longer one would be cut, and the lookup by full name would miss
    // it.
    static const QRegularExpression pattern(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    // PostgreSQL reserves the pg_ prefix for its own roles, and public stands for every role at
    // once.
    if (!pattern.match(text).hasMatch() || text.startsWith(QLatin1String("pg_"))
        || text == QLatin1String("public"))
        throw Administration::Refusal(
            QStringLiteral("Nome de papel inválido: \"%1\" (letras minúsculas, dígitos e _, até "
                           "63, sem começar por pg_).")
                .arg(text));
    return text;
}

// Does not double inner quotes, so the text must have passed checkedRole, which admits none. The
// quotes let a reserved word such as user serve as a role name.
QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

// Reads the first row only. An empty list means that no row matched, which apply takes as "the
// role does not exist".
QVariantList row(const QSqlDatabase &database, const QString &sql, const QVariantList &params)
{
    QSqlQuery query = runQuery(database, sql, params, QStringLiteral("leitura dos papéis"));
    QVariantList values;
    if (query.next()) {
        for (int i = 0; i < query.record().count(); ++i)
            values << query.value(i);
    }
    return values;
}

QByteArray checkedPassword(const QString &password)
{
    static const QRegularExpression printable(QStringLiteral("^[\\x20-\\x7e]+$"));
    const QString problem = PasswordRules::problem(password, QString());
    if (!problem.isEmpty())
        throw Administration::Refusal(problem);
    // Outside ASCII libpq would prepare the text first (SASLprep), and a verifier made here
    // could then never match.
    if (!printable.match(password).hasMatch())
        throw Administration::Refusal(QStringLiteral(
            "A senha do papel deve ter só letras, dígitos, espaços e sinais ASCII."));
    // Each character is ASCII by now, so Latin-1 gives the same bytes as UTF-8.
    return password.toLatin1();
}

} // namespace

namespace DesktopRole {

// The GRANT in apply joins these names unquoted, so PostgreSQL folds FILIAL to filial.
QStringList readableTables()
{
    return {QStringLiteral("FILIAL"), QStringLiteral("PARAMGERAL"), QStringLiteral("OPERGRUPOP"),
            QStringLiteral("OPERFILIAL")};
}

// Follows the SCRAM derivation: the stretched password is the HMAC key, the fixed texts are the
// messages. With a 16-byte salt and 4096 iterations the result has 133 characters: 14 of prefix, 4
// digits, 24 of salt, two keys of 44 and three separators.
QByteArray scramVerifier(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray salted =
        PasswordHash::pbkdf2Sha256(checkedPassword(password), salt, iterations, 32);
    const QByteArray clientKey =
        QMessageAuthenticationCode::hash("Client Key", salted, QCryptographicHash::Sha256);
    // Only the hash of the client key is stored; a login has to prove that it knows the key
    // itself.
    const QByteArray storedKey = QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256);
    const QByteArray serverKey =
        QMessageAuthenticationCode::hash("Server Key", salted, QCryptographicHash::Sha256);
    return "SCRAM-SHA-256$" + QByteArray::number(iterations) + ':' + salt.toBase64() + '$'
        + storedKey.toBase64() + ':' + serverKey.toBase64();
}

bool apply(const QSqlDatabase &database, const QString &roleName,
           const std::function<QString()> &askPassword, bool setPassword)
{
    if (database.driverName() != QLatin1String("QPSQL"))
        throw Administration::Refusal(QStringLiteral(
            "O papel dos desktops é do PostgreSQL. No SQLite o arquivo só serve a uma máquina de "
            "confiança: os desktops o leem, e só o servidor pode gravá-lo."));
    const QString role = checkedRole(roleName);
    // The second column is also true when the role is the connected user itself, so the command
    // cannot strip its own user's rights.
    const QVariantList found =
        row(database,
            QStringLiteral(
                "SELECT r.rolsuper OR r.rolcreaterole OR r.rolbypassrls OR "
                "r.rolreplication, pg_has_role(r.oid, current_user, 'MEMBER') FROM pg_roles r "
                "WHERE r.rolname = ?"),
            {role});
    const bool exists = !found.isEmpty();
    if (exists && (found[0].toBool() || found[1].toBool()))
        throw Administration::Refusal(
            QStringLiteral("O papel %1 pode mais do que ler: não serve para os desktops (ele é "
                           "superusuário, cria papéis, ou é o dono das tabelas ou membro dele).")
                .arg(role));
    if (!exists) {
        // Checked before askPassword runs, so nobody types a password for a role that cannot be
        // created.
        const QVariantList self =
            row(database,
                QStringLiteral("SELECT rolsuper OR rolcreaterole FROM pg_roles WHERE rolname = "
                               "current_user"),
                {});
        if (self.isEmpty() || !self[0].toBool())
            throw Administration::Refusal(
                QStringLiteral("O papel %1 não existe, e este usuário do banco não pode criar "
                               "papéis. Crie-o como superusuário (sudo -u postgres createuser "
                               "--pwprompt %1) e repita o comando.")
                    .arg(role));
    }
    // Stays empty when the role exists and setPassword is false; askPassword is then not called
    // and neither role statement below runs.
    QByteArray verifier;
    if (!exists || setPassword)
        verifier = scramVerifier(askPassword(), PasswordHash::randomBytes(16), scramIterations);

    // Opened after the password is obtained, so no transaction waits for someone typing.
    // PostgreSQL treats role and grant statements as transactional, so they take effect together
    // at the commit.
    WriteTransaction transaction(database, SqlDialect::forDatabase(database));
    const QString name = quoted(role);
    // The verifier is base64 and digits: nothing in it can end the literal.
    if (!exists)
        runStatement(database,
                     QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE "
                                    "NOINHERIT PASSWORD '%2'")
                         .arg(name, QString::fromLatin1(verifier)),
                     QStringLiteral("criação do papel %1").arg(role));
    else if (setPassword)
        runStatement(
            database,
            QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(name, QString::fromLatin1(verifier)),
            QStringLiteral("senha do papel %1").arg(role));
    // GRANT takes no expression for the database name, so quote_ident prepares it here and it goes
    // in without further quoting.
    const QVariantList current =
        row(database, QStringLiteral("SELECT quote_ident(current_database())"), {});
    // The order matters: the revokes clear old rights first, and run last they would take back the
    // SELECT just granted.
    const QStringList statements = {
        QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %1").arg(name),
        QStringLiteral("REVOKE ALL ON ALL SEQUENCES IN SCHEMA public FROM %1").arg(name),
        QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(current.value(0).toString(), name),
        QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(name),
        QStringLiteral("GRANT SELECT ON %1 TO %2")
            .arg(readableTables().join(QStringLiteral(", ")), name),
    };
    for (const QString &statement : statements)
        runStatement(database, statement, QStringLiteral("direitos do papel %1").arg(role));
    transaction.commit();
    return !exists;
}

} // namespace DesktopRole
