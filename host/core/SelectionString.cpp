/*
 * Converts between a selection string and the keys it names. Parsing tells apart the marker for
 * everything, one bare key and a quoted list, and stops at the first fault by raising
 * SelectionError. Writing puts quotes around each key, so a key that reads "T" comes back as a key
 * and not as the marker.
 */
#include "core/SelectionString.h"

#include "core/EchoedText.h"

SelectionError::SelectionError(const QString &message)
    : std::runtime_error(message.toStdString())
{ }

namespace {

[[noreturn]] void selectionFail(const QString &text, const QString &what)
{
    // The two-argument arg fills both places in one pass, so a "%2" within the echoed text is not
    // replaced.
    throw SelectionError(QStringLiteral("Seleção inválida \"%1\": %2").arg(echoedText(text), what));
}

void checkKey(const QString &text, const QString &key, int maxKeyLength)
{
    // An empty key is refused even when maxKeyLength is 0.
    if (key.isEmpty())
        selectionFail(text, QStringLiteral("chave vazia"));
    if (maxKeyLength > 0 && key.size() > maxKeyLength)
        selectionFail(text,
                      QStringLiteral("a chave '%1' passa de %2 caracteres")
                          .arg(echoedText(key))
                          .arg(maxKeyLength));
}

} // namespace

Selection parseSelection(const QString &text, int maxKeyLength)
{
    if (text.isEmpty())
        selectionFail(text, QStringLiteral("vazia"));
    if (text == QLatin1String("T"))
        return Selection {true, {}};
    const QChar quote = QLatin1Char('\'');
    // A quote anywhere sends the text to the list parser, so ab'c fails there at position 1.
    if (!text.contains(quote)) {
        // The branch's own code, sent bare.
        if (text.contains(QLatin1Char(',')))
            selectionFail(text, QStringLiteral("uma lista precisa das chaves entre aspas"));
        checkKey(text, text, maxKeyLength);
        return Selection {false, {text}};
    }
    Selection selection;
    qsizetype pos = 0;
    const qsizetype end = text.size();
    // pos is below end at the top of each round, since empty text and a trailing comma are both
    // refused. Blanks are not skipped: 'a', 'b' fails at position 5.
    while (true) {
        if (text.at(pos) != quote)
            selectionFail(text, QStringLiteral("esperada uma aspa na posição %1").arg(pos + 1));
        ++pos;
        QString key;
        bool closed = false;
        while (pos < end) {
            if (text.at(pos) == quote) {
                // Two quotes in a row stand for one inside the key: 'a''b' gives a'b.
                if (pos + 1 < end && text.at(pos + 1) == quote) {
                    key.append(quote);
                    pos += 2;
                    continue;
                }
                ++pos;
                closed = true;
                break;
            }
            key.append(text.at(pos++));
        }
        if (!closed)
            selectionFail(text, QStringLiteral("aspas sem fechamento"));
        checkKey(text, key, maxKeyLength);
        selection.codes.append(key);
        if (pos == end)
            break;
        if (text.at(pos) != QLatin1Char(','))
            selectionFail(text, QStringLiteral("esperada uma vírgula na posição %1").arg(pos + 1));
        ++pos;
        if (pos == end)
            selectionFail(text, QStringLiteral("vírgula no fim"));
    }
    return selection;
}

QString formatSelection(const QStringList &keys)
{
    QString text;
    const QString quote = QStringLiteral("'");
    for (const QString &key : keys) {
        if (!text.isEmpty())
            text.append(QLatin1Char(','));
        QString escaped = key;
        // Inner quotes are doubled before the outer ones are added, which must stay single.
        escaped.replace(quote, QStringLiteral("''"));
        text.append(quote).append(escaped).append(quote);
    }
    return text;
}
