/*
 * Makes text fit to quote on one line by escaping control characters and cutting long input.
 */
#include "core/EchoedText.h"

QString escapeControls(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\n')
            escaped += QLatin1String("\\n");
        else if (u == '\r')
            escaped += QLatin1String("\\r");
        else if (u == '\t')
            escaped += QLatin1String("\\t");
        else if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029)
            escaped += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

QString echoedText(const QString &text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return escapeControls(text);
    // The cut precedes escaping, so maxChars counts source characters and the escaped part may be
    // longer.
    return QStringLiteral("%1… (%2 caracteres)")
        .arg(escapeControls(text.left(maxChars)))
        .arg(text.size());
}
