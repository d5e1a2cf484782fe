/*
 * Decides whether a new password is acceptable and gives the first reason against it as text for
 * the operator. The checks run from length through repetition and the operator's code to the list
 * of common passwords, and an empty result means that all of them passed. The list becomes a hash
 * set on first use and is shared by later calls.
 */
#include "appserver/PasswordRules.h"

#include <QSet>

#include <algorithm>

namespace {

// Passwords that guessing tries first: the usual English lists and their Brazilian cousins.
const char *const commonPasswords[] = {
    "00000000",      "01234567",   "11111111",   "11223344",    "12121212",    "12341234",
    "12344321",      "12345678",   "123456789",  "1234567890",  "12345678910", "1234abcd",
    "123123123",     "123321123",  "123mudar",   "123qwe123",   "1q2w3e4r",    "1q2w3e4r5t",
    "87654321",      "88888888",   "98765432",   "987654321",   "99999999",    "a1b2c3d4",
    "abc12345",      "abcd1234",   "abcdefgh",   "admin123",    "admin1234",   "administrador",
    "administrator", "alterar123", "amor1234",   "asdf1234",    "asdfasdf",    "asdfghjk",
    "asdfghjkl",     "baseball",   "batman123",  "brasil10",    "brasil123",   "cardapio",
    "cardapio123",   "changeme",   "charlie1",   "chocolate",   "computer",    "cozinha123",
    "dragon12",      "flamengo",   "football",   "gremio123",   "iloveyou",    "internet",
    "jesus123",      "jordan23",   "letmein1",   "master12",    "michael1",    "monkey12",
    "mudar123",      "mudar@123",  "mudarsenha", "mustang1",    "palmeiras",   "passw0rd",
    "password",      "password1",  "password12", "password123", "princess",    "qazwsx123",
    "qwer1234",      "qwerty12",   "qwerty123",  "qwertyui",    "qwertyuiop",  "senha123",
    "senha1234",     "senha12345", "senhasenha", "senhaforte",  "santos123",   "saopaulo",
    "sunshine",      "superman",   "supervisor", "teste123",    "teste1234",   "trustno1",
    "vasco123",      "welcome1",   "whatever",   "zaq12wsx",
};

// Built once, at the first call; C++ makes the initialization of a local static wait for
// concurrent callers. The words must be listed in lower case, because lookups convert the password
// to lower case first.
const QSet<QString> &commonSet()
{
    static const QSet<QString> set = [] {
        QSet<QString> words;
        for (const char *word : commonPasswords)
            words.insert(QString::fromLatin1(word));
        return words;
    }();
    return set;
}

// True for an empty list too, without calling first(); the length check in problem() runs before
// it.
bool oneRepeatedCharacter(const QList<uint> &codePoints)
{
    return std::all_of(codePoints.cbegin(), codePoints.cend(),
                       [&](uint c) { return c == codePoints.first(); });
}

} // namespace

namespace PasswordRules {

// Matches whole passwords only: "PassWord1" is refused as "password1", while "password1234" is not
// on the list and passes.
bool isCommon(const QString &password)
{
    return commonSet().contains(password.toLower());
}

QString problem(const QString &password, const QString &operatorCode)
{
    // QString counts UTF-16 units, so an emoji outside the basic plane would count as two
    // characters; as code points it counts as one.
    const QList<uint> codePoints = password.toUcs4();
    if (codePoints.size() < minimumLength)
        return QStringLiteral("A senha deve ter pelo menos %1 caracteres.").arg(minimumLength);
    if (oneRepeatedCharacter(codePoints))
        return QStringLiteral("A senha não pode ser um só caractere repetido.");
    const QString code = operatorCode.trimmed();
    // Every string contains the empty one, so a blank code must skip this check or no password
    // would pass. With code " ana1 ", "xxANA1xx" is refused.
    if (!code.isEmpty() && password.contains(code, Qt::CaseInsensitive))
        return QStringLiteral("A senha não pode conter o código do operador.");
    if (isCommon(password))
        return QStringLiteral("A senha é comum demais: escolha outra.");
    return {};
}

} // namespace PasswordRules
