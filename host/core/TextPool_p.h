#pragma once

#include <QAnyStringView>
#include <QString>

#include <string_view>
#include <vector>

// A column's distinct texts, each known by its index. A text that repeats is kept as a string of
// its own, handed out without a copy; texts that mostly do not (names unique to their row) are
// packed one after another, a byte a character where Latin-1 holds them, and made into a string
// when read: a string of its own costs its header and twice the bytes of the packet's UTF-8.
class TextPool
{
public:
    qint32 size() const { return qint32(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }

    // Room for the first texts kept whole.
    void reserveShared(qint32 texts);
    qint32 appendShared(const QString &text);
    qint32 appendShared(QString &&text);
    // A text read from UTF-8 (as QString::fromUtf8 reads it) that few rows share.
    qint32 appendPacked(std::string_view utf8);

    QString at(qint32 index) const;
    // Ordered by UTF-16 units and case, as QString::compare.
    int compare(qint32 a, qint32 b) const;
    bool equal(qint32 index, const TextPool &other, qint32 otherIndex) const;
    bool equals(qint32 index, const QString &text) const;
    // Gives back what the storage reserved beyond what it holds, where that is worth a copy.
    void squeeze();

private:
    enum class Kind : quint32 { Shared = 0, Latin1 = 1, Wide = 2 };
    struct Entry
    {
        quint32 offset; // into the shared strings, the bytes or the UTF-16 units
        quint32 length : 30;
        quint32 kind : 2;
    };

    QAnyStringView view(qint32 index) const;
    qint32 appendWide(QStringView text);

    std::vector<Entry> m_entries;
    std::vector<QString> m_shared;
    std::vector<char> m_latin1;
    std::vector<char16_t> m_wide;
};
