/*
 * Builds a JSON array of arrays as text: beginRow() closes the previous row and opens the next, so
 * it must come before a row's first value.
 */
#include "appserver/JsonRows.h"

#include "core/VariantJsonWriter.h"

#include <cmath>

void JsonRows::beginRow()
{
    m_text += m_rows == 0 ? "[[" : "],[";
    ++m_rows;
    m_rowStarted = false;
}

void JsonRows::separate()
{
    if (m_rowStarted)
        m_text += ',';
    m_rowStarted = true;
}

void JsonRows::add(const QString &text)
{
    separate();
    appendJsonString(m_text, text);
}

void JsonRows::add(double number)
{
    // JSON has no NaN nor infinity.
    if (!std::isfinite(number)) {
        addNull();
        return;
    }
    separate();
    appendJsonNumber(m_text, number);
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
    m_text += "null";
}

QString JsonRows::text() const
{
    // The closing brackets go on a copy, so more rows can follow. Rows 1, 2 and 3 alone give
    // [[1,2],[3]].
    return m_rows == 0 ? QStringLiteral("[]") : QString::fromUtf8(m_text + "]]");
}
