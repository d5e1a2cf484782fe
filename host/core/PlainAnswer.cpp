/*
 * Decodes an answer object in one forward pass over its bytes, without building a JSON tree. A
 * reader moves a single cursor through the text: the outer object must hold "ok" (true), "result"
 * and "args", once each and in any order. Values are read recursively into Variants, and a packet
 * is streamed as events into a PacketDecoder. The first thing that does not fit ends the read with
 * false; the cursor is not wound back, so a reader serves for one attempt.
 */
#include "core/PlainAnswer.h"
#include "core/DataPacketDecoder_p.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// As deep as variantFromJson takes nested arrays.
constexpr int maxDepth = 32;
// Deeper JSON inside a packet, which no packet has, is left to the general parser's own stack.
constexpr int maxPacketDepth = 64;

// The bytes a string carries as they are: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> plainBytes = [] {
    // Entries start as false, so control characters and bytes from 0x80 up stop a run of plain
    // bytes and get looked at one by one. 0x7F counts as plain, since JSON bars only the controls
    // below 0x20.
    std::array<bool, 256> plain {};
    for (int c = 0x20; c < 0x80; ++c)
        plain[std::size_t(c)] = c != '"' && c != '\\';
    return plain;
}();

bool isPlain(char c)
{
    // Where char is signed, a byte such as 0xC3 is negative; without the cast it would index
    // before the table.
    return plainBytes[static_cast<unsigned char>(c)];
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Takes a code point up to 0x10FFFF that is no surrogate, which escape() sees to. U+00E9 gives
// 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
void appendUtf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xC0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(char(0xE0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}

// Whatever the general parser would refuse, or read in any other way, makes a read fail: the
// general decoder then has the last word on that text.
class PlainAnswerReader
{
public:
    // The text is viewed, not copied, so it must outlive the reader.
    explicit PlainAnswerReader(std::string_view text)
        : m_at(text.data())
        , m_end(text.data() + text.size())
    { }

    bool read(PlainAnswer &answer);

private:
    void skipSpace()
    {
        // Compact JSON has none: one test for what is past a space.
        while (m_at < m_end && static_cast<unsigned char>(*m_at) <= ' '
               && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }
    // Skips white space first, and leaves a character that does not match unread. Callers rely on
    // this to try ',' and then the closing bracket at the same place.
    bool take(char c)
    {
        skipSpace();
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }
    // Unlike take(), this skips no white space, so callers do that first where it is allowed. It
    // matches a prefix: "nullx" passes here, and the x is refused by whatever is read next.
    bool word(std::string_view text)
    {
        if (std::size_t(m_end - m_at) < text.size()
            || std::memcmp(m_at, text.data(), text.size()) != 0)
            return false;
        m_at += text.size();
        return true;
    }
    bool key(std::string_view &name);
    bool string(QString &text);
    bool stringView(std::string_view &text);
    bool escape();
    bool hex4(char32_t &code);
    bool utf8Sequence();
    bool digits();
    bool numberToken(std::string_view &token, bool &integral);
    bool integer(qint32 &value);
    bool floating(double &value);
    bool variant(Variant &value, int depth);
    bool packet(Variant &value);
    template<class Handler>
    bool events(Handler &handler, int depth);
    template<class Handler>
    bool numberEvent(Handler &handler);
    bool list(QList<Variant> &values, int depth);

    // The unread text is the range from m_at up to m_end; m_end itself must not be read, hence the
    // test before each dereference.
    const char *m_at;
    const char *m_end;
    // Holds the current string when it has escapes. It is shared by successive strings, so a view
    // into it must be used up before the next one is read.
    std::string m_unescaped;
};

bool PlainAnswerReader::read(PlainAnswer &answer)
{
    if (!take('{'))
        return false;
    bool ok = false;
    bool result = false;
    bool args = false;
    for (;;) {
        std::string_view name;
        if (!key(name) || !take(':'))
            return false;
        if (name == "ok") {
            skipSpace();
            // An "ok" with any value but true, or a second "ok", fails the read.
            if (ok || !word("true"))
                return false;
            ok = true;
        } else if (name == "result") {
            // The repeat is caught before the value is parsed, because a tree would keep the last
            // of two equal keys while this reader would have to overwrite the first.
            if (result || !variant(answer.result, 0))
                return false;
            result = true;
        } else if (name == "args") {
            if (args || !list(answer.args, 0))
                return false;
            args = true;
        } else {
            return false;
        }
        // After a comma the loop demands another key, so a trailing comma fails, as does an empty
        // object on the first round.
        if (take(','))
            continue;
        if (!take('}'))
            return false;
        break;
    }
    skipSpace();
    // Text left after the closing brace fails the read, and so does a missing key.
    return m_at == m_end && ok && result && args;
}

// Only keys written plainly: the ones an answer has are.
bool PlainAnswerReader::key(std::string_view &name)
{
    if (!take('"'))
        return false;
    const char *start = m_at;
    // A backslash, a control character or a non-ASCII byte ends the run without a closing quote,
    // so such a key is refused. The name is therefore a view of the input itself and survives
    // later string reads.
    while (m_at < m_end && isPlain(*m_at))
        ++m_at;
    if (m_at == m_end || *m_at != '"')
        return false;
    name = std::string_view(start, std::size_t(m_at - start));
    ++m_at;
    return true;
}

// After the opening quote.
bool PlainAnswerReader::string(QString &text)
{
    std::string_view utf8;
    if (!stringView(utf8))
        return false;
    text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return true;
}

// After the opening quote; the text lasts until the next string is read.
bool PlainAnswerReader::stringView(std::string_view &text)
{
    // start marks the first byte not yet copied to m_unescaped. For a\nb the a is copied at the
    // backslash, escape() adds the line feed, and the b is copied at the closing quote.
    const char *start = m_at;
    bool escaped = false;
    m_unescaped.clear();
    for (;;) {
        while (m_at < m_end && isPlain(*m_at))
            ++m_at;
        if (m_at == m_end)
            return false;
        const unsigned char c = static_cast<unsigned char>(*m_at);
        if (c == '"') {
            if (escaped) {
                m_unescaped.append(start, m_at);
                text = m_unescaped;
            } else {
                // Without escapes the view points straight into the input and nothing is copied.
                text = std::string_view(start, std::size_t(m_at - start));
            }
            ++m_at;
            return true;
        }
        if (c == '\\') {
            m_unescaped.append(start, m_at);
            escaped = true;
            ++m_at;
            if (!escape())
                return false;
            start = m_at;
        } else if (c < 0x80 || !utf8Sequence()) {
            // Raw control characters and malformed UTF-8 end up here. A good sequence has moved
            // the cursor past itself and simply stays part of the current run.
            return false;
        }
    }
}

// After the backslash.
bool PlainAnswerReader::escape()
{
    if (m_at == m_end)
        return false;
    const char c = *m_at++;
    switch (c) {
    case '"':
    case '\\':
    case '/':
        m_unescaped.push_back(c);
        return true;
    case 'b':
        m_unescaped.push_back('\b');
        return true;
    case 'f':
        m_unescaped.push_back('\f');
        return true;
    case 'n':
        m_unescaped.push_back('\n');
        return true;
    case 'r':
        m_unescaped.push_back('\r');
        return true;
    case 't':
        m_unescaped.push_back('\t');
        return true;
    case 'u':
        break;
    default:
        return false;
    }
    char32_t code = 0;
    if (!hex4(code))
        return false;
    // A low surrogate with no high one before it is refused.
    if (code >= 0xDC00 && code <= 0xDFFF)
        return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
        char32_t low = 0;
        if (!word("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
            return false;
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(m_unescaped, code);
    return true;
}

bool PlainAnswerReader::hex4(char32_t &code)
{
    // The cursor moves only after four good digits; 00e9 builds up as 0, 0, 14, 233.
    if (m_end - m_at < 4)
        return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(m_at[i]);
        if (digit < 0)
            return false;
        code = code * 16 + char32_t(digit);
    }
    m_at += 4;
    return true;
}

// One well-formed UTF-8 sequence of two to four bytes.
bool PlainAnswerReader::utf8Sequence()
{
    const auto byte = [this](int i) {
        return static_cast<unsigned char>(m_at[i]);
    };
    const unsigned char lead = byte(0);
    int length = 0;
    // Bounds of the second byte, narrowed below for four lead bytes: E0 and F0 would otherwise
    // allow overlong forms, ED surrogates, and F4 code points past 0x10FFFF. Leads C0 and C1 can
    // start nothing but overlong forms and are left out.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return false;
    }
    // The length is tested first, so that byte(1) is not read past the end of a cut-off sequence.
    if (m_end - m_at < length || byte(1) < low || byte(1) > high)
        return false;
    for (int i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return false;
    }
    m_at += length;
    return true;
}

bool PlainAnswerReader::digits()
{
    if (m_at == m_end || !isDigit(*m_at))
        return false;
    while (m_at < m_end && isDigit(*m_at))
        ++m_at;
    return true;
}

// Integral: with neither fraction nor exponent.
bool PlainAnswerReader::numberToken(std::string_view &token, bool &integral)
{
    skipSpace();
    const char *start = m_at;
    if (m_at < m_end && *m_at == '-')
        ++m_at;
    // A leading zero stands alone: of 012 just the 0 is taken, and the caller then fails on the 1
    // where it expects a comma or a bracket.
    if (m_at < m_end && *m_at == '0')
        ++m_at;
    else if (!digits())
        return false;
    integral = true;
    if (m_at < m_end && *m_at == '.') {
        integral = false;
        ++m_at;
        if (!digits())
            return false;
    }
    if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
        integral = false;
        ++m_at;
        if (m_at < m_end && (*m_at == '+' || *m_at == '-'))
            ++m_at;
        if (!digits())
            return false;
    }
    token = std::string_view(start, std::size_t(m_at - start));
    return true;
}

bool PlainAnswerReader::integer(qint32 &value)
{
    // Parsed as 64 bits and then narrowed, so 3000000000 is refused rather than wrapped. 5.0 is
    // refused as well, for its fraction.
    std::string_view token;
    bool integral = false;
    if (!numberToken(token, integral) || !integral)
        return false;
    qint64 number = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), number);
    if (error != std::errc() || end != token.data() + token.size()
        || number < std::numeric_limits<qint32>::min()
        || number > std::numeric_limits<qint32>::max())
        return false;
    value = qint32(number);
    return true;
}

