/*
 * Turns a DataPacket into its JSON form and back, decoding from a stream of JSON events.
 * decodePacket feeds a tree or a text to a PacketDecoder, a state machine that passes the values
 * inside a field object to a PacketFieldReader and each cell to the PacketColumnDecoder at
 * m_column. The field list must close before cells can be stored, since fieldsDone creates the
 * columns and their decoders; rows that come sooner wait in m_buffer and are replayed by
 * packetDone. Failed checks end in packetFail, whose noreturn mark lets switch cases stop without
 * a break.
 */
#include "core/DataPacketCodec.h"
#include "core/DataPacketData_p.h"
#include "core/DataPacketDecoder_p.h"
#include "core/JsonEvents_p.h"
#include "core/PacketJsonWriter.h"

#include <QString>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using nlohmann::json;

namespace {

// Same range as fromOleDate accepts: years 100..9999.
constexpr double minOleDate = -657434.0;
// Exclusive, unlike the lower bound: 2958465.75, still within the last day, is accepted and
// 2958466.0 is refused.
constexpr double maxOleDate = 2958466.0;

QString typeText(const PacketField &field)
{
    if (field.type == FieldType::Text)
        return QStringLiteral("text(%1)").arg(field.size);
    return fieldTypeName(field.type);
}

[[noreturn]] void packetFail(const QString &message)
{
    throw PacketError(QStringLiteral("Pacote de dados inválido: %1").arg(message));
}

// Exact, case-sensitive match: "Text" gives nullopt, and so does "text(20)", the form typeText
// makes for messages. The caller turns nullopt into an error.
std::optional<FieldType> typeFromText(std::string_view text)
{
    if (text == "text")
        return FieldType::Text;
    if (text == "datetime")
        return FieldType::DateTime;
    if (text == "float")
        return FieldType::Float;
    if (text == "integer")
        return FieldType::Integer;
    return std::nullopt;
}

// Counts code points by leaving out continuation bytes, those of the form 10xxxxxx: "ação" has 6
// bytes, two of them continuations, and gives 4. Takes the text as valid UTF-8 without checking.
int utf8Length(std::string_view text)
{
    int count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

} // namespace

// Turns the JSON values of one column into cells. Keeps the last text it made, so that a
// column repeating a value (codes and names of sorted rows) shares one string instead of
// allocating one per row.
class PacketColumnDecoder
{
public:
    // Keeps pointers, not copies: the field and the column must stay where they are while the
    // decoder is in use, so fieldsDone makes the decoders after the packet's lists are full.
    PacketColumnDecoder(const PacketField &field, PacketColumn &column)
        : m_field(&field)
        , m_column(&column)
    { }

    void setRow(int row) { m_row = row; }

    // Leaves the last text alone, so in the run A, null, A the second A still reuses the first
    // one's index.
    void null() { m_column->appendNull(); }

    void text(std::string_view value)
    {
        if (m_field->type != FieldType::Text)
            wrongKind("um texto");
        // A text has at least as many bytes as characters, so counting is needed just when the
        // bytes exceed the size. With size 4, "ação" has 6 bytes, is counted as 4 and passes.
        if (int(value.size()) > m_field->size) {
            const int length = utf8Length(value);
            if (length > m_field->size)
                fail(QStringLiteral("texto de %1 caracteres passa do tamanho %2")
                         .arg(length)
                         .arg(m_field->size));
        }
        // m_lastRaw starts out empty, so without m_hasLast a first text of "" would look like a
        // repeat and store index -1, which means null.
        if (!m_hasLast || value != m_lastRaw) {
            m_lastRaw.assign(value);
            m_hasLast = true;
            m_lastIndex = pooled(value);
        }
        m_column->appendPooled(m_lastIndex);
    }

