/*
 * Finds a report's definition by its code: the code is checked and turned into a path, then the
 * file is opened, measured, read and parsed. A refused code or a failed open or read gives
 * nullopt, while wrong contents throw.
 */
#include "report/ReportDefinitionFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

bool isPlainCode(const QString &code)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return plain.match(code).hasMatch();
}

// A definition is a few kilobytes; anything this big is not one.
constexpr qint64 maximumSize = 1024 * 1024;

} // namespace

QString reportDefinitionPath(const QString &reportsDir, const QString &code)
{
    if (!isPlainCode(code))
        return QString();
    return QDir(reportsDir).filePath(code + QStringLiteral(".json"));
}

std::optional<ReportDefinition> readReportDefinitionFile(const QString &reportsDir,
                                                         const QString &code)
{
    const QString path = reportDefinitionPath(reportsDir, code);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Measured before readAll(), so an oversized file is refused without being loaded.
    if (file.size() > maximumSize) {
        throw ReportDefinitionError(
            QStringLiteral("A definição de relatório '%1' é inválida: tem mais de %2 bytes.")
                .arg(path)
                .arg(maximumSize));
    }
    const QByteArray json = file.readAll();
    // readAll() can return partial data on an error; parsing that would report a read failure as a
    // malformed definition.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    ReportDefinition definition = parseReportDefinition(json, path);
    // Case is ignored: asking for "r10" accepts a file that declares "R10".
    if (definition.code.compare(code, Qt::CaseInsensitive) != 0) {
        throw ReportDefinitionError(
            QStringLiteral("A definição de relatório '%1' é inválida: code: declara o relatório "
                           "'%2' em vez de '%3'.")
                .arg(path, definition.code, code));
    }
    return definition;
}