bool PlainAnswerReader::floating(double &value)
{
    std::string_view token;
    bool integral = false;
    if (!numberToken(token, integral))
        return false;
    // Both this and the general parser round correctly, so they agree to the bit.
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // A number beyond the range of double, such as 1e999, fails instead of becoming an infinity.
    if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(value))
        return false;
    // "-0" is the integer 0 there, with no sign.
    if (integral && value == 0)
        value = 0;
    return true;
}

// Null, booleans and strings stand bare; the other kinds are wrapped in an object with one key
// naming the kind, so a bare number or array is refused. On failure value may already have been
// changed.
bool PlainAnswerReader::variant(Variant &value, int depth)
{
    skipSpace();
    if (m_at == m_end)
        return false;
    switch (*m_at) {
    case 'n':
        value = Variant();
        return word("null");
    case 't':
        value = Variant::fromBool(true);
        return word("true");
    case 'f':
        value = Variant::fromBool(false);
        return word("false");
    case '"': {
        ++m_at;
        QString text;
        if (!string(text))
            return false;
        value = Variant(std::move(text));
        return true;
    }
    case '{':
        ++m_at;
        break;
    default:
        return false;
    }
    std::string_view kind;
    if (!key(kind) || !take(':'))
        return false;
    if (kind == "int") {
        qint32 number = 0;
        if (!integer(number))
            return false;
        value = Variant::fromInt(number);
    } else if (kind == "float" || kind == "date") {
        double number = 0;
        if (!floating(number))
            return false;
        value = kind == "float" ? Variant::fromFloat(number) : Variant::fromOleDate(number);
    } else if (kind == "array") {
        QList<Variant> items;
        // depth counts the arrays around this one, so arrays at depths 0 to 31 are read and one at
        // 32 is refused. This bounds the recursion between variant() and list().
        if (depth >= maxDepth || !list(items, depth + 1))
            return false;
        value = Variant::fromArray(std::move(items));
    } else if (kind == "packet") {
        if (!packet(value))
            return false;
    } else {
        return false;
    }
    // Requiring the brace here refuses an object with a second key.
    return take('}');
}