    void integer(qint64 value)
    {
        switch (m_field->type) {
        case FieldType::Integer:
            if (value < std::numeric_limits<qint32>::min()
                || value > std::numeric_limits<qint32>::max())
                fail(QStringLiteral("inteiro %1 fora do intervalo de 32 bits").arg(value));
            // A double holds every 32-bit integer exactly, so nothing is lost in the numbers
            // column.
            m_column->appendNumber(double(value));
            return;
        case FieldType::Float:
        case FieldType::DateTime:
            // Through number, so that a date written as a whole number meets the same range check:
            // 45000 passes, 3000000 is refused.
            number(double(value));
            return;
        case FieldType::Text:
            break;
        }
        wrongKind("um número");
    }

    void unsignedInteger(quint64 value)
    {
        // Above the qint64 maximum the cast below would change the value, so it goes on as a
        // double: a Float takes it, rounded if need be, while DateTime and Text are refused in
        // number.
        if (value > quint64(std::numeric_limits<qint64>::max())) {
            if (m_field->type == FieldType::Integer)
                fail(QStringLiteral("inteiro %1 fora do intervalo de 32 bits").arg(value));
            number(double(value));
            return;
        }
        integer(qint64(value));
    }

    void number(double value)
    {
        // NaN marks a null in a column, so one stored here would read back as an empty cell.
        if (!std::isfinite(value))
            fail(QStringLiteral("número fora do intervalo"));
        switch (m_field->type) {
        case FieldType::Float:
            m_column->appendNumber(value);
            return;
        case FieldType::DateTime:
            if (!(value >= minOleDate && value < maxOleDate))
                fail(QStringLiteral("data %1 fora do intervalo").arg(value));
            m_column->appendNumber(value);
            return;
        case FieldType::Integer:
            // Even a whole double such as 3.0 is refused: Integer cells are filled through
            // integer. As fail does not return, nothing falls into the next case.
            fail(QStringLiteral("esperado um inteiro, veio o número %1").arg(value));
        case FieldType::Text:
            break;
        }
        wrongKind("um número");
    }

    [[noreturn]] void wrongKind(const char *got) const
    {
        fail(QStringLiteral("%1 não aceita %2").arg(typeText(*m_field), QString::fromUtf8(got)));
    }

    [[noreturn]] void fail(const QString &what) const
    {
        // The name and the message go in with one arg call, so a "%3" inside a field name is not
        // taken for a placeholder. Rows are counted from 1 for the reader.
        packetFail(
            QStringLiteral("linha %1, campo '%2': %3").arg(m_row + 1).arg(m_field->name, what));
    }

private:
    // Texts seen before share their string. A column of mostly different texts soon stops
    // looking them up (the lookup would only cost time and memory), and the table has a cap.
    qint32 pooled(std::string_view value)
    {
        // Returns the pool index for a text, in three stages: a linear search of m_few for the
        // first 8 distinct texts, then the m_seen table, then plain appending once m_interning is
        // off.
        TextPool &pool = m_column->pool;
        if (!m_interning)
            return pool.appendPacked(value);
        ++m_lookups;
        // An empty table means the column is still in the first stage; the ninth distinct text
        // fills it for good until interning stops.
        if (m_seen.empty()) {
            for (std::size_t i = 0; i < m_fewCount; ++i) {
                if (m_few[i].first == value)
                    return m_few[i].second;
            }
            if (m_fewCount < fewTexts) {
                auto &[text, index] = m_few[m_fewCount++];
                text.assign(value);
                // The index the new text is about to get, so it must be read before the append.
                index = pool.size();
                return pool.appendShared(QString::fromUtf8(value.data(), qsizetype(value.size())));
            }
            // m_few is full here. Its texts move to the table with their indexes, so cells already
            // stored and later repeats agree.
            for (auto &[text, index] : m_few)
                m_seen.emplace(std::move(text), index);
            m_few = {};
            m_fewCount = 0;
        }
        const auto at = m_seen.find(value);
        if (at != m_seen.end())
            return at->second;
        m_seen.emplace(std::string(value), pool.size());
        // Past 16384 distinct texts, interning goes on while at least half the lookups were
        // repeats: 16384 distinct in 40000 lookups continues, in 20000 it stops. Indexes already
        // given out stay good, as the pool itself is untouched.
        if (m_seen.size() >= maxDistinct
            || (m_seen.size() >= 16384 && m_seen.size() * 2 > m_lookups)) {
            m_seen = {};
            m_interning = false;
        }
        return pool.appendShared(QString::fromUtf8(value.data(), qsizetype(value.size())));
    }

