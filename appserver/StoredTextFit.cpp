#include "appserver/StoredTextFit.h"

#include "appserver/Log.h"

#include <QMutex>
#include <QSet>

namespace {

// Once per stored value and server run: the row is read on every call, and the log is for the
// administrator who will mend it, not a flood.
void warnOnce(const QString &message)
{
    static QMutex mutex;
    static QSet<QString> warned;
    {
        // Held for the lookup and insert only, so writing the log does not hold up other threads.
        // The whole message is the key, so another row, field or size warns afresh.
        const QMutexLocker locker(&mutex);
        if (warned.contains(message))
            return;
        warned.insert(message);
    }
    Log::warning(message);
}

} // namespace

namespace StoredTextFit {

QString cut(const QString &text, int size)
{
    // No more UTF-16 units than the size is no more characters either: nothing to count.
    if (text.size() <= size)
        return text;
    const QList<uint> characters = text.toUcs4();
    if (characters.size() <= size)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), size);
}

bool appendRow(DataPacket &packet, QVariantList values, const QList<StoredText> &stored)
{
    for (const StoredText &text : stored) {
        const int column = packet.fieldIndex(text.field);
        if (column < 0 || column >= values.size() || values[column].isNull())
            continue;
        const int size = packet.field(column).size;
        const QString value = values[column].toString();
        const QString fitted = cut(value, size);
        if (fitted.size() == value.size())
            continue;
        if (text.isCode) {
            warnOnce(QStringLiteral("%1 %2: %3 is longer than the packet's %4 characters; "
                                    "row left out")
                         .arg(text.table, text.key, text.field)
                         .arg(size));
            return false;
        }
        warnOnce(QStringLiteral("%1 %2: %3 is longer than the packet's %4 characters; cut")
                     .arg(text.table, text.key, text.field)
                     .arg(size));
        values[column] = fitted;
    }
    // Reached only after the loop has gone through the whole list, so a refused row leaves the
    // packet untouched.
    packet.appendRow(values);
    return true;
}

} // namespace StoredTextFit
