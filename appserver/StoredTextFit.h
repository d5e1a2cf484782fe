#pragma once

#include "core/DataPacket.h"

#include <QList>
#include <QString>
#include <QVariantList>

// Texts read from the database into a packet. The schema refuses texts longer than their
// columns, but a row written by another tool (or before the schema checked) may hold one, and a
// packet field refuses it: one such row would fail a whole call.
namespace StoredTextFit {

struct StoredText
{
    QString field; // the packet's field
    QString table; // where the value is stored
    QString key; // the stored row's key, for the log
    bool isCode = false; // a code identifies a row: cut, it would name another one
};

// Appends values as a row of packet, with the sizes of packet's layout. A stored name longer
// than its field is cut to the field's size; a row whose stored code is too long is left out,
// since its cut code would name another row. Either way a warning names the table and key,
// once per value and server run.
// False when the row was left out.
bool appendRow(DataPacket &packet, QVariantList values, const QList<StoredText> &stored);

// The first size characters of text (not UTF-16 units).
QString cut(const QString &text, int size);

} // namespace StoredTextFit
