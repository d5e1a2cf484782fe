/*
 * Cleans up typed text: blanks count as nothing, and " 7 " with width 3 becomes "007".
 */
#include "util/EnteredText.h"

bool EmptyString(const QString &text)
{
    return text.trimmed().isEmpty();
}

QString Ajusta(const QString &code, int width)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty() || trimmed.size() >= width)
        return trimmed;
    for (const QChar c : trimmed) {
        // Compared with ASCII digits, since QChar::isDigit also accepts those of other scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return trimmed;
    }
    return trimmed.rightJustified(width, QLatin1Char('0'));
}
