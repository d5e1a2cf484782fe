#include "appserver/RequestFraming.h"

#include <QByteArray>
#include <QList>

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
    const auto range = header.equal_range(http::field::transfer_encoding);
    for (auto field = range.first; field != range.second; ++field) {
        const QByteArray value(field->value().data(), qsizetype(field->value().size()));
        for (const QByteArray &item : value.split(',')) {
            QByteArray coding = item;
            const qsizetype parameters = coding.indexOf(';');
            if (parameters >= 0)
                coding.truncate(parameters);
            codings << coding.trimmed().toLower();
        }
    }
    return codings;
}

} // namespace

FramingVerdict checkFraming(const http::request_header<> &header, std::uint64_t maxBodyBytes)
{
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
        if (codings.size() != 1)
            return refuse(400, QStringLiteral("http"),
                          QStringLiteral("Requisição inválida: Transfer-Encoding malformado."));
    }
    if (hasLength) {
        // The parser has already refused lengths that are not numbers or that disagree.
        const auto value = header[http::field::content_length];
        const QByteArray text(value.data(), qsizetype(value.size()));
        bool ok = false;
        const qulonglong length = text.split(',').constFirst().trimmed().toULongLong(&ok);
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
