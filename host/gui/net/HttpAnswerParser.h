#pragma once

#include <boost/beast/http/basic_parser.hpp>

#include <string>

// Beast's parser of an HTTP answer keeping only what an exchange looks at: the status, whether
// a Transfer-Encoding came, and the body. No container of fields is filled and freed per call.
class HttpAnswerParser : public boost::beast::http::basic_parser<false>
{
public:
    unsigned status() const { return m_status; }
    bool hasTransferEncoding() const { return m_transferEncoding; }
    std::string &body() { return m_body; }

private:
    using string_view = boost::beast::string_view;
    using error_code = boost::beast::error_code;

    void on_request_impl(boost::beast::http::verb, string_view, string_view, int,
                         error_code &) override
    { }
    void on_response_impl(int code, string_view, int, error_code &) override;
    void on_field_impl(boost::beast::http::field name, string_view, string_view,
                       error_code &) override;
    void on_header_impl(error_code &) override { }
    void on_body_init_impl(const boost::optional<std::uint64_t> &length, error_code &ec) override;
    std::size_t on_body_impl(string_view body, error_code &ec) override;
    void on_chunk_header_impl(std::uint64_t, string_view, error_code &) override { }
    std::size_t on_chunk_body_impl(std::uint64_t, string_view body, error_code &ec) override;
    void on_finish_impl(error_code &) override { }

    unsigned m_status = 0;
    bool m_transferEncoding = false;
    std::string m_body;
};
