/*
 * Collects the status, the Transfer-Encoding mark and the body while Beast parses an answer, with
 * plain and chunked body data ending in the same string.
 */
#include "net/HttpAnswerParser.h"

#include <boost/beast/http/error.hpp>
#include <boost/beast/http/field.hpp>

namespace http = boost::beast::http;

void HttpAnswerParser::on_response_impl(int code, string_view, int, error_code &)
{
    m_status = unsigned(code);
}

void HttpAnswerParser::on_field_impl(http::field name, string_view, string_view, error_code &)
{
    if (name == http::field::transfer_encoding)
        m_transferEncoding = true;
}

// Without a declared length, as in a chunked answer, nothing is reserved and the body grows as it
// arrives.
void HttpAnswerParser::on_body_init_impl(const boost::optional<std::uint64_t> &length,
                                         error_code &ec)
{
    if (!length)
        return;
    if (*length > m_body.max_size()) {
        ec = http::error::buffer_overflow;
        return;
    }
    m_body.reserve(std::size_t(*length));
}

std::size_t HttpAnswerParser::on_body_impl(string_view body, error_code &ec)
{
    // Subtracting from max_size() keeps the check itself from overflowing, which adding the two
    // sizes could do.
    if (body.size() > m_body.max_size() - m_body.size()) {
        ec = http::error::buffer_overflow;
        return 0;
    }
    m_body.append(body.data(), body.size());
    return body.size();
}

std::size_t HttpAnswerParser::on_chunk_body_impl(std::uint64_t, string_view body, error_code &ec)
{
    return on_body_impl(body, ec);
}