// A refused packet is told by the general decoder.
bool PlainAnswerReader::packet(Variant &value)
{
    // The events consume exactly the packet's own JSON value, leaving the wrapper's closing brace
    // to variant().
    PacketDecoder decoder;
    try {
        if (!events(decoder, 0) || !decoder.done())
            return false;
        value = Variant::fromPacket(decoder.take());
    } catch (const PacketError &) {
        return false;
    }
    return true;
}

// One JSON value, as the general parser hands it to a handler (see JsonEvents_p.h).
template<class Handler>
bool PlainAnswerReader::events(Handler &handler, int depth)
{
    skipSpace();
    if (m_at == m_end || depth > maxPacketDepth)
        return false;
    switch (*m_at) {
    case 'n':
        if (!word("null"))
            return false;
        handler.null();
        return true;
    case 't':
    case 'f': {
        // Noted before word() moves the cursor off the letter.
        const bool value = *m_at == 't';
        if (!word(value ? "true" : "false"))
            return false;
        handler.boolean(value);
        return true;
    }
    case '"': {
        ++m_at;
        std::string_view text;
        if (!stringView(text))
            return false;
        handler.string(text);
        return true;
    }
    case '[':
        ++m_at;
        handler.startArray();
        // The empty array is tested apart, because the loop demands a value: in [1,] the bracket
        // after the comma reaches numberEvent() and fails.
        if (!take(']')) {
            do {
                if (!events(handler, depth + 1))
                    return false;
            } while (take(','));
            if (!take(']'))
                return false;
        }
        handler.endArray();
        return true;
    case '{':
        ++m_at;
        handler.startObject();
        if (!take('}')) {
            do {
                std::string_view name;
                // Keys may hold escapes here, so they go through stringView(). The handler gets
                // the name before the member's value is read, which may reuse the buffer behind
                // it.
                if (!take('"') || !stringView(name))
                    return false;
                handler.key(name);
                if (!take(':') || !events(handler, depth + 1))
                    return false;
            } while (take(','));
            if (!take('}'))
                return false;
        }
        handler.endObject();
        return true;
    default:
        // Anything but a minus sign or a digit is refused there.
        return numberEvent(handler);
    }
}

