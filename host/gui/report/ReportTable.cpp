/*
 * Turns a data source's rows into formatted texts and answers the questions an output asks while
 * walking them. readReportTable builds one reader per field, then fills the group cells, column
 * cells and count keys row by row, so the lists share one row index. The other functions work on
 * that table alone: they find where groups start and end by comparing neighbouring rows, and fill
 * headings and totals from the stored texts. Group cells lie in one flat list per row, in the
 * order of the definition's groups and fields, and every lookup relies on that order.
 */
#include "report/ReportTable.h"

#include "data/TClientDataSetSource.h"
#include "data/TDataSource.h"
#include "report/ReportValueFormat.h"

#include "core/ClientDataSet.h"
#include "core/OleDate.h"

#include <QDateTime>

#include <algorithm>
#include <functional>

namespace {

using ValueReader = std::function<QVariant(int row)>;

// Reads one field of the visible rows: straight from a client dataset (typed by its field, so
// that its dates read as dates), or through the data source's generic access.
ValueReader readerFor(const ReportDefinition &definition, TDataSource &source, const QString &name)
{
    // The readers keep plain pointers or a reference to the source's data, so they must not
    // outlive the source; readReportTable drops them when it returns.
    auto *clientSource = qobject_cast<TClientDataSetSource *>(&source);
    if (clientSource && clientSource->DataSet()) {
        TClientDataSet *dataSet = clientSource->DataSet();
        const TField *field = dataSet->FindField(name);
        if (!field) {
            throw ReportDefinitionError(
                QStringLiteral("A definição de relatório '%1' lê o campo '%2', que os dados não "
                               "têm.")
                    .arg(definition.fileName, name));
        }
        if (field->DataType() == FieldType::DateTime) {
            return [dataSet, field](int row) -> QVariant {
                const QVariant value = dataSet->valueAt(row, field);
                if (!value.isValid() || value.isNull())
                    return QVariant();
                return QVariant(fromOleDate(value.toDouble()));
            };
        }
        return [dataSet, field](int row) {
            return dataSet->valueAt(row, field);
        };
    }
    // The generic source is asked for no field list here, so the name is tried on the first row.
    // Whatever the read throws becomes an error that names the definition and the field.
    if (source.rowCount() > 0) {
        try {
            source.fieldValue(0, name);
        } catch (...) {
            throw ReportDefinitionError(
                QStringLiteral("A definição de relatório '%1' lê o campo '%2', que os dados não "
                               "têm.")
                    .arg(definition.fileName, name));
        }
    }
    return [&source, name](int row) {
        return source.fieldValue(row, name);
    };
}

} // namespace

ReportTable readReportTable(const ReportDefinition &definition, TDataSource &source,
                            const QString &fallbackTitle, bool groupThousands)
{
    ReportTable table;
    // A closed source counts as zero rows, so the loop below does not run and the table keeps only
    // its title.
    const int rows = source.isOpen() ? source.rowCount() : 0;

    QList<ValueReader> groupReaders;
    QList<ReportField> groupFields;
    for (const ReportGroup &group : definition.groups) {
        for (const ReportField &field : group.fields) {
            groupReaders << readerFor(definition, source, field.field);
            groupFields << field;
        }
    }
    QList<ValueReader> columnReaders;
    for (const ReportColumn &column : definition.columns)
        columnReaders << readerFor(definition, source, column.field);

    // Down a column a value often repeats (a branch, a month, a date): it is written once.
    struct Last
    {
        QVariant value;
        QString text;
        bool set = false;
    };
    // Formats a value only when it differs from the one before it in the same position.
    auto textOf = [groupThousands](Last &last, const QVariant &value, const ReportField &field) {
        // The set flag gets the first value formatted even when it equals the default, invalid
        // QVariant.
        if (!last.set || last.value != value) {
            last.text = field.shown(formatReportValue(value, field.format, groupThousands));
            last.value = value;
            last.set = true;
        }
        return last.text;
    };
    ValueReader countReader;
    if (!definition.countField.isEmpty())
        countReader = readerFor(definition, source, definition.countField);
    // One memory for each position, since the same value can have different formats in two
    // columns.
    QList<Last> lastGroup(groupReaders.size());
    QList<Last> lastColumn(columnReaders.size());

    table.groupCells.reserve(rows);
    table.cells.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        QStringList groupCells;
        groupCells.reserve(groupReaders.size());
        for (int i = 0; i < groupReaders.size(); ++i)
            groupCells << textOf(lastGroup[i], groupReaders.at(i)(row), groupFields.at(i));
        QStringList cells;
        cells.reserve(columnReaders.size());
        for (int i = 0; i < columnReaders.size(); ++i)
            cells << textOf(lastColumn[i], columnReaders.at(i)(row), definition.columns.at(i));
        table.groupCells << groupCells;
        table.cells << cells;
        // Without a count field the keys stay empty, and countsText then reports zero for each
        // count.
        if (countReader)
            table.countKeys << countReader(row).toString().trimmed();
    }

    // The title field is looked up only when there is a first row to read it from.
    if (!definition.titleField.isEmpty() && rows > 0)
        table.title = readerFor(definition, source, definition.titleField)(0).toString().trimmed();
    if (table.title.isEmpty())
        table.title = fallbackTitle.trimmed();
    if (table.title.isEmpty())
        table.title = definition.titleText;
    return table;
}

