/*
 * Parses an HTTP/1.x answer piece by piece as bytes arrive. feed collects them in m_input and
 * repeats step until it can get no further; parseHead reads the status and headers and picks the
 * state that matches how the body is delimited, and the body gathers in m_body. The caller reports
 * the end of the connection through finishAtEnd, which decides whether the answer was complete.
 * The first failure stays in m_error and makes every later feed return false.
 */
#include "net/HttpAnswerParser.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

std::string lowered(std::string text)
{
    // std::tolower is undefined for negative values, so each byte goes in as unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

bool HttpAnswerParser::fail(const QString &message)
{
    m_error = message;
    return false;
}

bool HttpAnswerParser::feed(const char *data, std::size_t size)
{
    if (!m_error.isEmpty())
        return false;
    // A body that runs to the end of the connection needs no parsing, so its bytes skip m_input.
    if (m_state == State::UntilEnd) {
        if (m_body.size() + size > maxBodyBytes)
            return fail(QStringLiteral("resposta maior que o limite"));
        m_body.append(data, size);
        return true;
    }
    m_input.append(data, size);
    while (m_state != State::Done) {
        const std::size_t before = m_input.size();
        const State state = m_state;
        if (!step())
            return false;
        // Both tests are needed: an interim head is consumed while the state stays Head, and
        // parsing must then go on with the next head.
        if (m_input.size() == before && m_state == state)
            break; // needs more bytes
    }
    return true;
}

// Only a body delimited by the end of the connection may finish here. In any other unfinished
// state the answer was cut short, and the result is false.
bool HttpAnswerParser::finishAtEnd()
{
    if (m_state == State::UntilEnd) {
        m_state = State::Done;
        m_keepAlive = false;
        return true;
    }
    return m_state == State::Done;
}

bool HttpAnswerParser::step()
{
    switch (m_state) {
    case State::Head: {
        const std::size_t end = m_input.find("\r\n\r\n");
        if (end == std::string::npos) {
            if (m_input.size() > maxHeadBytes)
                return fail(QStringLiteral("cabeçalho da resposta grande demais"));
            // Five bytes are enough to reject something that is not HTTP, without waiting for a
            // blank line that may never come.
            if (m_input.size() >= 5 && m_input.compare(0, 5, "HTTP/") != 0)
                return fail(QStringLiteral("a resposta não é HTTP"));
            return true;
        }
        const std::string head = m_input.substr(0, end);
        m_input.erase(0, end + 4);
        return parseHead(head);
    }
    case State::Body: {
        // Bytes beyond the announced length stay in m_input.
        const std::size_t take = std::min(m_remaining, m_input.size());
        m_body.append(m_input, 0, take);
        m_input.erase(0, take);
        m_remaining -= take;
        if (m_remaining == 0)
            m_state = State::Done;
        return true;
    }
    case State::ChunkSize: {
        const std::size_t end = m_input.find("\r\n");
        if (end == std::string::npos)
            return m_input.size() > 1024 ? fail(QStringLiteral("bloco malformado")) : true;
        std::string line = m_input.substr(0, end);
        m_input.erase(0, end + 2);
        // Anything after a semicolon is a chunk extension and is dropped: "1A;x=y" leaves "1A",
        // which is 26 bytes. The checks below reject an empty size, an overflowing one, and one
        // with trailing characters.
        line = trimmed(line.substr(0, line.find(';')));
        std::size_t size = 0;
        const auto parsed = std::from_chars(line.data(), line.data() + line.size(), size, 16);
        if (line.empty() || parsed.ec != std::errc() || parsed.ptr != line.data() + line.size())
            return fail(QStringLiteral("bloco malformado"));
        if (m_body.size() + size > maxBodyBytes)
            return fail(QStringLiteral("resposta maior que o limite"));
        m_remaining = size;
        // A chunk of size zero carries no data and marks the end of the body; only trailer lines
        // can follow.
        m_state = size == 0 ? State::Trailer : State::ChunkData;
        return true;
    }
    case State::ChunkData: {
        const std::size_t take = std::min(m_remaining, m_input.size());
        m_body.append(m_input, 0, take);
        m_input.erase(0, take);
        m_remaining -= take;
        if (m_remaining == 0)
            m_state = State::ChunkDataEnd;
        return true;
    }
    // The line break after a chunk's data is not counted in its size. It is checked only once both
    // bytes are there, since they may arrive in separate pieces.
    case State::ChunkDataEnd:
        if (m_input.size() < 2)
            return true;
        if (m_input.compare(0, 2, "\r\n") != 0)
            return fail(QStringLiteral("bloco malformado"));
        m_input.erase(0, 2);
        m_state = State::ChunkSize;
        return true;
    // Trailer lines are discarded one per step until an empty one ends the answer. After "0" and
    // its line break, an immediate second line break finishes it at once.
    case State::Trailer: {
        const std::size_t end = m_input.find("\r\n");
        if (end == std::string::npos)
            return m_input.size() > maxHeadBytes ? fail(QStringLiteral("trailer grande demais"))
                                                 : true;
        m_input.erase(0, end + 2);
        if (end == 0)
            m_state = State::Done;
        return true;
    }
    case State::UntilEnd:
        m_body += m_input;
        m_input.clear();
        return true;
    case State::Done:
        return true;
    }
    return true;
}

bool HttpAnswerParser::parseHead(const std::string &head)
{
    std::size_t lineEnd = head.find("\r\n");
    const std::string statusLine = head.substr(0, lineEnd);
    // "HTTP/1.1 200" is exactly 12 characters: minor version at index 7, space at 8, status at 9
    // to 11. The length test comes first because the fixed positions used here and below depend on
    // it.
    if (statusLine.size() < 12 || statusLine.compare(0, 7, "HTTP/1.") != 0 || statusLine[8] != ' ')
        return fail(QStringLiteral("a resposta não é HTTP/1.x"));
    int status = 0;
    // The end pointer must reach index 12, so all three characters have to be consumed: "20x"
    // fails there, and "099" fails as less than 100.
    const auto parsed = std::from_chars(statusLine.data() + 9, statusLine.data() + 12, status);
    if (parsed.ec != std::errc() || parsed.ptr != statusLine.data() + 12 || status < 100)
        return fail(QStringLiteral("estado HTTP inválido"));
    const bool http10 = statusLine[7] == '0';

    bool chunked = false;
    bool hasLength = false;
    std::size_t length = 0;
    std::string connection;
    // lineEnd is the break before the next header. The head arrives without its closing blank
    // line, so the last header has no break after it and ends the loop with npos.
    while (lineEnd != std::string::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line =
            head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            return fail(QStringLiteral("cabeçalho malformado"));
        const std::string name = lowered(trimmed(line.substr(0, colon)));
        const std::string value = trimmed(line.substr(colon + 1));
        if (name == "content-length") {
            std::size_t parsedLength = 0;
            const auto result =
                std::from_chars(value.data(), value.data() + value.size(), parsedLength);
            // A repeated Content-Length is tolerated only when it gives the same number. Signs,
            // overflow and trailing characters fail.
            if (value.empty() || result.ec != std::errc()
                || result.ptr != value.data() + value.size()
                || (hasLength && parsedLength != length))
                return fail(QStringLiteral("Content-Length inválido"));
            hasLength = true;
            length = parsedLength;
        } else if (name == "transfer-encoding") {
            if (lowered(value) != "chunked")
                return fail(QStringLiteral("codificação de transferência não suportada"));
            chunked = true;
        } else if (name == "connection") {
            connection = lowered(value);
        }
    }
    // Nothing is stored and the state stays Head, so a 100 is skipped and the next head is parsed
    // as the answer.
    if (status < 200) { // interim: the real answer follows
        return true;
    }
    m_status = status;
    // The default depends on the version: 1.0 closes unless told "keep-alive", later ones stay
    // open unless told "close".
    m_keepAlive = http10 ? connection == "keep-alive" : connection != "close";
    // Chunked is tested first, so a Content-Length sent along with it is not used.
    if (chunked) {
        m_state = State::ChunkSize;
    } else if (hasLength) {
        if (length > maxBodyBytes)
            return fail(QStringLiteral("resposta maior que o limite"));
        m_remaining = length;
        m_state = length == 0 ? State::Done : State::Body;
    } else if (status == 204 || status == 304) {
        m_state = State::Done;
    } else {
        // With neither chunks nor a length, only the end of the connection marks the end of the
        // body, so the connection cannot be reused.
        m_state = State::UntilEnd;
        m_keepAlive = false;
    }
    return true;
}
