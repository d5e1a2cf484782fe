#pragma once

#include "host_export.h"

#include <QList>
#include <QPair>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <stdexcept>

// A report definition file that does not say what it must. what() is UTF-8 and names the file.
class HOST_EXPORT ReportDefinitionError : public std::runtime_error
{
public:
    explicit ReportDefinitionError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// A field of the rows with its heading and how its value is written. format: for a date-time
// field the host's date format letters ("dd/mm/yyyy"); for a number "0", "0.00" or "#,##0.00"
// (decimals after the point, thousands grouped with a comma), in the locale's separators.
struct HOST_EXPORT ReportField
{
    QString field;
    QString heading;
    QString format;
    // Texts written in place of a value, keyed by the value as the format writes it (a mark
    // field's 1 and 0 as "S" and "N"); values not listed are written as they are.
    QList<QPair<QString, QString>> values;

    // The text to write for a value already in the field's format.
    QString shown(const QString &text) const;
};

// A column of the detail line. width is in characters: the text file writes at least that many,
// the pages share their width among the columns in proportion to it.
struct HOST_EXPORT ReportColumn : ReportField
{
    int width = 10;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// A grouping level: a new group starts where any of its fields (or an outer level's) changes
// from one row to the next. text is the heading, with {FIELD} standing for a field's value in
// the group's first row.
struct HOST_EXPORT ReportGroup
{
    QList<ReportField> fields;
    QString text;
    // The line that ends the group, with {FIELD} as in text and {counts} for the group's counts;
    // empty for none.
    QString total;
};

// A value the screen gives each output (what the rows were chosen by), named in the header and
// footer texts as {name}; csv puts it in a column of every line of the CSV file.
struct HOST_EXPORT ReportParameter
{
    QString name;
    QString heading;
    bool csv = false;
};

// A count of the rows by the value of one field, for the totals: each listed value with its
// label.
struct HOST_EXPORT ReportCount
{
    QString value;
    QString label;
};

// A line of the page header or footer: three texts in which {title}, {page}, {pages}, {date},
// {time}, {operator}, {code} and the definition's parameters stand for their values. A text
// wider than the page goes on in further lines.
struct HOST_EXPORT ReportBand
{
    QString left;
    QString center;
    QString right;
    bool bold = false;
    double fontScale = 1.0;
};

// The most group levels and counts a definition may have: a report keeps them a byte a row.
constexpr int reportLevelLimit = 255;

struct HOST_EXPORT ReportDefinition
{
    QString fileName;
    QString code;
    // The title: the value of titleField in the first row when it has one, else titleText.
    QString titleField;
    QString titleText;
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm = QMarginsF(10, 10, 10, 10);
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 8;
    QList<ReportGroup> groups;
    QList<ReportColumn> columns;
    QList<ReportBand> pageHeader;
    QList<ReportBand> pageFooter;
    QString legendTitle;
    QStringList legend;
    QList<ReportParameter> parameters;
    // What the group totals and the report total count.
    QString countField;
    QList<ReportCount> counts;
    // The line after the last row, with {counts}; empty for none.
    QString total;
    // Added to the group headings repeated at the top of a page that continues them.
    QString continued = QStringLiteral("(continuação)");

    // Every field the definition reads, each once, in the order it first names them.
    QStringList fieldNames() const;
    QPageLayout pageLayout() const;
};

// Reads a definition from its JSON text (format in reports/README.md). Everything the file holds
// is checked: a fault raises ReportDefinitionError naming fileName and where the fault is.
HOST_EXPORT ReportDefinition parseReportDefinition(const QByteArray &json, const QString &fileName);
