/*
 * Keeps texts in one of three storages and reads them back by index. Each append adds one Entry,
 * whose kind tells whether its offset points into whole strings, Latin-1 bytes or UTF-16 units.
 * appendPacked tries the bytes first, then the units, and falls back to a whole string for an
 * empty text or one that packs() refuses. Reads go through view(), which copies nothing, or at(),
 * which builds a string for packed texts. A view of a packed text points into a vector, so a later
 * append or squeeze can leave it dangling.
 */
#include "core/TextPool_p.h"
#include "core/SqueezeIfWorth_p.h"

#include <limits>

namespace {

// Packed storage is addressed by 32 bits and a length by 30; beyond that a text is kept whole.
bool packs(std::size_t stored, std::size_t length)
{
    // The length must fit the 30-bit field of Entry, and the end of the text must fit 32 bits
    // because it becomes the offset of the next one.
    return length < (std::size_t(1) << 30)
        && stored + length <= std::size_t(std::numeric_limits<quint32>::max());
}

// The Latin-1 bytes of UTF-8 text whose every character is below U+0100 (ASCII and the two-byte
// sequences C2 and C3); false for any other text, which is then read as QString::fromUtf8 reads
// it.
bool appendLatin1(std::string_view utf8, std::vector<char> &out)
{
    // Remembered so that a refusal halfway takes back the bytes already written; appendPacked then
    // stores the text elsewhere.
    const std::size_t start = out.size();
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out.push_back(char(byte));
            continue;
        }
        // Past the end this is 0, which fails the continuation test, so a sequence cut short is
        // refused.
        const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        if ((byte == 0xC2 || byte == 0xC3) && (next & 0xC0) == 0x80) {
            // For example C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, one byte for U+00E9.
            out.push_back(char(((byte & 0x1F) << 6) | (next & 0x3F)));
            ++i;
            continue;
        }
        out.resize(start);
        return false;
    }
    return true;
}

} // namespace

void TextPool::reserveShared(qint32 texts)
{
    m_entries.reserve(std::size_t(texts));
    m_shared.reserve(std::size_t(texts));
}

qint32 TextPool::appendShared(const QString &text)
{
    return appendShared(QString(text));
}

qint32 TextPool::appendShared(QString &&text)
{
    // The offset is the index the string is about to take, so the entry is made before the push.
    // The length stays 0 because readers use the string's own.
    m_entries.push_back({quint32(m_shared.size()), 0, quint32(Kind::Shared)});
    m_shared.push_back(std::move(text));
    return size() - 1;
}

qint32 TextPool::appendPacked(std::string_view utf8)
{
    if (utf8.empty())
        return appendShared(QString::fromUtf8(utf8.data(), 0));
    const std::size_t offset = m_latin1.size();
    if (packs(offset, utf8.size()) && appendLatin1(utf8, m_latin1)) {
        // The length counts decoded bytes, which may be fewer than the UTF-8 ones: C3 A9 counts as
        // 1.
        m_entries.push_back(
            {quint32(offset), quint32(m_latin1.size() - offset), quint32(Kind::Latin1)});
        return size() - 1;
    }
    return appendWide(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

qint32 TextPool::appendWide(QStringView text)
{
    const std::size_t offset = m_wide.size();
    if (!packs(offset, std::size_t(text.size())))
        return appendShared(text.toString());
    m_wide.insert(m_wide.end(), text.utf16(), text.utf16() + text.size());
    m_entries.push_back({quint32(offset), quint32(text.size()), quint32(Kind::Wide)});
    return size() - 1;
}

QAnyStringView TextPool::view(qint32 index) const
{
    // The index is not checked; it must be one that an append returned.
    const Entry &entry = m_entries[std::size_t(index)];
    switch (Kind(entry.kind)) {
    case Kind::Latin1:
        return QLatin1StringView(m_latin1.data() + entry.offset, qsizetype(entry.length));
    case Kind::Wide:
        return QStringView(m_wide.data() + entry.offset, qsizetype(entry.length));
    case Kind::Shared:
        break;
    }
    return m_shared[entry.offset];
}

QString TextPool::at(qint32 index) const
{
    const Entry &entry = m_entries[std::size_t(index)];
    switch (Kind(entry.kind)) {
    case Kind::Latin1:
        return QString::fromLatin1(m_latin1.data() + entry.offset, qsizetype(entry.length));
    case Kind::Wide:
        return QStringView(m_wide.data() + entry.offset, qsizetype(entry.length)).toString();
    case Kind::Shared:
        break;
    }
    return m_shared[entry.offset];
}

int TextPool::compare(qint32 a, qint32 b) const
{
    const Entry &x = m_entries[std::size_t(a)];
    const Entry &y = m_entries[std::size_t(b)];
    // Sorting by codes, which repeat and are kept whole, stays as quick as it was.
    if (Kind(x.kind) == Kind::Shared && Kind(y.kind) == Kind::Shared)
        return m_shared[x.offset].compare(m_shared[y.offset], Qt::CaseSensitive);
    // A whole text and a packed one, or two packed ones, are compared by character through their
    // views, with no string built.
    return QAnyStringView::compare(view(a), view(b), Qt::CaseSensitive);
}

bool TextPool::equal(qint32 index, const TextPool &other, qint32 otherIndex) const
{
    const Entry &x = m_entries[std::size_t(index)];
    const Entry &y = other.m_entries[std::size_t(otherIndex)];
    if (Kind(x.kind) == Kind::Shared && Kind(y.kind) == Kind::Shared)
        return m_shared[x.offset] == other.m_shared[y.offset];
    // Equal texts may be stored differently in the two pools, so unequal kinds do not mean unequal
    // texts.
    return QAnyStringView::equal(view(index), other.view(otherIndex));
}

bool TextPool::equals(qint32 index, const QString &text) const
{
    return QAnyStringView::equal(view(index), text);
}

void TextPool::squeeze()
{
    squeezeIfWorth(m_entries);
    squeezeIfWorth(m_shared);
    squeezeIfWorth(m_latin1);
    squeezeIfWorth(m_wide);
}