    // is_transparent, with equal_to<> below, lets find take a string_view, so looking up a
    // repeated text builds no std::string.
    struct TextHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const
        {
            return std::hash<std::string_view>()(text);
        }
    };

    static constexpr std::size_t maxDistinct = 65536;
    // A column's first texts are looked up one by one: most packets of a call have a few rows,
    // and a table costs more than it saves for those.
    static constexpr std::size_t fewTexts = 8;

    const PacketField *m_field;
    PacketColumn *m_column;
    int m_row = 0;
    bool m_hasLast = false;
    qint32 m_lastIndex = -1;
    std::string m_lastRaw;
    bool m_interning = true;
    // Counts calls to pooled while interning is on. Immediate repeats are caught in text and do
    // not count, so they do not make a column look more repetitive here.
    std::size_t m_lookups = 0;
    std::array<std::pair<std::string, qint32>, fewTexts> m_few; // short texts need no heap
    std::size_t m_fewCount = 0;
    std::unordered_map<std::string, qint32, TextHash, std::equal_to<>> m_seen;
};

// Reads one object of the "fields" list: key picks the member, and the value event that follows
// fills it. Keys may come in any order, so checks that need both type and size wait for finish.
class PacketFieldReader
{
public:
    explicit PacketFieldReader(int index)
        : m_index(index)
    { }