namespace {

// Index of a group's first field among a row's group cells.
int firstCellOf(const ReportDefinition &definition, int level)
{
    // Groups with 2, 1 and 3 fields start at cells 0, 2 and 3.
    int index = 0;
    for (int i = 0; i < level; ++i)
        index += int(definition.groups.at(i).fields.size());
    return index;
}

} // namespace

QString groupHeading(const ReportDefinition &definition, const ReportTable &table, int level,
                     int row)
{
    const ReportGroup &group = definition.groups.at(level);
    QString text = group.text;
    const int first = firstCellOf(definition, level);
    for (int i = 0; i < group.fields.size(); ++i) {
        // The match ignores case, so {branch} in the text also stands for a field named BRANCH.
        const QString placeholder = QLatin1Char('{') + group.fields.at(i).field + QLatin1Char('}');
        text.replace(placeholder, table.groupCells.at(row).at(first + i), Qt::CaseInsensitive);
    }
    return text;
}

int firstChangedGroup(const ReportDefinition &definition, const ReportTable &table, int row)
{
    // The first row opens every group. Without groups, 0 is also the number of groups and so means
    // that none changed.
    if (row == 0)
        return 0;
    // The written texts are compared, not the raw values: two dates of one month stay in one group
    // when the format shows only the month.
    const QStringList &current = table.groupCells.at(row);
    const QStringList &previous = table.groupCells.at(row - 1);
    // Runs on across the levels. With groups of 2 and 1 fields, a difference in cell 2 returns
    // level 1.
    int cell = 0;
    for (int level = 0; level < definition.groups.size(); ++level) {
        for (int i = 0; i < definition.groups.at(level).fields.size(); ++i, ++cell) {
            if (current.at(cell) != previous.at(cell))
                return level;
        }
    }
    return int(definition.groups.size());
}

int firstEndingGroup(const ReportDefinition &definition, const ReportTable &table, int row)
{
    if (row + 1 >= table.rowCount())
        return 0;
    // A group ends where the next row opens a new one. If the next row changes level 1 of three,
    // levels 1 and 2 end with this row and level 0 goes on.
    return firstChangedGroup(definition, table, row + 1);
}

QString countsText(const ReportDefinition &definition, const ReportTable &table, int first,
                   int last)
{
    QList<int> counts(definition.counts.size(), 0);
    // Both ends are limited to the keys there are, so an empty range or a table without keys
    // leaves the counts at zero.
    for (int row = std::max(0, first); row <= last && row < table.countKeys.size(); ++row) {
        for (int i = 0; i < definition.counts.size(); ++i) {
            // The comparison is exact, case included, and the keys were trimmed on reading. Keys
            // A, B, A with labels "Open" for A and "Closed" for B give "Open: 2; Closed: 1".
            if (table.countKeys.at(row) == definition.counts.at(i).value)
                ++counts[i];
        }
    }
    QStringList parts;
    for (int i = 0; i < definition.counts.size(); ++i)
        parts << QStringLiteral("%1: %2").arg(definition.counts.at(i).label).arg(counts.at(i));
    return parts.join(QStringLiteral("; "));
}

QString groupTotal(const ReportDefinition &definition, const ReportTable &table, int level,
                   int first, int last)
{
    const ReportGroup &group = definition.groups.at(level);
    if (group.total.isEmpty())
        return QString();
    // The counts first: a value of the rows is written as it is, braces and all.
    QString text = group.total;
    text.replace(QStringLiteral("{counts}"), countsText(definition, table, first, last),
                 Qt::CaseInsensitive);
    const int cell = firstCellOf(definition, level);
    for (int i = 0; i < group.fields.size(); ++i) {
        const QString placeholder = QLatin1Char('{') + group.fields.at(i).field + QLatin1Char('}');
        // The first row can speak for the whole group, as its rows share the same texts in these
        // cells.
        text.replace(placeholder, table.groupCells.at(first).at(cell + i), Qt::CaseInsensitive);
    }
    return text;
}

QString reportTotal(const ReportDefinition &definition, const ReportTable &table)
{
    if (definition.total.isEmpty())
        return QString();
    QString text = definition.total;
    // An empty table gives the range 0 to -1, so the counts are written as zeros.
    text.replace(QStringLiteral("{counts}"), countsText(definition, table, 0, table.rowCount() - 1),
                 Qt::CaseInsensitive);
    return text;
}
