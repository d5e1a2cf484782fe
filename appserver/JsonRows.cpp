#include "appserver/JsonRows.h"

#include <QLocale>

#include <cmath>

void JsonRows::beginRow()
{
    m_text += m_rows == 0 ? QStringLiteral("[[") : QStringLiteral("],[");
    ++m_rows;
    m_rowStarted = false;
}

void JsonRows::separate()
{
    if (m_rowStarted)
        m_text += QLatin1Char(',');
    m_rowStarted = true;
}

void JsonRows::add(const QString &text)
{
    separate();
    m_text += QLatin1Char('"');
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code == u'"' || code == u'\\') {
            m_text += QLatin1Char('\\');
            m_text += c;
        } else if (code < 0x20) {
            m_text += QStringLiteral("\\u%1").arg(int(code), 4, 16, QLatin1Char('0'));
        } else {
            m_text += c;
        }
    }
    m_text += QLatin1Char('"');
}

void JsonRows::add(double number)
{
    // JSON has no NaN nor infinity.
    if (!std::isfinite(number)) {
        addNull();
        return;
    }
    separate();
    // The shortest text that reads back as the same double.
    m_text += QString::number(number, 'g', QLocale::FloatingPointShortest);
}

void JsonRows::add(const std::optional<double> &number)
{
    if (number)
        add(*number);
    else
        addNull();
}

void JsonRows::addNull()
{
    separate();
    m_text += QStringLiteral("null");
}

QString JsonRows::text() const
{
    return m_rows == 0 ? QStringLiteral("[]") : m_text + QStringLiteral("]]");
}