    void key(std::string_view key)
    {
        if (key == "name")
            m_current = Key::Name;
        else if (key == "type")
            m_current = Key::Type;
        else if (key == "size")
            m_current = Key::Size;
        else
            fail(QStringLiteral("chave desconhecida '%1'")
                     .arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
        if (m_seen[int(m_current)])
            fail(QStringLiteral("chave '%1' repetida")
                     .arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
        // Marks which keys came, both to refuse a repeat and for finish to find a missing one.
        m_seen[int(m_current)] = true;
    }

    void string(std::string_view value)
    {
        if (m_current == Key::Name) {
            if (value.empty())
                fail(QStringLiteral("nome vazio"));
            m_field.name = QString::fromUtf8(value.data(), qsizetype(value.size()));
        } else if (m_current == Key::Type) {
            const std::optional<FieldType> type = typeFromText(value);
            if (!type)
                fail(QStringLiteral("tipo desconhecido '%1'")
                         .arg(QString::fromUtf8(value.data(), qsizetype(value.size()))));
            m_field.type = *type;
        } else {
            fail(QStringLiteral("o tamanho deve ser um inteiro"));
        }
    }

    void integer(qint64 value)
    {
        if (m_current != Key::Size)
            fail(QStringLiteral("'%1' deve ser um texto").arg(keyName()));
        // Zero passes here because the type may not be known yet; finish refuses it for a text and
        // accepts it for the other types.
        if (value < 0 || value > std::numeric_limits<qint32>::max())
            fail(QStringLiteral("tamanho %1 inválido").arg(value));
        m_field.size = int(value);
    }

    // Takes the kinds no member accepts, such as null, booleans, doubles and nested values, and
    // raises an error whichever key is current. A size of 10.0 given as a double ends here too.
    void other()
    {
        fail(m_current == Key::Size ? QStringLiteral("o tamanho deve ser um inteiro")
                                    : QStringLiteral("'%1' deve ser um texto").arg(keyName()));
    }

    PacketField finish()
    {
        if (!m_seen[int(Key::Name)])
            fail(QStringLiteral("falta 'name'"));
        if (!m_seen[int(Key::Type)])
            fail(QStringLiteral("falta 'type'"));
        // A missing "size" leaves the default 0, so this also catches a text that gave none.
        if (m_field.type == FieldType::Text && m_field.size < 1)
            fail(QStringLiteral("texto precisa de 'size' maior que zero"));
        if (m_field.type != FieldType::Text && m_field.size != 0)
            fail(QStringLiteral("só texto tem 'size'"));
        return m_field;
    }

    [[noreturn]] void fail(const QString &what) const
    {
        // Names the field once its name has been read, and until then its place in the list: index
        // 2 gives "campo 3".
        const QString who = m_field.name.isEmpty() ? QStringLiteral("campo %1").arg(m_index + 1)
                                                   : QStringLiteral("campo '%1'").arg(m_field.name);
        packetFail(QStringLiteral("%1: %2").arg(who, what));
    }

private:
    enum class Key { Name, Type, Size };

    // Both callers deal with Size first, so anything but Name is Type.
    QString keyName() const
    {
        return m_current == Key::Name ? QStringLiteral("name") : QStringLiteral("type");
    }

    int m_index;
    Key m_current = Key::Name;
    bool m_seen[3] = {false, false, false};
    PacketField m_field;
};

json encodePacket(const DataPacket &packet)
{
    json fields = json::array();
    for (const PacketField &field : packet.fields()) {
        json item = {{"name", field.name.toStdString()},
                     {"type", fieldTypeName(field.type).toStdString()}};
        // Written for texts alone, since finish refuses a nonzero size on the other types.
        if (field.type == FieldType::Text)
            item["size"] = field.size;
        fields.push_back(std::move(item));
    }
    json rows = json::array();
    const int width = packet.fieldCount();
    for (int row = 0; row < packet.rowCount(); ++row) {
        json cells = json::array();
        for (int col = 0; col < width; ++col) {
            const QVariant &cell = packet.value(row, col);
            if (!cell.isValid()) {
                cells.push_back(nullptr);
                continue;
            }
            switch (packet.field(col).type) {
            case FieldType::Text:
                cells.push_back(cell.toString().toStdString());
                break;
            case FieldType::DateTime:
            case FieldType::Float:
                cells.push_back(cell.toDouble());
                break;
            case FieldType::Integer:
                cells.push_back(cell.toInt());
                break;
            }
        }
        rows.push_back(std::move(cells));
    }
    // nlohmann's json keeps object keys sorted, so "fields" precedes "rows" and a decoder walking
    // this tree in order need not buffer the rows.
    return json {{"fields", std::move(fields)}, {"rows", std::move(rows)}};
}

// Does not go through encodePacket, so a change to the packet's JSON form has to be made in both
// places.
QByteArray encodePacketText(const DataPacket &packet)
{
    std::string text;
    appendPacketJson(text, packet);
    return QByteArray::fromStdString(text);
}

// ---- decoding

PacketDecoder::PacketDecoder() = default;
// Defined here, where PacketColumnDecoder and PacketFieldReader are complete; the header just
// declares them, and the members holding them need their destructors.
PacketDecoder::~PacketDecoder() = default;

// Moves the packet out without looking at the state, so call it once, after the value has ended.
// The column decoders point into that packet and must not be fed afterwards.
DataPacket PacketDecoder::take()
{
    return std::move(m_packet);
}

void PacketDecoder::topValueFail() const
{
    if (m_key == TopKey::Fields)
        packetFail(QStringLiteral("'fields' deve ser uma lista"));
    packetFail(QStringLiteral("'rows' deve ser uma lista"));
}

// Takes the values that value found no place for. Most states make that an error; inside a skipped
// value, and after the end, it is ignored.
void PacketDecoder::scalar(const char *kind)
{
    switch (m_state) {
    case State::Start:
        packetFail(QStringLiteral("o pacote deve ser um objeto"));
    case State::Top:
        topValueFail();
    case State::Fields:
        // A temporary reader, made for its message with the field's position.
        PacketFieldReader(m_fieldIndex).fail(QStringLiteral("deve ser um objeto"));
    case State::Field:
        m_field->other();
        return;
    case State::Rows:
        packetFail(QStringLiteral("linha %1 deve ser uma lista").arg(m_packet.rowCount() + 1));
    case State::Row:
        cellValue(kind);
        return;
    case State::Skip:
    case State::Buffer:
    case State::Done:
        return;
    }
}

// Counts a value past the row's width, so that rowDone can report the real number: with 3 fields
// and 5 values m_column ends at 5.
void PacketDecoder::cellValue(const char *kind)
{
    if (m_column < int(m_columns.size()))
        m_columns[std::size_t(m_column)].wrongKind(kind);
    ++m_column;
}

// Each value event goes to the rows kept before the fields, to the field being read, or to the
// cell of the current row; anything else is out of place.
template<class ToBuffer, class ToField, class ToCell>
void PacketDecoder::value(const char *kind, ToBuffer toBuffer, ToField toField, ToCell toCell)
{
    if (m_state == State::Buffer) {
        toBuffer(*m_buffer);
        return;
    }
    if (m_state == State::Field) {
        toField(*m_field);
        return;
    }
    // The bound keeps surplus values from indexing past m_columns; they drop through to scalar,
    // which counts them.
    if (m_state == State::Row && m_column < int(m_columns.size())) {
        toCell(m_columns[std::size_t(m_column++)]);
        return;
    }
    scalar(kind);
}

void PacketDecoder::null()
{
    value(
        "null", [](JsonTreeBuilder &b) { b.null(); }, [](PacketFieldReader &f) { f.other(); },
        [](PacketColumnDecoder &c) { c.null(); });
}

void PacketDecoder::boolean(bool v)
{
    value(
        "um booleano", [v](JsonTreeBuilder &b) { b.boolean(v); },
        [](PacketFieldReader &f) { f.other(); },
        [](PacketColumnDecoder &c) { c.wrongKind("um booleano"); });
}

void PacketDecoder::integer(qint64 v)
{
    value(
        "um número", [v](JsonTreeBuilder &b) { b.integer(v); },
        [v](PacketFieldReader &f) { f.integer(v); }, [v](PacketColumnDecoder &c) { c.integer(v); });
}

void PacketDecoder::unsignedInteger(quint64 v)
{
    // A field reader takes qint64, so larger values are clamped instead of wrapping to a negative.
    // The clamped value is still far above the 32-bit limit and is refused as a size.
    const qint64 clamped = v > quint64(std::numeric_limits<qint64>::max())
        ? std::numeric_limits<qint64>::max()
        : qint64(v);
    value(
        "um número", [v](JsonTreeBuilder &b) { b.unsignedInteger(v); },
        [clamped](PacketFieldReader &f) { f.integer(clamped); },
        [v](PacketColumnDecoder &c) { c.unsignedInteger(v); });
}

void PacketDecoder::number(double v)
{
    value(
        "um número", [v](JsonTreeBuilder &b) { b.number(v); },
        [](PacketFieldReader &f) { f.other(); }, [v](PacketColumnDecoder &c) { c.number(v); });
}

void PacketDecoder::string(std::string_view v)
{
    value(
        "um texto", [v](JsonTreeBuilder &b) { b.string(v); },
        [v](PacketFieldReader &f) { f.string(v); }, [v](PacketColumnDecoder &c) { c.text(v); });
}

void PacketDecoder::binary()
{
    value(
        "um valor binário", [](JsonTreeBuilder &b) { b.binary(); },
        [](PacketFieldReader &f) { f.other(); },
        [](PacketColumnDecoder &c) { c.wrongKind("um valor binário"); });
}

// Opens an object or a list according to the state. Wherever a fixed shape is expected the wrong
// bracket is an error, so the matching end events can rely on the state alone.
void PacketDecoder::beginNested(bool array)
{
    switch (m_state) {
    case State::Start:
        if (array)
            packetFail(QStringLiteral("o pacote deve ser um objeto"));
        m_state = State::Top;
        return;
    case State::Top:
        if (!array)
            topValueFail();
        if (m_key == TopKey::Fields) {
            m_state = State::Fields;
        } else if (m_fieldsDone) {
            m_state = State::Rows;
        } else {
            // The opening bracket has already been consumed by this event, so the builder must be
            // given it by hand; the events up to its matching end then go to the builder.
            m_buffer = std::make_unique<JsonTreeBuilder>();
            m_buffer->startArray();
            m_state = State::Buffer;
        }
        return;
    case State::Fields:
        if (array)
            PacketFieldReader(m_fieldIndex).fail(QStringLiteral("deve ser um objeto"));
        // One reader serves every field.
        if (m_field)
            *m_field = PacketFieldReader(m_fieldIndex);
        else
            m_field = std::make_unique<PacketFieldReader>(m_fieldIndex);
        m_state = State::Field;
        return;
    case State::Field:
        m_field->other();
        return;
    case State::Rows:
        if (!array)
            packetFail(QStringLiteral("linha %1 deve ser uma lista").arg(m_packet.rowCount() + 1));
        // Cells are placed by position, so each row restarts at the first column. rowCount is
        // still the index of this row, as rowDone raises it at the end.
        m_column = 0;
        for (PacketColumnDecoder &column : m_columns)
            column.setRow(m_packet.rowCount());
        m_state = State::Row;
        return;
    case State::Row:
        if (m_column < int(m_columns.size()))
            m_columns[std::size_t(m_column)].wrongKind("um objeto ou uma lista");
        // Past the row's width: counted as one value, for the message at the row's end.
        m_skipDepth = 1;
        // While skipping, depth alone is tracked: [[1]] goes 1, 2, 1, 0, and at 0 m_column rises
        // once for the whole value.
        m_state = State::Skip;
        return;
    case State::Skip:
        ++m_skipDepth;
        return;
    case State::Buffer:
        if (array)
            m_buffer->startArray();
        else
            m_buffer->startObject();
        return;
    case State::Done:
        packetFail(QStringLiteral("valor depois do fim do pacote"));
    }
}

void PacketDecoder::startObject()
{
    beginNested(false);
}

void PacketDecoder::startArray()
{
    beginNested(true);
}

void PacketDecoder::key(std::string_view key)
{
    switch (m_state) {
    case State::Top: {
        bool *seen = nullptr;
        if (key == "fields") {
            m_key = TopKey::Fields;
            seen = &m_seenFields;
        } else if (key == "rows") {
            m_key = TopKey::Rows;
            seen = &m_seenRows;
        } else {
            packetFail(QStringLiteral("chave desconhecida '%1'")
                           .arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
        }
        if (*seen)
            packetFail(QStringLiteral("chave '%1' repetida")
                           .arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
        *seen = true;
        return;
    }
    case State::Field:
        m_field->key(key);
        return;
    case State::Buffer:
        m_buffer->key(key);
        return;
    // Keys inside a skipped value are dropped, as its contents do not matter.
    default:
        return;
    }
}

void PacketDecoder::endObject()
{
    switch (m_state) {
    case State::Top:
        packetDone();
        return;
    case State::Field: {
        PacketField field = m_field->finish();
        // Compared without case, as fieldIndex matches names: "Nome" and "NOME" could not be told
        // apart later.
        for (const PacketField &earlier : m_fields) {
            if (earlier.name.compare(field.name, Qt::CaseInsensitive) == 0)
                packetFail(QStringLiteral("campo '%1' repetido").arg(field.name));
        }
        m_fields.push_back(std::move(field));
        ++m_fieldIndex;
        m_state = State::Fields;
        return;
    }
    case State::Skip:
        if (--m_skipDepth == 0) {
            m_state = State::Row;
            ++m_column;
        }
        return;
    case State::Buffer:
        m_buffer->endObject();
        return;
    default:
        return;
    }
}

void PacketDecoder::endArray()
{
    switch (m_state) {
    case State::Fields:
        fieldsDone();
        m_state = State::Top;
        return;
    case State::Rows:
        m_state = State::Top;
        return;
    case State::Row:
        rowDone();
        return;
    case State::Skip:
        if (--m_skipDepth == 0) {
            m_state = State::Row;
            ++m_column;
        }
        return;
    case State::Buffer:
        m_buffer->endArray();
        // Inner lists, the rows themselves, close here too; the state returns to Top when the
        // outermost one does.
        if (m_buffer->complete())
            m_state = State::Top;
        return;
    default:
        return;
    }
}

// Moves the collected fields into the packet, creates an empty column for each, then binds one
// decoder to each pair.
void PacketDecoder::fieldsDone()
{
    m_fieldsDone = true;
    // Known in full only now: the packet's lists are made at their size at once.
    DataPacketData &data = PacketBuilder::data(m_packet);
    data.fields.reserve(m_fields.size());
    data.columns.reserve(std::size_t(m_fields.size()));
    for (PacketField &field : m_fields) {
        PacketColumn column;
        column.type = field.type;
        column.reserve(fewRows);
        if (column.isText())
            column.pool.reserveShared(fewRows);
        data.columns.push_back(std::move(column));
        data.fields.append(std::move(field));
    }
    m_fields.clear();
    m_columns.clear();
    m_columns.reserve(data.columns.size());
    // The decoders take addresses inside the packet's data, so nothing may be added to these lists
    // from here on. m_packet must not be copied before take either: a shared packet would detach
    // on the next write and leave the decoders on the old data.
    for (std::size_t col = 0; col < data.columns.size(); ++col)
        m_columns.emplace_back(data.fields.at(qsizetype(col)), data.columns[col]);
}

void PacketDecoder::rowDone()
{
    const int width = int(m_columns.size());
    // The cells are already in their columns by now, so a failure leaves columns of unequal length
    // and the decoder must be discarded. With no fields, an empty list is a valid row.
    if (m_column != width)
        packetFail(QStringLiteral("linha %1 tem %2 valores, o pacote tem %3 campos")
                       .arg(m_packet.rowCount() + 1)
                       .arg(m_column)
                       .arg(width));
    ++PacketBuilder::data(m_packet).rows;
    m_state = State::Rows;
}

void PacketDecoder::packetDone()
{
    // Must come before the replay: with no fields known, the kept rows would be buffered again
    // instead of decoded.
    if (!m_seenFields)
        packetFail(QStringLiteral("falta a chave 'fields'"));
    if (!m_seenRows)
        packetFail(QStringLiteral("falta a chave 'rows'"));
    if (m_buffer) {
        // The rows came first: now that the fields are known they go through as usual.
        const json rows = m_buffer->take();
        m_buffer.reset();
        // The replay starts at the rows' own list, with no key event before it, so the key is set
        // by hand. The state is still Top and m_fieldsDone is true, which sends the list to
        // State::Rows.
        m_key = TopKey::Rows;
        walkJsonEvents(rows, *this);
    }
    // After the replay, when no more cells can come, so that spare room such as the initial 4 rows
    // can be given back.
    for (PacketColumn &column : PacketBuilder::data(m_packet).columns)
        column.squeeze();
    // Last, because in Done the replayed list would be refused as a value after the end.
    m_state = State::Done;
}

DataPacket decodePacket(const json &value)
{
    PacketDecoder decoder;
    walkJsonEvents(value, decoder);
    return decoder.take();
}

DataPacket decodePacket(std::string_view text)
{
    PacketDecoder decoder;
    std::string error;
    // A false return means the text itself is not well-formed JSON; it is raised as PacketError
    // too, so callers handle one exception type.
    if (!parseJsonEvents(text, decoder, &error))
        packetFail(QStringLiteral("JSON malformado (%1)").arg(QString::fromStdString(error)));
    return decoder.take();
}

// Passes a view of the bytes without copying, with an explicit length, so a zero byte does not cut
// the text short.
DataPacket decodePacket(const QByteArray &text)
{
    return decodePacket(std::string_view(text.constData(), std::size_t(text.size())));
}
