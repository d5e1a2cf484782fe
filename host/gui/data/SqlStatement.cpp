/*
 * Scans a SQL text once, from start to end, to replace named parameters with ? and to decide
 * whether the text is a single SELECT. Comments and quoted parts are copied whole, so a colon or
 * semicolon inside them has no effect. The names go into parameterOrder in the order of their
 * placeholders, and the caller binds by that position. The verdict is left in singleSelect and
 * refusal instead of being raised.
 */
#include "data/SqlStatement.h"

namespace {

// A digit cannot start a name, so in 12:30 the colon stays plain text.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Length of the comment starting at i, or 0 when none starts there.
qsizetype commentLength(const QString &text, qsizetype i)
{
    const QStringView rest = QStringView(text).mid(i);
    if (rest.startsWith(QLatin1String("--"))) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), i);
        return (end < 0 ? text.size() : end) - i;
    }
    if (rest.startsWith(QLatin1String("/*"))) {
        const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
        return (end < 0 ? text.size() : end + 2) - i;
    }
    return 0;
}

// Length of the quoted literal or identifier starting at i, or 0. A doubled quote inside it
// reads as a close followed by a new literal, which scans the same.
qsizetype quotedLength(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c != QLatin1Char('\'') && c != QLatin1Char('"'))
        return 0;
    const qsizetype end = text.indexOf(c, i + 1);
    return (end < 0 ? text.size() : end + 1) - i;
}

// Skips leading spaces and comments, then takes the run of name characters; the result is empty
// for a blank text or one that opens with a symbol.
QString firstKeyword(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i).isSpace()) {
            ++i;
        } else if (const qsizetype n = commentLength(text, i)) {
            i += n;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < text.size() && isNameChar(text.at(j)))
        ++j;
    return text.mid(i, j - i);
}

} // namespace

SqlStatement SqlStatement::parse(const QString &text)
{
    SqlStatement statement;
    bool afterSemicolon = false;
    bool textAfterSemicolon = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (const qsizetype n = commentLength(text, i)) {
            statement.positionalText += text.mid(i, n);
            // One less than the length, because the loop's own ++i adds the last step.
            i += n - 1;
            continue;
        }
        if (c.isSpace()) {
            statement.positionalText += c;
            continue;
        }
        // Comments and spaces never get this far, so "SELECT 1; -- end" still counts as one
        // command.
        textAfterSemicolon = textAfterSemicolon || afterSemicolon;
        if (const qsizetype n = quotedLength(text, i)) {
            statement.positionalText += text.mid(i, n);
            i += n - 1;
            continue;
        }
        const QChar prev = i > 0 ? text.at(i - 1) : QChar();
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        // "::" is a type cast in some dialects, never a parameter.
        if (c == QLatin1Char(':') && isNameStart(next) && prev != QLatin1Char(':')) {
            qsizetype j = i + 1;
            while (j < text.size() && isNameChar(text.at(j)))
                ++j;
            // "A = :P_X OR B = :P_X" becomes "A = ? OR B = ?", with P_X listed twice.
            statement.parameterOrder.append(text.mid(i + 1, j - i - 1));
            statement.positionalText += QLatin1Char('?');
            i = j - 1;
            continue;
        }
        if (c == QLatin1Char(';'))
            afterSemicolon = true;
        statement.positionalText += c;
    }

    const QString keyword = firstKeyword(text);
    if (keyword.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) != 0) {
        statement.refusal = keyword.isEmpty()
            ? QStringLiteral("A consulta não tem comando.")
            : QStringLiteral("A consulta começa por %1; só SELECT é aceito.").arg(keyword);
    } else if (textAfterSemicolon) {
        statement.refusal = QStringLiteral("A consulta tem mais de um comando.");
    } else {
        statement.singleSelect = true;
    }
    return statement;
}

// Ignores case and keeps the first spelling: P_A, p_a, P_B gives P_A, P_B.
QStringList SqlStatement::parameterNames() const
{
    QStringList names;
    for (const QString &name : parameterOrder) {
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}
