/*
 * Writes a report table as CSV text through one stream on the given device. A heading line and the
 * row lines go through the same writeLine with three lists in the same order, groups, columns and
 * parameters, which keeps values under their headings.
 */
#include "report/ReportCsvWriter.h"

#include <QIODevice>
#include <QTextStream>

namespace {

QString csvValue(const QString &value)
{
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"'))
        && !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    // Inner quotes are doubled before the outer pair is added, so 3" x 4 becomes "3"" x 4".
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void writeLine(QTextStream &out, const QStringList &first, const QStringList &second,
               const QStringList &third)
{
    // The flag carries over from list to list, so an empty list leaves no stray separator:
    // nothing, then a and b, then c gives a;b;c.
    bool separate = false;
    for (const QStringList *part : {&first, &second, &third}) {
        for (const QString &value : *part) {
            if (separate)
                out << ';';
            out << csvValue(value);
            separate = true;
        }
    }
    out << "\n";
}

} // namespace

void writeReportCsv(QIODevice &device, const ReportDefinition &definition, const ReportTable &table,
                    const QHash<QString, QString> &parameters)
{
    QTextStream out(&device);
    out.setEncoding(QStringConverter::Utf8);
    // Spreadsheets read a CSV file without it in the system's code page.
    out.setGenerateByteOrderMark(true);
    QStringList groupHeadings;
    for (const ReportGroup &group : definition.groups) {
        for (const ReportField &field : group.fields)
            groupHeadings << field.heading;
    }
    QStringList columnHeadings;
    for (const ReportColumn &column : definition.columns)
        columnHeadings << column.heading;
    // What the rows were chosen by goes on every line, so that lines copied elsewhere keep it.
    QStringList parameterHeadings;
    QStringList parameterValues;
    for (const ReportParameter &parameter : definition.parameters) {
        if (!parameter.csv)
            continue;
        parameterHeadings << parameter.heading;
        // A parameter without a value yields an empty text, so its column stays and the values
        // keep their places under the headings.
        parameterValues << parameters.value(parameter.name);
    }
    writeLine(out, groupHeadings, columnHeadings, parameterHeadings);
    for (int row = 0; row < table.rowCount(); ++row)
        writeLine(out, table.groupCells(row), table.cells(row), parameterValues);
    out.flush();
}
