/*
 * Parses a report definition from JSON and refuses what it does not know instead of skipping it.
 * parseReportDefinition goes through the root object section by section, and the read functions
 * share one Reader for type checks, defaults and ranges. The first fault throws
 * ReportDefinitionError, so a caller gets a complete definition or none. The order of the sections
 * matters: counts are read before groups and the total, and parameters before the page bands,
 * because the earlier ones decide which placeholders the later texts may use.
 */
#include "report/ReportDefinition.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>

// The message is stored as UTF-8, so what() has to be decoded as UTF-8 to keep its accented
// letters.
ReportDefinitionError::ReportDefinitionError(const QString &message)
    : std::runtime_error(message.toStdString())
{ }

QString ReportField::shown(const QString &text) const
{
    // The match is exact, case included, and the first entry wins; a text with no entry passes
    // through unchanged.
    for (const auto &value : values) {
        if (value.first == text)
            return value.second;
    }
    return text;
}

QStringList ReportDefinition::fieldNames() const
{
    QStringList names;
    // Names are compared without regard to case and the first spelling is kept: Total followed by
    // TOTAL gives Total alone. Empty names, from a definition without a title field or counts, are
    // left out.
    auto add = [&names](const QString &name) {
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    };
    add(titleField);
    for (const ReportGroup &group : groups) {
        for (const ReportField &field : group.fields)
            add(field.field);
    }
    for (const ReportColumn &column : columns)
        add(column.field);
    add(countField);
    return names;
}

QPageLayout ReportDefinition::pageLayout() const
{
    return QPageLayout(pageSize, orientation, marginsMm, QPageLayout::Millimeter);
}

namespace {

// Walks the JSON with the path of each value, so that every fault says where it is.
class Reader
{
public:
    Reader(const QString &fileName)
        : m_fileName(fileName)
    { }

    // Being noreturn, this lets the checks go on without an else, and lets functions that return a
    // value end in a call to it. The three texts are put in by a single arg call, so a percent
    // sign in a file name or path is not taken for a place marker.
    [[noreturn]] void fail(const QString &path, const QString &what) const
    {
        throw ReportDefinitionError(
            QStringLiteral("A definição de relatório '%1' é inválida: %2%3.")
                .arg(m_fileName, path.isEmpty() ? QString() : path + QStringLiteral(": "), what));
    }

    QJsonObject object(const QJsonValue &value, const QString &path,
                       const QStringList &allowed) const
    {
        // A missing key arrives here as an undefined value and fails in the same way as a wrong
        // type, so an optional section must be tested with contains before this call.
        if (!value.isObject())
            fail(path, QStringLiteral("deve ser um objeto"));
        const QJsonObject result = value.toObject();
        for (auto it = result.begin(); it != result.end(); ++it) {
            // A misspelt key such as widht is reported with its path; otherwise the default would
            // be used without a word.
            if (!allowed.contains(it.key()))
                fail(join(path, it.key()), QStringLiteral("chave desconhecida"));
        }
        return result;
    }

    QJsonArray array(const QJsonValue &value, const QString &path, bool nonEmpty) const
    {
        if (!value.isArray())
            fail(path, QStringLiteral("deve ser uma lista"));
        const QJsonArray result = value.toArray();
        // nonEmpty is set for lists that must hold something, such as columns; a missing list
        // already fails the test above.
        if (nonEmpty && result.isEmpty())
            fail(path, QStringLiteral("não pode ser vazia"));
        return result;
    }

    QString text(const QJsonObject &object, const QString &key, const QString &path, bool required,
                 const QString &fallback = QString()) const
    {
        const QJsonValue value = object.value(key);
        // Absent and null differ: an absent key takes the fallback, while a JSON null goes on and
        // is refused as not being a text. An empty text is accepted even where the key is
        // required.
        if (value.isUndefined()) {
            if (required)
                fail(join(path, key), QStringLiteral("é obrigatório"));
            return fallback;
        }
        if (!value.isString())
            fail(join(path, key), QStringLiteral("deve ser um texto"));
        return value.toString();
    }

