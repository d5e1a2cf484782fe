#pragma once

#include <QString>

#include <boost/beast/http/fields.hpp>
#include <boost/beast/http/message.hpp>

#include <cstdint>
#include <string_view>

// Whether a request's head lets its body be read safely, and names its host as HTTP/1.1 requires. A
// message whose length two parties could read differently (both Content-Length and
// Transfer-Encoding, a coding the server does not know) is refused before any of its body is read,
// and the connection is closed after the answer.
struct FramingVerdict
{
    int status = 0; // 0: the body may be read
    QString code;
    QString message;

    bool acceptable() const { return status == 0; }
};

FramingVerdict checkFraming(const boost::beast::http::request_header<> &header,
                            std::uint64_t maxBodyBytes);

// The path of a request target, without its query: origin form ("/ping") or absolute form
// ("http://host:8400/ping"), which a proxy may send and a server must accept.
std::string_view requestPath(std::string_view target);
