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
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void writeLine(QTextStream &out, const QStringList &first, const QStringList &second)
{
    bool separate = false;
    for (const QStringList *part : {&first, &second}) {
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

void writeReportCsv(QIODevice &device, const ReportDefinition &definition, const ReportTable &table)
{
    QTextStream out(&device);
    out.setEncoding(QStringConverter::Utf8);
    QStringList groupHeadings;
    for (const ReportGroup &group : definition.groups) {
        for (const ReportField &field : group.fields)
            groupHeadings << field.heading;
    }
    QStringList columnHeadings;
    for (const ReportColumn &column : definition.columns)
        columnHeadings << column.heading;
    writeLine(out, groupHeadings, columnHeadings);
    for (int row = 0; row < table.rowCount(); ++row)
        writeLine(out, table.groupCells.at(row), table.cells.at(row));
    out.flush();
}