    QString fieldName(const QJsonObject &object, const QString &key, const QString &path,
                      bool required) const
    {
        const QString name = text(object, key, path, required);
        static const QRegularExpression valid(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        // An optional name may be absent or empty. A required one must match the pattern, which
        // also rules out the empty text; a name starting with a digit, such as 1abc, is refused.
        if ((required || !name.isEmpty()) && !valid.match(name).hasMatch())
            fail(join(path, key), QStringLiteral("'%1' não é um nome de campo").arg(name));
        return name;
    }

    double number(const QJsonObject &object, const QString &key, const QString &path,
                  double fallback, double min, double max) const
    {
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            return fallback;
        if (!value.isDouble())
            fail(join(path, key), QStringLiteral("deve ser um número"));
        const double result = value.toDouble();
        // Both bounds are allowed values. The fallback returned above is not tested, so callers
        // must pass one that lies within the range.
        if (result < min || result > max) {
            fail(join(path, key),
                 QStringLiteral("deve estar entre %1 e %2")
                     .arg(QString::number(min), QString::number(max)));
        }
        return result;
    }

    bool boolean(const QJsonObject &object, const QString &key, const QString &path,
                 bool fallback) const
    {
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            return fallback;
        // There is no conversion: 1 or the text "true" is a fault.
        if (!value.isBool())
            fail(join(path, key), QStringLiteral("deve ser true ou false"));
        return value.toBool();
    }

    static QString join(const QString &path, const QString &key)
    {
        // Gives page.size for page and size, and just size at the root, where the path is empty.
        return path.isEmpty() ? key : path + QLatin1Char('.') + key;
    }
    static QString item(const QString &path, int index)
    {
        // Indexes count from 0, so columns[2] in a message is the third column.
        return QStringLiteral("%1[%2]").arg(path).arg(index);
    }

private:
    QString m_fileName;
};

QString checkedFormat(const Reader &reader, const QString &format, const QString &path)
{
    // An empty format stands for no format and needs no check.
    if (format.isEmpty())
        return format;
    // Numbers: digits, an optional grouping comma and decimals; anything with letters is a date.
    static const QRegularExpression number(QStringLiteral("^[#,]*0(\\.0+)?$"));
    static const QRegularExpression date(QStringLiteral("^[dmyhnsaz/:. \\-]+$"),
                                         QRegularExpression::CaseInsensitiveOption);
    // The number pattern takes 0, #,##0 and #,##0.00, but not 0.0#, since the decimals must be
    // zeros. A date format such as dd/mm/yyyy is checked for its characters alone, not for their
    // order or sense.
    if (!number.match(format).hasMatch() && !date.match(format).hasMatch())
        reader.fail(path, QStringLiteral("formato '%1' desconhecido").arg(format));
    return format;
}

ReportField readField(const Reader &reader, const QJsonValue &value, const QString &path,
                      const QStringList &extraKeys = {})
{
    // extraKeys lets a column bring its own keys through the same check; a plain group field that
    // has them is still refused.
    const QJsonObject object = reader.object(
        value, path, QStringList {"field", "heading", "format", "values"} + extraKeys);
    ReportField field;
    field.field = reader.fieldName(object, QStringLiteral("field"), path, true);
    // The heading falls back to the field's name, so a field without one is still labelled.
    field.heading = reader.text(object, QStringLiteral("heading"), path, false, field.field);
    field.format = checkedFormat(reader, reader.text(object, QStringLiteral("format"), path, false),
                                 Reader::join(path, QStringLiteral("format")));
    if (object.contains(QStringLiteral("values"))) {
        const QString valuesPath = Reader::join(path, QStringLiteral("values"));
        const QJsonValue values = object.value(QStringLiteral("values"));
        // Reader::object is not used here because the keys are the data values to replace, which
        // cannot be listed in advance; their texts alone are checked.
        if (!values.isObject())
            reader.fail(valuesPath, QStringLiteral("deve ser um objeto"));
        const QJsonObject map = values.toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (!it.value().isString())
                reader.fail(Reader::join(valuesPath, it.key()),
                            QStringLiteral("deve ser um texto"));
            field.values.append({it.key(), it.value().toString()});
        }
    }
    return field;
}

ReportColumn readColumn(const Reader &reader, const QJsonValue &value, const QString &path)
{
    ReportColumn column;
    // Assigns just the ReportField part of the column; the width and alignment are filled in
    // below.
    static_cast<ReportField &>(column) =
        readField(reader, value, path, {QStringLiteral("width"), QStringLiteral("align")});
    // readField has already made sure that the value is an object with known keys.
    const QJsonObject object = value.toObject();
    const double width = reader.number(object, QStringLiteral("width"), path, 10, 1, 200);
    column.width = int(width);
    // The conversion to int drops a fraction, so 12.5 becomes 12, differs from the original and is
    // refused, while 12.0 passes.
    if (column.width != width)
        reader.fail(Reader::join(path, QStringLiteral("width")),
                    QStringLiteral("deve ser um número inteiro"));
    const QString align =
        reader.text(object, QStringLiteral("align"), path, false, QStringLiteral("left"));
    if (align == QLatin1String("left"))
        column.alignment = Qt::AlignLeft;
    else if (align == QLatin1String("right"))
        column.alignment = Qt::AlignRight;
    else if (align == QLatin1String("center"))
        column.alignment = Qt::AlignHCenter;
    else
        reader.fail(Reader::join(path, QStringLiteral("align")),
                    QStringLiteral("deve ser left, right ou center"));
    return column;
}

// {name} placeholders of a text, which must name one of the allowed names (case-insensitive for
// fields).
void checkPlaceholders(const Reader &reader, const QString &text, const QString &path,
                       const QStringList &allowed)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{([^{}]*)\\}"));
    auto it = placeholder.globalMatch(text);
    while (it.hasNext()) {
        // For {a} of {b} the names a and b are tested in turn. Empty braces give an empty name,
        // which none of the lists contains, so they are refused; a single brace without its
        // partner is not matched and stays plain text.
        const QString name = it.next().captured(1);
        if (!allowed.contains(name, Qt::CaseInsensitive))
            reader.fail(path,
                        QStringLiteral("{%1} não é um valor que o texto possa usar").arg(name));
    }
}

