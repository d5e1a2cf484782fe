/*
 * Decides who is calling and what they may do, from rows in the database. login turns a password
 * into a session token and a device token; authenticate turns the session token back into a
 * Session, which authorize, findGrant and recordCheck then work on. The tables hold hashes of
 * tokens, so a lookup hashes the token it was given first. A grant passes through authorize,
 * findGrant and consumeGrant in that order. The object itself keeps two settings and no session
 * state, which is why its methods can be const.
 */
#include "appserver/SessionStore.h"

#include "appserver/ApiError.h"
#include "appserver/Log.h"
#include "appserver/PasswordHash.h"
#include "appserver/SqlExecution.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace {

// Whole seconds since 1970 in UTC, so lifetimes are added as plain integers. Server instances that
// share a database compare each other's times, so their clocks must agree.
qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

const QString loginFailed = QStringLiteral("Operador ou senha inválidos.");

// A random 256-bit value, for sessions and devices.
QString newToken()
{
    // 32 bytes become 43 characters: 256 bits at 6 bits each, rounded up, without the padding. The
    // URL alphabet avoids '+' and '/'.
    return QString::fromLatin1(PasswordHash::randomBytes(32).toBase64(
        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

SessionStore::SessionStore(int sessionTtlSeconds, int passwordIterations)
    : m_sessionTtl(sessionTtlSeconds)
    , m_passwordIterations(passwordIterations)
{ }

// There is no salt, so a token always gives the same 64 hex digits and its row can be found by
// equality. That suits long random tokens, not passwords. Another hash here would make the stored
// sessions and devices impossible to find.
QString SessionStore::hashToken(const QString &token)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString SessionStore::normalizeOperator(const QString &code)
{
    return code.trimmed().toUpper();
}

// Reads the operator's record and verifies the password against it. stored.iterations doubles as
// the mark that a record was found: a blank code, one longer than 12 characters or one without a
// row leaves it at 0 and takes the throw-away path below.
bool SessionStore::checkPassword(const QSqlDatabase &database, const QString &operatorCode,
                                 const QString &password) const
{
    PasswordHash::Stored stored;
    bool active = false;
    const QString code = normalizeOperator(operatorCode);
    if (!code.isEmpty() && code.size() <= 12) {
        QSqlQuery query = runQuery(database,
                                   QStringLiteral("SELECT DSSENHAHASH, DSSENHASALT, NRITERACOES, "
                                                  "IDATIVO FROM OPERADOR WHERE CDOPERADOR = ?"),
                                   {code}, QStringLiteral("leitura do operador"));
        if (query.next()) {
            stored.hashHex = query.value(0).toString().toLatin1();
            stored.saltHex = query.value(1).toString().toLatin1();
            stored.iterations = query.value(2).toInt();
            active = query.value(3).toString() == QLatin1String("S");
        }
    }
    if (stored.iterations == 0) {
        // Unknown operator: the same work against a throw-away record, so timing tells nothing.
        stored.saltHex = PasswordHash::randomBytes(PasswordHash::saltBytes).toHex();
        // Two hex digits for each byte, the length of a real derived key. The result of this
        // verify is dropped: the answer is false whatever it says.
        stored.hashHex = QByteArray(PasswordHash::derivedKeyBytes * 2, '0');
        stored.iterations = m_passwordIterations;
        PasswordHash::verify(password, stored);
        return false;
    }
    // verify stands on the left so that it also runs for an inactive operator; with active first,
    // && would skip the work and the quick answer would give the state away.
    return PasswordHash::verify(password, stored) && active;
}

bool SessionStore::isKnownDevice(const QSqlDatabase &database, const QString &operatorCode,
                                 const QString &deviceToken) const
{
    const QString code = normalizeOperator(operatorCode);
    if (deviceToken.isEmpty() || code.isEmpty() || code.size() > 12)
        return false;
    // The token must belong to this operator: one given to another operator finds no row. The
    // limit is strict and login deletes with <=, so a device exactly 180 days old has expired in
    // both places.
    QSqlQuery query = runQuery(database,
                               QStringLiteral("SELECT 1 FROM DISPOSITIVO WHERE DSTOKENHASH = ? AND "
                                              "CDOPERADOR = ? AND DTCRIACAO > ?"),
                               {hashToken(deviceToken), code, now() - deviceLifetimeSeconds},
                               QStringLiteral("leitura do dispositivo"));
    return query.next();
}

// No transaction is opened here, so whether the statements below stand or fall together is up to
// the caller. The password check comes before them all, so a failed login changes no row.
SessionStore::Login SessionStore::login(const QSqlDatabase &database, const QString &operatorCode,
                                        const QString &password, const QString &knownDevice) const
{
    if (!checkPassword(database, operatorCode, password))
        throw ApiError(401, QStringLiteral("login"), loginFailed);

    const QString token = newToken();
    // One reading of the clock serves the whole login. With created at 1000 and a lifetime of
    // 28800 seconds, the session expires at 29800.
    const qint64 created = now();
    // Expired sessions and their grants go whenever someone logs in.
    runQuery(database,
             QStringLiteral("DELETE FROM SESSAOAUTORIZ WHERE DSTOKENHASH IN (SELECT DSTOKENHASH "
                            "FROM SESSAO WHERE DTEXPIRA <= ?)"),
             {created}, QStringLiteral("limpeza de autorizações"));
    // Must follow the delete above, which finds the expired grants through these very rows; the
    // other way round the grants would stay behind.
    runQuery(database, QStringLiteral("DELETE FROM SESSAO WHERE DTEXPIRA <= ?"), {created},
             QStringLiteral("limpeza de sessões"));
    runQuery(database,
             QStringLiteral("INSERT INTO SESSAO (DSTOKENHASH, CDOPERADOR, DTCRIACAO, DTEXPIRA) "
                            "VALUES (?, ?, ?, ?)"),
             {hashToken(token), normalizeOperator(operatorCode), created, created + m_sessionTtl},
             QStringLiteral("gravação da sessão"));
    // Each login gives the device a new token; the one it used ends, and so do those unused for
    // a device lifetime.
    runQuery(database, QStringLiteral("DELETE FROM DISPOSITIVO WHERE DTCRIACAO <= ?"),
             {created - deviceLifetimeSeconds}, QStringLiteral("limpeza de dispositivos"));
    // Deletes by hash alone, without looking at the operator, so the caller must have had
    // isKnownDevice confirm the token first.
    if (!knownDevice.isEmpty())
        runQuery(database, QStringLiteral("DELETE FROM DISPOSITIVO WHERE DSTOKENHASH = ?"),
                 {hashToken(knownDevice)}, QStringLiteral("troca do dispositivo"));
    const QString device = newToken();
    runQuery(database,
             QStringLiteral("INSERT INTO DISPOSITIVO (DSTOKENHASH, CDOPERADOR, DTCRIACAO) VALUES "
                            "(?, ?, ?)"),
             {hashToken(device), normalizeOperator(operatorCode), created},
             QStringLiteral("gravação do dispositivo"));
    Log::info(QStringLiteral("login of %1").arg(normalizeOperator(operatorCode)));
    // The caller gets the plain tokens here; the tables have just their hashes, so they cannot be
    // read back later.
    return {token, m_sessionTtl, device};
}

// Reads the session without extending it: the expiry set at login stands, however often the
// session is used.
Session SessionStore::authenticate(const QSqlDatabase &database, const QString &token) const
{
    if (token.isEmpty())
        throw ApiError(401, QStringLiteral("session"),
                       QStringLiteral("Sessão não informada: faça o login."));
    Session session;
    session.tokenHash = hashToken(token);
    QSqlQuery query = runQuery(database,
                               QStringLiteral("SELECT CDOPERADOR, DTEXPIRA, NRTIPOCUSTOVERIF, "
                                              "DTMESVERIF FROM SESSAO WHERE DSTOKENHASH = ?"),
                               {session.tokenHash}, QStringLiteral("leitura da sessão"));
    if (!query.next())
        throw ApiError(401, QStringLiteral("session"),
                       QStringLiteral("Sessão inválida: faça o login novamente."));
    session.operatorCode = query.value(0).toString();
    session.expiresAt = query.value(1).toLongLong();
    // toInt would turn a null into 0, which could not be told from a cost type 0; the empty
    // optional keeps "no check yet" apart.
    if (!query.value(2).isNull())
        session.checkedCostType = query.value(2).toInt();
    session.checkedMonth = SqlDialect::readDate(query.value(3));
    // A session is over in the very second it expires, the same limit that the clean-up in login
    // uses.
    if (session.expiresAt <= now())
        throw ApiError(401, QStringLiteral("session"),
                       QStringLiteral("Sessão expirada: faça o login novamente."));
    return session;
}

// Grants go first, so a failure between the two statements leaves a session without grants, not
// grants without a session. The device's row stays, so the device is still known at the next
// login.
void SessionStore::logout(const QSqlDatabase &database, const QString &token) const
{
    const QString hash = hashToken(token);
    runQuery(database, QStringLiteral("DELETE FROM SESSAOAUTORIZ WHERE DSTOKENHASH = ?"), {hash},
             QStringLiteral("remoção das autorizações"));
    runQuery(database, QStringLiteral("DELETE FROM SESSAO WHERE DSTOKENHASH = ?"), {hash},
             QStringLiteral("remoção da sessão"));
}

// Three checks in order: the kind and code exist, the supervisor's password is right, and one of
// the supervisor's groups may grant them. The group check follows the password, so its more
// telling message reaches someone who knows that password.
void SessionStore::authorize(const QSqlDatabase &database, const Session &session, int kind,
                             const QString &code, const QString &supervisor,
                             const QString &password) const
{
    const QString supervisorCode = normalizeOperator(supervisor);
    // The inner block destroys the query, and with it any open result, before the password work
    // begins.
    bool kindKnown = false;
    {
        QSqlQuery query = runQuery(database,
                                   QStringLiteral("SELECT COUNT(*) FROM TIPOAUTORIZ WHERE "
                                                  "NRTIPOAUTORIZ = ? AND CDTIPOAUTORIZ = ?"),
                                   {kind, code}, QStringLiteral("leitura do tipo de autorização"));
        kindKnown = query.next() && query.value(0).toInt() > 0;
    }
    if (!kindKnown)
        throw ApiError(403, QStringLiteral("authorize"),
                       QStringLiteral("Autorização desconhecida: %1 %2.").arg(kind).arg(code));
    if (!checkPassword(database, supervisorCode, password))
        throw ApiError(403, QStringLiteral("authorize"),
                       QStringLiteral("Supervisor ou senha inválidos."));
    bool allowed = false;
    {
        // One shared group is enough: if the kind and code are listed for groups A and B, a
        // supervisor in either may grant them.
        QSqlQuery query =
            runQuery(database,
                     QStringLiteral("SELECT COUNT(*) FROM TIPOAUTORIZ T JOIN OPERGRUPOP G ON "
                                    "G.CDGRUPOPER = T.CDGRUPOPER WHERE T.NRTIPOAUTORIZ = ? AND "
                                    "T.CDTIPOAUTORIZ = ? AND G.CDOPERADOR = ?"),
                     {kind, code, supervisorCode}, QStringLiteral("grupos do supervisor"));
        allowed = query.next() && query.value(0).toInt() > 0;
    }
    if (!allowed)
        throw ApiError(403, QStringLiteral("authorize"),
                       QStringLiteral("Supervisor %1 não tem permissão para esta autorização.")
                           .arg(supervisorCode));
    const qint64 granted = now();
    // The grant is tied to this session's hash and starts unused. Granted at 1000, it expires at
    // 1600, and findGrant last accepts it at 1599.
    runQuery(
        database,
        QStringLiteral("INSERT INTO SESSAOAUTORIZ (DSTOKENHASH, NRTIPOAUTORIZ, "
                       "CDTIPOAUTORIZ, CDSUPERVISOR, DTCONCESSAO, DTEXPIRA, IDUSADO) VALUES "
                       "(?, ?, ?, ?, ?, ?, 'N')"),
        {session.tokenHash, kind, code, supervisorCode, granted, granted + grantLifetimeSeconds},
        QStringLiteral("gravação da autorização"));
    Log::info(QStringLiteral("authorization %1 %2 granted by %3 to %4")
                  .arg(kind)
                  .arg(code, supervisorCode, session.operatorCode));
}

// Looks without reserving: two calls may get the same grant, and consumeGrant decides between
// them. If several are open, the lowest number is taken. A grant that is missing, used or expired
// gives the same empty result.
std::optional<SessionStore::Grant> SessionStore::findGrant(const QSqlDatabase &database,
                                                           const Session &session, int kind,
                                                           const QString &code) const
{
    QSqlQuery query = runQuery(
        database,
        QStringLiteral("SELECT NRAUTORIZ, CDSUPERVISOR FROM SESSAOAUTORIZ WHERE DSTOKENHASH = ? "
                       "AND NRTIPOAUTORIZ = ? AND CDTIPOAUTORIZ = ? AND IDUSADO = 'N' AND "
                       "DTEXPIRA > ? ORDER BY NRAUTORIZ LIMIT 1"),
        {session.tokenHash, kind, code, now()}, QStringLiteral("leitura das autorizações"));
    if (!query.next())
        return std::nullopt;
    return Grant {query.value(0).toLongLong(), query.value(1).toString()};
}

bool SessionStore::consumeGrant(const QSqlDatabase &database, qint64 grantId) const
{
    // The test for 'N' and the change to 'S' are one statement, so of two calls with the same id
    // one changes a row and the other changes none and gets false. Expiry is not tested again
    // here.
    QSqlQuery query = runQuery(database,
                               QStringLiteral("UPDATE SESSAOAUTORIZ SET IDUSADO = 'S' WHERE "
                                              "NRAUTORIZ = ? AND IDUSADO = 'N'"),
                               {grantId}, QStringLiteral("uso da autorização"));
    return query.numRowsAffected() == 1;
}

// Overwrites the previous check, so a session remembers just the latest. The Session passed in
// keeps its old values; the new ones appear at the next authenticate.
void SessionStore::recordCheck(const QSqlDatabase &database, const Session &session, int costType,
                               QDate month) const
{
    runQuery(database,
             QStringLiteral("UPDATE SESSAO SET NRTIPOCUSTOVERIF = ?, DTMESVERIF = ? WHERE "
                            "DSTOKENHASH = ?"),
             {costType, SqlDialect::dateParam(month), session.tokenHash},
             QStringLiteral("registro da verificação"));
}
