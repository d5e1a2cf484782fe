#pragma once

#include <QString>

#include <optional>
#include <string>

// Rows of values as one compact JSON array of arrays, written straight into its text by the
// variants' JSON writer: the one bound value of a set-based statement. QJsonArray costs several
// times more per value, which a release of thousands of menus pays twice.
class JsonRows
{
public:
    void beginRow();
    void add(const QString &text);
    void add(double number);
    void add(const std::optional<double> &number);
    void addNull();
    bool isEmpty() const { return m_rows == 0; }
    int rowCount() const { return m_rows; }
    QString text() const;

private:
    void separate();

    std::string m_text;
    int m_rows = 0;
    bool m_rowStarted = false;
};
