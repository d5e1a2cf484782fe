/*
 * Reads and rewrites an INI file that maps operator codes to device tokens. Both directions check
 * the code and the token by pattern, so malformed entries are neither returned nor carried over.
 * store() gathers the entries worth keeping, puts the new token among them and replaces the file
 * in one step.
 */
#include "context/LoginDevices.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>

namespace {

// Operator codes as the server stores them; anything else has no token.
QString keyOf(const QString &operatorCode)
{
    static const QRegularExpression code(QStringLiteral("^[A-Z0-9]{1,12}$"));
    const QString normalized = operatorCode.trimmed().toUpper();
    // Spaces and case do not matter: " ab1 " gives "devices/AB1". An empty result means the code
    // is not acceptable.
    return code.match(normalized).hasMatch() ? QStringLiteral("devices/") + normalized : QString();
}

bool isToken(const QString &token)
{
    static const QRegularExpression base64url(QStringLiteral("^[A-Za-z0-9_-]{16,128}$"));
    return base64url.match(token).hasMatch();
}

} // namespace

namespace LoginDevices {

QString token(const QString &file, const QString &operatorCode)
{
    if (file.isEmpty() || keyOf(operatorCode).isEmpty() || !QFileInfo::exists(file))
        return {};
    const QSettings ini(file, QSettings::IniFormat);
    const QString found = ini.value(keyOf(operatorCode)).toString();
    // A stored value without the shape of a token counts as no token.
    return isToken(found) ? found : QString();
}

bool store(const QString &file, const QString &operatorCode, const QString &token, QString *error)
{
    const auto failed = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (file.isEmpty())
        return failed(QStringLiteral("Arquivo de dispositivos não definido."));
    if (keyOf(operatorCode).isEmpty() || !isToken(token))
        return failed(QStringLiteral("Operador ou token de dispositivo inválido."));
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return failed(QStringLiteral("Não foi possível criar a pasta de %1.").arg(file));
    QMap<QString, QString> tokens;
    if (QFileInfo::exists(file)) {
        const QSettings ini(file, QSettings::IniFormat);
        // The file is rewritten from scratch, so the other operators' tokens must be collected
        // first.
        for (const QString &key : ini.allKeys()) {
            const QString value = ini.value(key).toString();
            // "devices/" is eight characters long, so mid(8) leaves the bare code: "devices/AB1"
            // gives "AB1".
            if (!keyOf(key.mid(8)).isEmpty() && isToken(value))
                tokens.insert(key, value);
        }
    }
    // Inserted after the old entries so that it replaces the operator's earlier token.
    tokens.insert(keyOf(operatorCode), token);

    // Written whole and private before it replaces the old file.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)
        || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return failed(QStringLiteral("Não foi possível gravar %1.").arg(file));
    QByteArray text = "[devices]\n";
    for (auto entry = tokens.cbegin(); entry != tokens.cend(); ++entry) {
        // The cut at eight characters above ignores what was cut, so a key from elsewhere could
        // get through; the prefix check keeps it out of this section.
        if (entry.key().startsWith(QLatin1String("devices/")))
            text += entry.key().mid(8).toUtf8() + '=' + entry.value().toUtf8() + '\n';
    }
    // The result needs no check here: QSaveFile remembers a failed write, and commit() then
    // returns false and leaves the old file in place.
    out.write(text);
    if (!out.commit())
        return failed(QStringLiteral("Não foi possível gravar %1.").arg(file));
    return true;
}

} // namespace LoginDevices
