/*
 * Turns the rows of a data source into the texts a report shows, and marks where its groups begin
 * and which count each row belongs to. readReportTable checks the fields, then passes over the
 * rows once, storing two small numbers for each. Cell texts are not stored: they are read and
 * formatted when asked for, so the data source must stay alive and unchanged while the table is in
 * use. The functions at the end build headings and totals from those marks and texts.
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

// Named, not anonymous: ReportTable::Reader holds one, and a unity build would otherwise give
// the reader's type a member of a type local to one of its files.
namespace ReportTableColumns {

// Reads one field of the visible rows: straight from a client dataset, whose dates are OLE dates
// read as dates once they have changed, or through the data source's generic access.
struct ValueReader
{
    std::function<QVariant(int row)> read;
    bool oleDate = false;

    // False for a default-made reader, which is how readReportTable knows that the definition has
    // no count field.
    explicit operator bool() const { return bool(read); }
    QVariant valueOf(const QVariant &raw) const
    {
        // A missing date becomes an invalid QVariant instead of being converted as the number 0;
        // other kinds of value pass through untouched.
        if (!oleDate || !raw.isValid() || raw.isNull())
            return oleDate ? QVariant() : raw;
        return QVariant(fromOleDate(raw.toDouble()));
    }
    QVariant operator()(int row) const { return valueOf(read(row)); }
};

} // namespace ReportTableColumns

namespace {

using ReportTableColumns::ValueReader;

ValueReader readerFor(const ReportDefinition &definition, TDataSource &source, const QString &name)
{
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
        // The field is looked up once, here, and the lambda keeps bare pointers to the dataset and
        // the field.
        return {[dataSet, field](int row) { return dataSet->valueAt(row, field); },
                field->DataType() == FieldType::DateTime};
    }
    // A generic source is tested by reading the field from row 0, and whatever it throws is
    // reported as a definition error. With no rows there is nothing to test, and a wrong name goes
    // unnoticed.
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
    return {[&source, name](int row) {
        return source.fieldValue(row, name);
    }};
}

} // namespace

struct ReportTable::Reader
{
    struct Column
    {
        ValueReader read;
        ReportField field;
        // Down a column a value often repeats (a branch, a month, a date): it is written once.
        mutable QVariant lastRaw;
        mutable QString lastText;
        // Without this flag, an invalid value in the first row read would equal the default
        // lastRaw and get an empty text without being formatted.
        mutable bool set = false;
    };

    QString textOf(const Column &column, int row) const
    {
        // The raw value is compared, before any date conversion, so a repeated value costs neither
        // conversion nor formatting.
        const QVariant raw = column.read.read(row);
        if (!column.set || column.lastRaw != raw) {
            column.lastText = column.field.shown(
                formatReportValue(column.read.valueOf(raw), column.field.format, groupThousands));
            column.lastRaw = raw;
            column.set = true;
        }
        return column.lastText;
    }
    QStringList textsOf(const QList<Column> &columns, int row) const
    {
        QStringList texts;
        texts.reserve(columns.size());
        for (const Column &column : columns)
            texts << textOf(column, row);
        return texts;
    }

    // The fields of all groups in one flat list, outer groups first; firstCellOf finds where a
    // level starts in it.
    QList<Column> groupColumns;
    QList<Column> columns;
    // Must be set before the first text is read, since the texts kept in the columns are not made
    // again when it changes.
    bool groupThousands = true;
};

QString ReportTable::cell(int row, int column) const
{
    return m_reader->textOf(m_reader->columns.at(column), row);
}

QStringList ReportTable::cells(int row) const
{
    return m_reader->textsOf(m_reader->columns, row);
}

QString ReportTable::groupCell(int row, int index) const
{
    return m_reader->textOf(m_reader->groupColumns.at(index), row);
}

QStringList ReportTable::groupCells(int row) const
{
    return m_reader->textsOf(m_reader->groupColumns, row);
}

ReportTable readReportTable(const ReportDefinition &definition, TDataSource &source,
                            const QString &fallbackTitle, bool groupThousands)
{
    ReportTable table;
    // A closed source counts as having no rows, though the definition's group, column and count
    // fields still get their readers.
    const int rows = source.isOpen() ? source.rowCount() : 0;

    auto reader = std::make_shared<ReportTable::Reader>();
    reader->groupThousands = groupThousands;
    // Runs parallel to groupColumns: a group of two fields followed by one of a single field gives
    // 0, 0, 1.
    QList<int> groupLevels;
    for (int level = 0; level < definition.groups.size(); ++level) {
        for (const ReportField &field : definition.groups.at(level).fields) {
            reader->groupColumns.append({readerFor(definition, source, field.field), field});
            groupLevels << level;
        }
    }
    for (const ReportColumn &column : definition.columns)
        reader->columns.append({readerFor(definition, source, column.field), column});
    ValueReader countReader;
    if (!definition.countField.isEmpty())
        countReader = readerFor(definition, source, definition.countField);

    const int groups = int(definition.groups.size());
    // Both numbers kept for a row are stored in a quint8, so their range is limited before the
    // loop.
    if (groups > reportLevelLimit || definition.counts.size() > reportLevelLimit) {
        throw ReportDefinitionError(
            QStringLiteral("A definição de relatório '%1' tem mais de %2 grupos ou contagens.")
                .arg(definition.fileName)
                .arg(reportLevelLimit));
    }
    QStringList previous(reader->groupColumns.size());
    table.m_changedGroup.reserve(rows);
    table.m_count.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        // The value groups stands for no change. With two groups, a row stores 0 when the outer
        // one changes, 1 when only the inner one does and 2 when neither does; the first row opens
        // them all.
        int changed = row == 0 ? 0 : groups;
        for (int i = 0; i < reader->groupColumns.size(); ++i) {
            QString text = reader->textOf(reader->groupColumns.at(i), row);
            // The first difference wins, and as outer groups come first it is the outermost. Shown
            // texts are compared, so values that are formatted alike stay in one group.
            if (changed == groups && text != previous.at(i))
                changed = groupLevels.at(i);
            previous[i] = std::move(text);
        }
        table.m_changedGroup << quint8(changed);
        int count = -1;
        if (countReader) {
            // The row's value is trimmed and then matched exactly, case included; the first count
            // with that value takes the row.
            const QString key = countReader(row).toString().trimmed();
            for (int i = 0; i < definition.counts.size() && count < 0; ++i) {
                if (definition.counts.at(i).value == key)
                    count = i;
            }
        }
        // Shifted by one to fit an unsigned byte: 0 means no count, 1 the first.
        table.m_count << quint8(count + 1);
    }
    table.m_reader = std::move(reader);

    // The title comes from the first row's field, else from the caller's fallback, else from the
    // definition; a text of blanks only counts as empty in the first two.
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
    // With groups of 2 and 1 fields, level 1 starts at cell 2 and level 2 would start at 3.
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
        const QString placeholder = QLatin1Char('{') + group.fields.at(i).field + QLatin1Char('}');
        // Placeholders match in any case, and only for this group's own fields; others stay in the
        // text as written.
        text.replace(placeholder, table.groupCell(row, first + i), Qt::CaseInsensitive);
    }
    return text;
}

int firstChangedGroup(const ReportDefinition &definition, const ReportTable &table, int row)
{
    return std::min(table.firstChangedGroup(row), int(definition.groups.size()));
}

int firstEndingGroup(const ReportDefinition &definition, const ReportTable &table, int row)
{
    // The last row ends every group, so the outermost is given. Elsewhere a group ends where the
    // next row changes it: if row 4 changes level 1, row 3 ends level 1 and those inside it.
    if (row + 1 >= table.rowCount())
        return 0;
    return firstChangedGroup(definition, table, row + 1);
}

QString countsText(const ReportDefinition &definition, const ReportTable &table, int first,
                   int last)
{
    // A row counts as the first count of its value; a later count of the same value counts it too.
    QList<int> byFirst(definition.counts.size(), 0);
    for (int row = std::max(0, first); row <= last && row < table.rowCount(); ++row) {
        const int count = table.countOf(row);
        if (count >= 0 && count < byFirst.size())
            ++byFirst[count];
    }
    QStringList parts;
    for (int i = 0; i < definition.counts.size(); ++i) {
        int same = 0;
        // Stops at i at the latest. With values A, B, A over three rows of A and one of B, byFirst
        // holds 3, 1, 0 and the text shows 3, 1, 3.
        while (definition.counts.at(same).value != definition.counts.at(i).value)
            ++same;
        parts << QStringLiteral("%1: %2").arg(definition.counts.at(i).label).arg(byFirst.at(same));
    }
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
    // The group's fields are read from its first row, since their texts are the same throughout
    // the group.
    const int cell = firstCellOf(definition, level);
    for (int i = 0; i < group.fields.size(); ++i) {
        const QString placeholder = QLatin1Char('{') + group.fields.at(i).field + QLatin1Char('}');
        text.replace(placeholder, table.groupCell(first, cell + i), Qt::CaseInsensitive);
    }
    return text;
}

QString reportTotal(const ReportDefinition &definition, const ReportTable &table)
{
    if (definition.total.isEmpty())
        return QString();
    QString text = definition.total;
    // With no rows the last row is -1, the counting loop never runs and each count shows 0.
    text.replace(QStringLiteral("{counts}"), countsText(definition, table, 0, table.rowCount() - 1),
                 Qt::CaseInsensitive);
    return text;
}