// Typed as the general parser types it: a negative integer, a non-negative one, or a float,
// which an integer too long for 64 bits becomes there.
template<class Handler>
bool PlainAnswerReader::numberEvent(Handler &handler)
{
    std::string_view token;
    bool integral = false;
    if (!numberToken(token, integral))
        return false;
    const char *first = token.data();
    const char *last = first + token.size();
    if (integral && *first == '-') {
        qint64 value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        if (error == std::errc() && end == last) {
            handler.integer(value);
            return true;
        }
    } else if (integral) {
        // 18446744073709551615 still fits; one more overflows and falls through to the double
        // below, as does a negative integer under the 64-bit minimum.
        quint64 value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        if (error == std::errc() && end == last) {
            handler.unsignedInteger(value);
            return true;
        }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || !std::isfinite(value))
        return false;
    handler.number(value);
    return true;
}

bool PlainAnswerReader::list(QList<Variant> &values, int depth)
{
    if (!take('['))
        return false;
    if (take(']'))
        return true;
    // A call's lists are short: room for a few saves growing one item at a time.
    values.reserve(4);
    for (;;) {
        // The item is built in place at the end of the list. A nested array fills a list of its
        // own, so the reference stays valid during the recursion.
        if (!variant(values.emplaceBack(), depth))
            return false;
        if (take(','))
            continue;
        return take(']');
    }
}

} // namespace

bool decodePlainAnswer(std::string_view text, PlainAnswer &answer)
{
    // Reset first, so nothing from an earlier use remains. After a false return the answer may be
    // partly filled and must not be used.
    answer = PlainAnswer();
    PlainAnswerReader reader(text);
    return reader.read(answer);
}
