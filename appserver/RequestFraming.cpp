/*
 * Judges a request by its head alone and cuts the path out of its target. checkFraming tests the
 * host first, then what announces the body's length, then Expect, and returns the first refusal it
 * meets; a default verdict, with status 0, comes back only when no test refused. The order decides
 * which status a client sees when several things are wrong at once. Nothing here keeps state
 * between requests.
 */
#include "appserver/RequestFraming.h"

#include <QByteArray>
#include <QList>

#include <cctype>

namespace http = boost::beast::http;

namespace {

FramingVerdict refuse(int status, const QString &code, const QString &message)
{
    return {status, code, message};
}

// The codings of every Transfer-Encoding field, in order, lower case, without parameters.
QList<QByteArray> transferCodings(const http::request_header<> &header)
{
    QList<QByteArray> codings;
    // A sender may spread the list over several fields: "gzip" in one and "chunked" in the next
    // give the same two entries as a single "gzip, chunked".
    const auto range = header.equal_range(http::field::transfer_encoding);
    for (auto field = range.first; field != range.second; ++field) {
        const QByteArray value(field->value().data(), qsizetype(field->value().size()));
        for (const QByteArray &item : value.split(',')) {
            QByteArray coding = item;
            const qsizetype parameters = coding.indexOf(';');
            if (parameters >= 0)
                coding.truncate(parameters);
            // Empty items are kept: "chunked," yields "chunked" and an empty coding, which
            // checkFraming then refuses as unknown.
            codings << coding.trimmed().toLower();
        }
    }
    return codings;
}

// uri-host [ ":" port ]: a reg-name, an IPv4 address or a bracketed IPv6 address; no spaces,
// separators of lists or paths.
bool validHost(std::string_view value)
{
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        // Only single bytes are judged, not the grammar: "[::1]:8400" passes because brackets and
        // colons are allowed, while a byte from 0x7f up is refused, so an international name must
        // come in its ASCII form.
        if (u <= 0x20 || u >= 0x7f || c == ',' || c == '/' || c == '\\' || c == '@' || c == '?'
            || c == '#')
            return false;
    }
    return true;
}

// The prefix must be given in lower case, as only the text is folded.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

} // namespace

// The result is a view into the target's own memory, or into a literal "/", so it must not outlive
// the target's buffer.
std::string_view requestPath(std::string_view target)
{
    for (const std::string_view scheme :
         {std::string_view("http://"), std::string_view("https://")}) {
        if (startsWithNoCase(target, scheme)) {
            target.remove_prefix(scheme.size());
            const std::size_t path = target.find_first_of("/?");
            target = path == std::string_view::npos || target[path] == '?' ? std::string_view("/")
                                                                           : target.substr(path);
            break;
        }
    }
    return target.substr(0, target.find('?'));
}

FramingVerdict checkFraming(const http::request_header<> &header, std::uint64_t maxBodyBytes)
{
    // Two hosts could route one request two ways; an HTTP/1.1 request must name one.
    const std::size_t hosts = header.count(http::field::host);
    // Beast writes the version as major times ten plus minor, so 11 is HTTP/1.1; an HTTP/1.0
    // request may leave Host out.
    if (hosts > 1 || (hosts == 0 && header.version() >= 11))
        return refuse(400, QStringLiteral("http"),
                      QStringLiteral("Requisição inválida: informe um campo Host, e só um."));
    if (hosts == 1 && !validHost(header[http::field::host]))
        return refuse(400, QStringLiteral("http"),
                      QStringLiteral("Requisição inválida: campo Host malformado."));

    const bool hasLength = header.count(http::field::content_length) > 0;
    const bool hasCoding = header.count(http::field::transfer_encoding) > 0;
    if (hasLength && hasCoding)
        return refuse(400, QStringLiteral("http"),
                      QStringLiteral("Requisição inválida: Content-Length e Transfer-Encoding "
                                     "juntos."));
    if (hasCoding) {
        const QList<QByteArray> codings = transferCodings(header);
        for (const QByteArray &coding : codings) {
            if (coding != "chunked")
                return refuse(501, QStringLiteral("http"),
                              QStringLiteral("Codificação de transferência não suportada."));
        }
        // Every coding left is "chunked", so a count other than one means a repetition: "chunked,
        // chunked" is refused here with 400, while "gzip, chunked" has already been answered with
        // 501.
        if (codings.size() != 1)
            return refuse(400, QStringLiteral("http"),
                          QStringLiteral("Requisição inválida: Transfer-Encoding malformado."));
    }
    if (hasLength) {
        // The parser has already refused lengths that are not numbers or that disagree.
        const auto value = header[http::field::content_length];
        const QByteArray text(value.data(), qsizetype(value.size()));
        bool ok = false;
        // Repeated lengths such as "42, 42" are known to agree, so the first one stands for all.
        const qulonglong length = text.split(',').constFirst().trimmed().toULongLong(&ok);
        // A number too large for 64 bits clears ok and is answered as too large as well. A length
        // equal to the limit passes. A chunked body announces no length, so the limit is not
        // applied to it here.
        if (!ok || length > maxBodyBytes)
            return refuse(413, QStringLiteral("too_large"),
                          QStringLiteral("Requisição maior que o limite do servidor."));
    }
    const auto expect = header.find(http::field::expect);
    if (expect != header.end()) {
        const QByteArray value(expect->value().data(), qsizetype(expect->value().size()));
        if (value.trimmed().toLower() != "100-continue")
            return refuse(417, QStringLiteral("http"),
                          QStringLiteral("Expectativa não suportada."));
    }
    return {};
}