QList<ReportBand> readBands(const Reader &reader, const QJsonObject &root, const QString &key,
                            const QStringList &parameters)
{
    QList<ReportBand> bands;
    // A missing list and an empty one both mean no bands.
    if (!root.contains(key))
        return bands;
    // These built-in names are also listed as reserved in readParameters. A name added here
    // belongs there too, or a parameter could take the same name and its placeholder would have
    // two meanings.
    const QStringList names =
        QStringList {"title", "page", "pages", "date", "time", "operator", "code"} + parameters;
    const QJsonArray list = reader.array(root.value(key), key, false);
    for (int i = 0; i < list.size(); ++i) {
        const QString path = Reader::item(key, i);
        const QJsonObject object =
            reader.object(list.at(i), path, {"left", "center", "right", "bold", "scale"});
        ReportBand band;
        band.left = reader.text(object, QStringLiteral("left"), path, false);
        band.center = reader.text(object, QStringLiteral("center"), path, false);
        band.right = reader.text(object, QStringLiteral("right"), path, false);
        band.bold = reader.boolean(object, QStringLiteral("bold"), path, false);
        // The scale defaults to 1 and may run from 0.5 to 4.
        band.fontScale = reader.number(object, QStringLiteral("scale"), path, 1.0, 0.5, 4.0);
        // The texts are read from the object again so that each fault carries the key of its part;
        // an absent part gives an empty text, which has no placeholders.
        for (const QString &part :
             {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")})
            checkPlaceholders(reader, object.value(part).toString(), Reader::join(path, part),
                              names);
        bands << band;
    }
    return bands;
}

QPageSize pageSizeOf(const Reader &reader, const QString &name, const QString &path)
{
    static const QList<QPair<QString, QPageSize::PageSizeId>> sizes = {
        {QStringLiteral("A3"), QPageSize::A3},       {QStringLiteral("A4"), QPageSize::A4},
        {QStringLiteral("A5"), QPageSize::A5},       {QStringLiteral("Letter"), QPageSize::Letter},
        {QStringLiteral("Legal"), QPageSize::Legal},
    };
    for (const auto &size : sizes) {
        // Case does not matter for the size, so a4 is accepted, unlike the orientation and align
        // words, which must be in lower case.
        if (size.first.compare(name, Qt::CaseInsensitive) == 0)
            return QPageSize(size.second);
    }
    // No return follows because fail does not come back.
    reader.fail(path,
                QStringLiteral("tamanho '%1' desconhecido (A3, A4, A5, Letter, Legal)").arg(name));
}

QList<ReportParameter> readParameters(const Reader &reader, const QJsonObject &root)
{
    QList<ReportParameter> parameters;
    const QString key = QStringLiteral("parameters");
    if (!root.contains(key))
        return parameters;
    // The names the bands fill in themselves, plus counts, which stands for the counts in totals.
    // A parameter may not take one in any letter case.
    static const QStringList reserved = {"title", "page",     "pages", "date",
                                         "time",  "operator", "code",  "counts"};
    const QJsonArray list = reader.array(root.value(key), key, false);
    for (int i = 0; i < list.size(); ++i) {
        const QString path = Reader::item(key, i);
        const QJsonObject object = reader.object(list.at(i), path, {"name", "heading", "csv"});
        ReportParameter parameter;
        parameter.name = reader.fieldName(object, QStringLiteral("name"), path, true);
        const QString namePath = Reader::join(path, QStringLiteral("name"));
        if (reserved.contains(parameter.name, Qt::CaseInsensitive))
            reader.fail(namePath,
                        QStringLiteral("'%1' é um valor do próprio relatório").arg(parameter.name));
        for (const ReportParameter &other : parameters) {
            // Names that differ just in case count as repeated because checkPlaceholders ignores
            // case too: with both Ano and ANO, {ano} could mean either.
            if (other.name.compare(parameter.name, Qt::CaseInsensitive) == 0)
                reader.fail(namePath, QStringLiteral("'%1' repetido").arg(parameter.name));
        }
        parameter.heading =
            reader.text(object, QStringLiteral("heading"), path, false, parameter.name);
        // A parameter stays out of the CSV file unless its definition asks for it.
        parameter.csv = reader.boolean(object, QStringLiteral("csv"), path, false);
        parameters << parameter;
    }
    return parameters;
}

void readCounts(const Reader &reader, const QJsonObject &root, ReportDefinition &definition)
{
    const QString path = QStringLiteral("counts");
    if (!root.contains(path))
        return;
    const QJsonObject counts = reader.object(root.value(path), path, {"field", "values"});
    // The field is required once the section exists, so a non-empty countField later tells that
    // the definition has counts.
    definition.countField = reader.fieldName(counts, QStringLiteral("field"), path, true);
    const QString valuesPath = Reader::join(path, QStringLiteral("values"));
    // The list must hold at least one value, since counts without values would have nothing to
    // count.
    const QJsonArray values =
        reader.array(counts.value(QStringLiteral("values")), valuesPath, true);
    // The same limit applies to the number of groups; a list of exactly that length is still
    // accepted.
    if (values.size() > reportLevelLimit)
        reader.fail(valuesPath, QStringLiteral("tem mais de %1 valores").arg(reportLevelLimit));
    for (int i = 0; i < values.size(); ++i) {
        const QString itemPath = Reader::item(valuesPath, i);
        const QJsonObject object = reader.object(values.at(i), itemPath, {"value", "label"});
        definition.counts << ReportCount {
            reader.text(object, QStringLiteral("value"), itemPath, true),
            reader.text(object, QStringLiteral("label"), itemPath, true)};
    }
}

} // namespace

// fileName is used in messages and kept in the result; the content comes from json, and no file is
// opened here.
ReportDefinition parseReportDefinition(const QByteArray &json, const QString &fileName)
{
    const Reader reader(fileName);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        // The offset as a line and column, which is what an editor shows.
        const QByteArray before = json.left(error.offset);
        // With a line break at offset 1 and the error at offset 4, one break lies before it, so
        // the line is 2 and the column is 4 - 2 + 1 = 3. On the first line lastIndexOf gives -1,
        // and the column is the offset plus 1.
        const int line = int(before.count('\n')) + 1;
        const int column = int(error.offset - (before.lastIndexOf('\n') + 1)) + 1;
        reader.fail(QString(),
                    QStringLiteral("JSON mal formado na linha %1, coluna %2 (%3)")
                        .arg(line)
                        .arg(column)
                        .arg(error.errorString()));
    }
    if (!document.isObject())
        reader.fail(QString(), QStringLiteral("o documento deve ser um objeto"));
    // A new section has to be added to this list as well as read below, or definitions using it
    // are refused.
    const QJsonObject root =
        reader.object(document.object(), QString(),
                      {"code", "title", "page", "font", "groups", "columns", "pageHeader",
                       "pageFooter", "legend", "parameters", "counts", "total", "continued"});

    ReportDefinition definition;
    definition.fileName = fileName;
    definition.code = reader.text(root, QStringLiteral("code"), QString(), true);

    // There is no contains test because the title is mandatory: without it the value is undefined
    // and the object check fails.
    const QJsonObject title = reader.object(root.value(QStringLiteral("title")),
                                            QStringLiteral("title"), {"field", "text"});
    // The field is optional but the text below is not, so there is a title text even when no field
    // is named.
    definition.titleField =
        reader.fieldName(title, QStringLiteral("field"), QStringLiteral("title"), false);
    definition.titleText =
        reader.text(title, QStringLiteral("text"), QStringLiteral("title"), true);

    // Without this section the size, orientation and margins keep the values ReportDefinition
    // starts with. With it, an omitted size means A4 and an omitted orientation means portrait.
    if (root.contains(QStringLiteral("page"))) {
        const QString path = QStringLiteral("page");
        const QJsonObject page =
            reader.object(root.value(path), path, {"size", "orientation", "margins"});
        definition.pageSize = pageSizeOf(
            reader, reader.text(page, QStringLiteral("size"), path, false, QStringLiteral("A4")),
            Reader::join(path, QStringLiteral("size")));
        const QString orientation = reader.text(page, QStringLiteral("orientation"), path, false,
                                                QStringLiteral("portrait"));
        if (orientation == QLatin1String("portrait"))
            definition.orientation = QPageLayout::Portrait;
        else if (orientation == QLatin1String("landscape"))
            definition.orientation = QPageLayout::Landscape;
        else
            reader.fail(Reader::join(path, QStringLiteral("orientation")),
                        QStringLiteral("deve ser portrait ou landscape"));
        if (page.contains(QStringLiteral("margins"))) {
            const QString marginsPath = Reader::join(path, QStringLiteral("margins"));
            const QJsonObject margins =
                reader.object(page.value(QStringLiteral("margins")), marginsPath,
                              {"left", "top", "right", "bottom"});
            // A side left out gets 10 mm, so a margins object with just left set to 20 gives 20,
            // 10, 10, 10. QMarginsF takes the sides in this order: left, top, right, bottom.
            definition.marginsMm =
                QMarginsF(reader.number(margins, QStringLiteral("left"), marginsPath, 10, 0, 50),
                          reader.number(margins, QStringLiteral("top"), marginsPath, 10, 0, 50),
                          reader.number(margins, QStringLiteral("right"), marginsPath, 10, 0, 50),
                          reader.number(margins, QStringLiteral("bottom"), marginsPath, 10, 0, 50));
        }
    }

    if (root.contains(QStringLiteral("font"))) {
        const QString path = QStringLiteral("font");
        const QJsonObject font = reader.object(root.value(path), path, {"family", "size"});
        // The family falls back to the one already in the definition, whereas an omitted size
        // becomes 8 here; sizes from 4 to 24 are accepted.
        definition.fontFamily =
            reader.text(font, QStringLiteral("family"), path, false, definition.fontFamily);
        definition.fontSize = reader.number(font, QStringLiteral("size"), path, 8, 4, 24);
    }

    readCounts(reader, root, definition);
    // {counts} is allowed in totals just when the definition has counts; otherwise the list is
    // empty and the placeholder is refused.
    const QStringList countsName =
        definition.countField.isEmpty() ? QStringList() : QStringList {QStringLiteral("counts")};

    if (root.contains(QStringLiteral("groups"))) {
        const QJsonArray groups =
            reader.array(root.value(QStringLiteral("groups")), QStringLiteral("groups"), false);
        // Checked before any group is read, so an overlong list is reported as a whole and not by
        // a fault within one of its items.
        if (groups.size() > reportLevelLimit)
            reader.fail(QStringLiteral("groups"),
                        QStringLiteral("tem mais de %1 níveis").arg(reportLevelLimit));
        for (int i = 0; i < groups.size(); ++i) {
            const QString path = Reader::item(QStringLiteral("groups"), i);
            const QJsonObject object =
                reader.object(groups.at(i), path, {"fields", "text", "total"});
            ReportGroup group;
            const QString fieldsPath = Reader::join(path, QStringLiteral("fields"));
            const QJsonArray fields =
                reader.array(object.value(QStringLiteral("fields")), fieldsPath, true);
            // Starts anew for each group, so a group's texts can use the fields of that group but
            // not those of an outer one.
            QStringList names;
            for (int f = 0; f < fields.size(); ++f) {
                group.fields << readField(reader, fields.at(f), Reader::item(fieldsPath, f));
                names << group.fields.last().field;
            }
            // The text is required, while the total below may be missing and is then empty.
            group.text = reader.text(object, QStringLiteral("text"), path, true);
            checkPlaceholders(reader, group.text, Reader::join(path, QStringLiteral("text")),
                              names);
            group.total = reader.text(object, QStringLiteral("total"), path, false);
            // A total may use the counts besides the group's own fields; the group's text above
            // may not.
            checkPlaceholders(reader, group.total, Reader::join(path, QStringLiteral("total")),
                              names + countsName);
            definition.groups << group;
        }
    }

    // A definition needs at least one column; a missing or empty list is a fault.
    const QJsonArray columns =
        reader.array(root.value(QStringLiteral("columns")), QStringLiteral("columns"), true);
    for (int i = 0; i < columns.size(); ++i)
        definition.columns << readColumn(reader, columns.at(i),
                                         Reader::item(QStringLiteral("columns"), i));

    definition.total = reader.text(root, QStringLiteral("total"), QString(), false);
    // The report's total belongs to no group, so no field names are offered: {counts} is its one
    // possible placeholder, and without counts it has none.
    checkPlaceholders(reader, definition.total, QStringLiteral("total"), countsName);
    // When the key is missing, the text ReportDefinition starts with is passed as the fallback and
    // so is kept.
    definition.continued =
        reader.text(root, QStringLiteral("continued"), QString(), false, definition.continued);

    definition.parameters = readParameters(reader, root);
    QStringList parameterNames;
    for (const ReportParameter &parameter : definition.parameters)
        parameterNames << parameter.name;
    definition.pageHeader = readBands(reader, root, QStringLiteral("pageHeader"), parameterNames);
    definition.pageFooter = readBands(reader, root, QStringLiteral("pageFooter"), parameterNames);

    if (root.contains(QStringLiteral("legend"))) {
        const QString path = QStringLiteral("legend");
        const QJsonObject legend = reader.object(root.value(path), path, {"title", "lines"});
        definition.legendTitle = reader.text(legend, QStringLiteral("title"), path, false);
        // A legend that is present must have at least one line, though its title may be left out.
        const QString linesPath = Reader::join(path, QStringLiteral("lines"));
        const QJsonArray lines =
            reader.array(legend.value(QStringLiteral("lines")), linesPath, true);
        for (int i = 0; i < lines.size(); ++i) {
            // List items have no key, so Reader::text cannot read them; the type is tested here
            // and the fault names the item, such as legend.lines[1].
            if (!lines.at(i).isString())
                reader.fail(Reader::item(linesPath, i), QStringLiteral("deve ser um texto"));
            definition.legend << lines.at(i).toString();
        }
    }
    return definition;
}
