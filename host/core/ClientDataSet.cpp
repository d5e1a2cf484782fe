/*
 * Keeps a table of rows in memory and shows it through a filter and a sort order, with a current
 * record, editing of one row at a time and fields computed by a handler. load() takes a packet,
 * binds the fields to its columns, computes the calculated cells and builds the view. The view is
 * a list of record numbers, and the position counts in that list, not in the packet. Edit copies a
 * row into buffers that Post writes back; navigation and view rebuilds post an open edit first.
 * The state decides which of these places a field's read or write reaches.
 */
#include "core/ClientDataSet.h"
#include "core/DataPacketData_p.h"
#include "core/DataSetModel_p.h"
#include "core/FilterExpression_p.h"
#include "core/OleDate.h"
#include "core/TextConversion.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>

// Resets the model around a change of the visible rows, also when the change fails half-way.
class TClientDataSet::ModelReset
{
public:
    // The model may be null, since it is created only when model() is first called; the reset then
    // does nothing.
    explicit ModelReset(DataSetModel *model)
        : m_model(model)
    {
        if (m_model)
            m_model->beginReset();
    }
    ~ModelReset()
    {
        if (m_model)
            m_model->endReset();
    }
    // A copy would end the same reset a second time.
    ModelReset(const ModelReset &) = delete;
    ModelReset &operator=(const ModelReset &) = delete;

private:
    DataSetModel *m_model;
};

// The dataset as it was before a change: its state, and where each field was bound.
struct TClientDataSet::Snapshot
{
    // The fields' columns are kept apart from the state because they live in the TField objects,
    // which a copy of the state does not cover.
    DataSetState state;
    QList<int> declaredColumns;
    QList<int> autoColumns;
};

TClientDataSet::TClientDataSet(QObject *parent)
    : QObject(parent)
{ }

TClientDataSet::~TClientDataSet() = default;

// It always throws. indexFieldsFor and bindFilter count on that, as they have no return after
// calling it.
void TClientDataSet::fail(const QString &message) const
{
    if (objectName().isEmpty())
        throw DataSetError(message);
    throw DataSetError(QStringLiteral("%1: %2").arg(objectName(), message));
}

void TClientDataSet::checkActive() const
{
    if (m_d.state == State::Inactive)
        fail(QStringLiteral("o conjunto de dados está fechado."));
}

// The handler runs while load or Post is half done, so loading, closing, moving or editing from
// inside it would change the rows under them.
void TClientDataSet::checkNotCalculating() const
{
    if (m_d.state == State::CalcFields)
        fail(QStringLiteral("operação não permitida durante o cálculo dos campos."));
}

// ---- fields

TField *TClientDataSet::addField(const QString &name, FieldType type, int size)
{
    // Columns are bound to fields in load, so a field added to an open dataset would have no
    // column.
    if (Active())
        fail(QStringLiteral("campos só podem ser declarados com o conjunto de dados fechado."));
    if (name.isEmpty())
        fail(QStringLiteral("campo sem nome."));
    // Case is ignored here as it is in FindField; otherwise the second of "Custo" and "CUSTO"
    // could never be found.
    for (const auto &field : m_declared) {
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            fail(QStringLiteral("campo '%1' declarado duas vezes.").arg(name));
    }
    if (type == FieldType::Text && size < 1)
        fail(QStringLiteral("campo '%1': texto precisa de tamanho maior que zero.").arg(name));
    m_declared.push_back(std::make_unique<TField>(this, name, type, size));
    // The list is built anew from the declared fields, which drops fields that an earlier load
    // took from its packet.
    m_d.fields.clear();
    for (const auto &field : m_declared)
        m_d.fields.append(field.get());
    return m_declared.back().get();
}

TField *TClientDataSet::addCalculatedField(const QString &name, FieldType type, int size)
{
    TField *field = addField(name, type, size);
    field->setCalculated(true);
    return field;
}

// Calculated fields get their slots in order of declaration, and data fields get -1 until a load
// binds them: data, calculated, data, calculated becomes -1, 0, -1, 1, with calcCount 2.
void TClientDataSet::renumberCalcFields()
{
    m_d.calcCount = 0;
    for (const auto &field : m_declared)
        field->m_column = field->Calculated() ? m_d.calcCount++ : -1;
}

const QList<TField *> &TClientDataSet::currentFields() const
{
    return m_d.fields;
}

int TClientDataSet::fieldCount() const
{
    return int(m_d.fields.size());
}

TField *TClientDataSet::field(int index) const
{
    // An index out of range gives nullptr instead of failing.
    return m_d.fields.value(index, nullptr);
}

TField *TClientDataSet::FindField(const QString &name) const
{
    for (TField *field : m_d.fields) {
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field;
    }
    return nullptr;
}

// Also finds packet columns that no declared field took, so a filter or an index can use them
// though FindField does not show them. The dataset's own fields win when the names are equal.
TField *TClientDataSet::findDataField(const QString &name) const
{
    if (TField *field = FindField(name))
        return field;
    for (TField *field : m_d.hidden) {
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field;
    }
    return nullptr;
}

TField *TClientDataSet::FieldByName(const QString &name) const
{
    TField *field = FindField(name);
    if (!field)
        fail(QStringLiteral("campo '%1' não encontrado.").arg(name));
    return field;
}

QList<TField *> TClientDataSet::visibleFields() const
{
    QList<TField *> visible;
    for (TField *field : m_d.fields) {
        if (field->Visible())
            visible.append(field);
    }
    return visible;
}

// For a bound data field the packet's definition counts. load compares names and types but not
// sizes, so a text declared with 20 over a column of 40 is checked against 40 when written.
PacketField TClientDataSet::definitionOf(const TField *field) const
{
    if (!field->Calculated() && field->m_column >= 0)
        return m_d.packet.field(field->m_column);
    return PacketField {field->FieldName(), field->DataType(), field->Size()};
}

// ---- values

int TClientDataSet::currentRecord() const
{
    // Turns the position into a record number of the packet: with visible records 4, 0, 2 and
    // position 1 it gives 0. No current row gives -1.
    if (m_d.pos < 0 || m_d.pos >= m_d.visible.size())
        return -1;
    return m_d.visible.at(m_d.pos);
}

QVariant TClientDataSet::cellOf(int record, const TField *field) const
{
    if (record < 0 || field->m_column < 0)
        return QVariant();
    // Calculated cells lie in one flat list, row after row: with three calculated fields, slot 1
    // of record 2 is at 2 * 3 + 1 = 7.
    if (field->Calculated())
        return m_d.calcValues.at(qsizetype(record) * m_d.calcCount + field->m_column);
    return m_d.packet.value(record, field->m_column);
}

// Reads the stored cells, so changes in an open edit do not show here until Post. A closed dataset
// or a row out of range gives a null value, not an error.
QVariant TClientDataSet::valueAt(int visibleRow, const TField *field) const
{
    if (!Active() || visibleRow < 0 || visibleRow >= m_d.visible.size())
        return QVariant();
    return cellOf(m_d.visible.at(visibleRow), field);
}

QVariant TClientDataSet::currentValue(const TField *field) const
{
    checkActive();
    if (field->m_column < 0)
        fail(QStringLiteral("campo '%1' não existe nos dados carregados.").arg(field->FieldName()));
    switch (m_d.state) {
    // The handler sees the record being computed, not the current one; load computes every record
    // before a view of them exists.
    case State::CalcFields:
        return cellOf(m_d.calcRecord, field);
    // During an edit the buffers are read, so a value just written is read back at once.
    case State::Edit:
        return field->Calculated() ? m_d.editCalc.at(field->m_column)
                                   : m_d.editRow.at(field->m_column);
    default:
        return cellOf(currentRecord(), field);
    }
}

void TClientDataSet::writeValue(TField *field, const QVariant &value)
{
    checkActive();
    if (field->m_column < 0)
        fail(QStringLiteral("campo '%1' não existe nos dados carregados.").arg(field->FieldName()));
    if (m_d.state == State::Browse)
        fail(QStringLiteral("o campo '%1' só pode ser alterado em modo de edição (Edit).")
                 .arg(field->FieldName()));
    if (m_d.state == State::CalcFields && !field->Calculated())
        fail(QStringLiteral(
                 "o campo '%1' não é calculado e não pode ser alterado no cálculo dos campos.")
                 .arg(field->FieldName()));
    QVariant stored;
    try {
        // The value is normalized before anything is stored, so one that does not fit leaves the
        // buffers and cells as they were.
        stored = DataPacket::normalizedFor(definitionOf(field), value);
    } catch (const PacketError &error) {
        fail(QString::fromUtf8(error.what()));
    }
    // In the handler the value goes straight into the computed record's cell; in an edit it stays
    // in the buffers until Post.
    if (m_d.state == State::CalcFields)
        m_d.calcValues[qsizetype(m_d.calcRecord) * m_d.calcCount + field->m_column] =
            std::move(stored);
    else if (field->Calculated())
        m_d.editCalc[field->m_column] = std::move(stored);
    else
        m_d.editRow[field->m_column] = std::move(stored);
}

// ---- data

DataPacket TClientDataSet::Data() const
{
    return m_d.packet;
}

void TClientDataSet::setData(const DataPacket &packet)
{
    load(packet);
}

void TClientDataSet::setData(const Variant &data)
{
    switch (data.type()) {
    case Variant::Type::Packet:
        load(data.toPacket());
        return;
    case Variant::Type::Null: {
        checkNotCalculating();
        // Closing drops an open edit without posting it. With hasData cleared, a later Open starts
        // from the declared fields alone.
        Close();
        m_d.packet = DataPacket();
        m_d.hasData = false;
        return;
    }
    default:
        fail(QStringLiteral("Data espera um pacote de dados, veio %1.")
                 .arg(Variant::typeName(data.type())));
    }
}

TClientDataSet::Snapshot TClientDataSet::snapshot() const
{
    Snapshot s {m_d, {}, {}};
    for (const auto &field : m_declared)
        s.declaredColumns.append(field->m_column);
    for (const auto &field : m_autoFields)
        s.autoColumns.append(field->m_column);
    return s;
}

void TClientDataSet::restore(Snapshot &&old)
{
    m_d = std::move(old.state);
    for (std::size_t i = 0; i < m_declared.size(); ++i)
        m_declared[i]->m_column = old.declaredColumns.at(qsizetype(i));
    // Fields made by the failed load are bound to nothing.
    for (std::size_t i = 0; i < m_autoFields.size(); ++i)
        m_autoFields[i]->m_column =
            qsizetype(i) < old.autoColumns.size() ? old.autoColumns.at(qsizetype(i)) : -1;
}

// The packet is taken by value because Open passes m_d.packet itself, which is replaced further
// down.
void TClientDataSet::load(DataPacket packet)
{
    checkNotCalculating();

    // Binding by name first: nothing changes when a declared field is missing.
    QList<int> columns; // per declared field: its packet column, or its calculated slot
    QList<bool> bound(packet.fieldCount(), false); // packet columns a declared field takes
    if (!m_declared.empty()) {
        QStringList missing;
        QStringList mismatched;
        for (const auto &field : m_declared) {
            // A calculated field keeps its slot and is not looked for in the packet. A packet
            // column of the same name stays unbound and ends up among the hidden fields.
            if (field->Calculated()) {
                columns.append(field->m_column);
                continue;
            }
            const int column = packet.fieldIndex(field->FieldName());
            columns.append(column);
            if (column >= 0)
                bound[column] = true;
            // All missing and mismatched fields are gathered first, so that one message names them
            // together.
            if (column < 0)
                missing.append(field->FieldName());
            else if (packet.field(column).type != field->DataType())
                mismatched.append(QStringLiteral("%1 (declarado %2, no pacote %3)")
                                      .arg(field->FieldName(), fieldTypeName(field->DataType()),
                                           fieldTypeName(packet.field(column).type)));
        }
        if (!missing.isEmpty() || !mismatched.isEmpty()) {
            QStringList parts;
            if (!missing.isEmpty())
                parts.append(QStringLiteral("faltam no pacote os campos %1")
                                 .arg(missing.join(QStringLiteral(", "))));
            if (!mismatched.isEmpty())
                parts.append(QStringLiteral("tipo diferente nos campos %1")
                                 .arg(mismatched.join(QStringLiteral(", "))));
            fail(QStringLiteral("os dados não servem: %1.").arg(parts.join(QStringLiteral("; "))));
        }
    }

    // Declared outside the try block, so the model's reset ends only after a failed load has been
    // put back.
    ModelReset reset(m_model);
    Snapshot old = snapshot();
    try {
        // An edit still open is discarded here, not posted: its row belongs to the packet being
        // replaced.
        if (m_d.state == State::Edit)
            m_d.state = State::Browse;
        m_d.editRecord = -1;
        m_d.editRow.clear();
        m_d.editCalc.clear();
        m_d.packet = std::move(packet);
        m_d.hasData = true;
        // Packet fields become fields of the dataset when none is declared, hidden ones
        // otherwise. One of an earlier load with the same name and type is reused, so that
        // pointers to it stay good.
        for (const auto &field : m_autoFields)
            field->m_column = -1;
        for (std::size_t i = 0; i < m_declared.size(); ++i)
            m_declared[i]->m_column = columns.at(qsizetype(i));
        QList<TField *> taken;
        for (int column = 0; column < m_d.packet.fieldCount(); ++column) {
            if (bound.at(column))
                continue;
            const PacketField &def = m_d.packet.field(column);
            TField *found = nullptr;
            for (const auto &field : m_autoFields) {
                // A column of -1 marks a field not yet taken in this load, so two packet columns
                // with equal definitions cannot end up sharing one field.
                if (field->m_column < 0 && field->FieldName() == def.name
                    && field->DataType() == def.type && field->Size() == def.size) {
                    found = field.get();
                    break;
                }
            }
            if (!found) {
                // New fields go to the end of the list, which is why restore can match the older
                // ones by index.
                m_autoFields.push_back(
                    std::make_unique<TField>(this, def.name, def.type, def.size));
                found = m_autoFields.back().get();
            }
            found->m_column = column;
            taken.append(found);
        }
        if (m_declared.empty()) {
            m_d.fields = taken;
            m_d.hidden.clear();
        } else {
            m_d.hidden = taken;
        }

        // computeCalcFields returns to the state it found, so Browse has to be set before the
        // first record is computed.
        m_d.state = State::Browse;
        m_d.calcValues = QList<QVariant>(qsizetype(m_d.packet.rowCount()) * m_d.calcCount);
        // The calculated cells must be ready before the view is built, because the filter and the
        // index may read them.
        if (m_onCalcFields && m_d.calcCount > 0) {
            for (int record = 0; record < m_d.packet.rowCount(); ++record)
                computeCalcFields(record);
        }
        // This throws when the filter or the index names a field the new data lacks, and the whole
        // load is then undone.
        showView(viewFor(m_d.filtered ? m_d.filter : nullptr, m_d.indexFieldNames),
                 Reposition::First, -1);
    } catch (...) {
        restore(std::move(old));
        throw;
    }
    emit afterOpen();
    emit afterScroll();
}

void TClientDataSet::computeCalcFields(int record)
{
    if (!m_onCalcFields || m_d.calcCount == 0)
        return;
    const State previous = m_d.state;
    const qsizetype base = qsizetype(record) * m_d.calcCount;
    // The cells are cleared first, so a field the handler does not set ends up null and does not
    // keep an old value.
    for (int slot = 0; slot < m_d.calcCount; ++slot)
        m_d.calcValues[base + slot] = QVariant();
    m_d.state = State::CalcFields;
    m_d.calcRecord = record;
    try {
        m_onCalcFields(*this);
    } catch (...) {
        // Only the state and the record are put back here. Cells already written are left to the
        // callers: load restores its snapshot, Post its copy of the row.
        m_d.state = previous;
        m_d.calcRecord = -1;
        throw;
    }
    m_d.state = previous;
    m_d.calcRecord = -1;
}

void TClientDataSet::setOnCalcFields(std::function<void(TClientDataSet &)> handler)
{
    // Nothing is recomputed at this point; the new handler takes effect with the next load or
    // Post.
    m_onCalcFields = std::move(handler);
}

// ---- open and close

void TClientDataSet::Open()
{
    if (Active())
        return;
    // The kept packet is loaded again, posted edits included, so the calculated cells and the view
    // are built anew and the first row becomes current.
    if (m_d.hasData) {
        load(m_d.packet);
        return;
    }
    if (m_declared.empty())
        fail(QStringLiteral("não há dados para abrir: carregue um pacote (Data)."));
    // Declared fields alone give an empty dataset of those fields.
    DataPacket empty;
    for (const auto &field : m_declared) {
        // Calculated fields are left out: load does not look for them in the packet.
        if (!field->Calculated())
            empty.addField(field->FieldName(), field->DataType(), field->Size());
    }
    load(empty);
}

void TClientDataSet::Close()
{
    checkNotCalculating();
    if (!Active())
        return;
    ModelReset reset(m_model);
    // The packet, the filter and the index names are kept, so that Open can bring the rows back.
    // An open edit is lost.
    m_d.state = State::Inactive;
    m_d.editRecord = -1;
    m_d.editRow.clear();
    m_d.editCalc.clear();
    m_d.visible.clear();
    m_d.pos = -1;
    m_d.eof = true;
    m_d.bof = true;
    m_d.boundFilter.reset();
    emit afterClose();
}

void TClientDataSet::setActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

// ---- navigation

void TClientDataSet::setPosition(int pos, bool bof, bool eof)
{
    m_d.pos = pos;
    m_d.bof = bof;
    m_d.eof = eof;
}

// An open edit is posted before the dataset moves. When Post throws, the caller's move does not
// take place and the edit stays open.
void TClientDataSet::checkBrowseMode()
{
    checkActive();
    checkNotCalculating();
    if (m_d.state == State::Edit)
        Post();
}

void TClientDataSet::First()
{
    checkBrowseMode();
    const bool empty = m_d.visible.isEmpty();
    setPosition(empty ? -1 : 0, true, empty);
    emit afterScroll();
}

void TClientDataSet::Next()
{
    checkBrowseMode();
    // eof turns true only on a Next that finds no further row, not on reaching the last one. With
    // three rows, the Next at position 2 stays there and sets eof, so a loop up to eof still
    // handles the last row.
    if (m_d.pos + 1 < m_d.visible.size())
        setPosition(m_d.pos + 1, false, false);
    else
        setPosition(m_d.pos, m_d.visible.isEmpty(), true);
    emit afterScroll();
}

void TClientDataSet::Prior()
{
    checkBrowseMode();
    // The mirror of Next: bof turns true when Prior is called on the first row, which stays
    // current.
    if (m_d.pos > 0)
        setPosition(m_d.pos - 1, false, false);
    else
        setPosition(m_d.pos, true, m_d.visible.isEmpty());
    emit afterScroll();
}

void TClientDataSet::Last()
{
    checkBrowseMode();
    const bool empty = m_d.visible.isEmpty();
    // With no visible rows the size minus one gives -1, the position that stands for no row.
    setPosition(int(m_d.visible.size()) - 1, empty, true);
    emit afterScroll();
}

int TClientDataSet::RecordCount() const
{
    // Counts the rows that pass the filter, not those in the packet.
    return Active() ? int(m_d.visible.size()) : 0;
}

int TClientDataSet::RecNo() const
{
    // Counts from 1, with 0 for a closed dataset or no current row.
    return Active() && m_d.pos >= 0 ? m_d.pos + 1 : 0;
}

void TClientDataSet::setRecNo(int recNo)
{
    checkBrowseMode();
    // The range is tested after checkBrowseMode, because posting an edit may hide a row and
    // shorten the list. An empty view refuses every number.
    if (recNo < 1 || recNo > m_d.visible.size())
        fail(QStringLiteral("registro %1 fora do intervalo 1..%2.")
                 .arg(recNo)
                 .arg(m_d.visible.size()));
    setPosition(recNo - 1, false, false);
    emit afterScroll();
}

void TClientDataSet::setCurrentRow(int modelRow)
{
    setRecNo(visibleRowToRecNo(modelRow));
}

bool TClientDataSet::Locate(const QString &fieldName, const QVariant &value)
{
    checkBrowseMode();
    const TField *field = FieldByName(fieldName);
    QVariant target = value;
    // When the text cannot be read as a date or a number it stays as it is, and normalizedFor
    // below decides whether the field accepts it.
    if (value.isValid() && value.typeId() == QMetaType::QString
        && field->DataType() != FieldType::Text) {
        // A text for a number or a date is read the way the field would read it.
        const QString text = value.toString();
        if (field->DataType() == FieldType::DateTime) {
            if (const std::optional<QDateTime> date = textToDateTime(text, formatSettings()))
                target = toOleDate(*date);
        } else if (const std::optional<double> number = textToFloat(text, formatSettings())) {
            target = *number;
        }
    }
    if (target.isValid()) {
        try {
            // With the field's own size a longer text could be refused; with no practical limit it
            // simply matches no row.
            const int size =
                field->DataType() == FieldType::Text ? std::numeric_limits<int>::max() : 0;
            target = DataPacket::normalizedFor(
                PacketField {field->FieldName(), field->DataType(), size}, target);
        } catch (const PacketError &) {
            fail(QStringLiteral("Locate: o valor '%1' não serve para o campo '%2' (%3).")
                     .arg(value.toString(), field->FieldName(), fieldTypeName(field->DataType())));
        }
    }
    for (int pos = 0; pos < m_d.visible.size(); ++pos) {
        const QVariant cell = cellOf(m_d.visible.at(pos), field);
        // A null value finds only null cells, and a null cell matches nothing else.
        if (cell.isValid() != target.isValid())
            continue;
        // Texts must match exactly, case included; other types are compared as numbers.
        const bool equal = !cell.isValid()
            || (field->DataType() == FieldType::Text ? cell.toString() == target.toString()
                                                     : cell.toDouble() == target.toDouble());
        if (equal) {
            setPosition(pos, false, false);
            emit afterScroll();
            return true;
        }
    }
    // The position stays where it was when nothing matches, though an open edit has been posted by
    // then.
    return false;
}

// ---- editing

void TClientDataSet::Edit()
{
    checkActive();
    checkNotCalculating();
    if (m_d.state == State::Edit)
        return;
    const int record = currentRecord();
    if (record < 0)
        fail(QStringLiteral("não há registro para editar."));
    // The whole row is copied, hidden columns included, so Post can compare and write column by
    // column by index.
    m_d.editRecord = record;
    m_d.editRow.clear();
    m_d.editRow.reserve(m_d.packet.fieldCount());
    for (int column = 0; column < m_d.packet.fieldCount(); ++column)
        m_d.editRow.append(m_d.packet.value(record, column));
    m_d.editCalc = m_d.calcValues.mid(qsizetype(record) * m_d.calcCount, m_d.calcCount);
    m_d.state = State::Edit;
}

void TClientDataSet::Cancel()
{
    checkNotCalculating();
    if (m_d.state != State::Edit)
        return;
    // The packet was never touched during the edit, so dropping the buffers is all it takes.
    m_d.state = State::Browse;
    m_d.editRecord = -1;
    m_d.editRow.clear();
    m_d.editCalc.clear();
}

// Tells whether the order or the filter now in force depends on the field; Post uses it to see if
// a change can move or hide the row.
bool TClientDataSet::viewReads(const TField *field) const
{
    return m_d.indexKeys.contains(field)
        || (m_d.boundFilter
            && std::find(m_d.boundFilter->fields().begin(), m_d.boundFilter->fields().end(), field)
                != m_d.boundFilter->fields().end());
}

void TClientDataSet::Post()
{
    checkActive();
    checkNotCalculating();
    if (m_d.state != State::Edit)
        return;
    const int record = m_d.editRecord;
    const qsizetype calcBase = qsizetype(record) * m_d.calcCount;

    // Does the edit move the row or hide it? Only when it touches what the filter or the
    // index reads; calculated fields are recomputed, so a view over one always counts.
    bool moves = false;
    for (const TField *field : std::as_const(m_d.fields)) {
        if (!viewReads(field))
            continue;
        if (field->Calculated()
            || m_d.editRow.at(field->m_column) != m_d.packet.value(record, field->m_column))
            moves = true;
    }

    // The old cells are kept so that a failing handler can be answered by putting the row back.
    QList<QVariant> oldRow;
    oldRow.reserve(m_d.editRow.size());
    for (int column = 0; column < m_d.editRow.size(); ++column)
        oldRow.append(m_d.packet.value(record, column));
    const QList<QVariant> oldCalc = m_d.calcValues.mid(calcBase, m_d.calcCount);

    // The model is reset only when rows may move; otherwise a single rowChanged is enough.
    std::optional<ModelReset> reset;
    if (moves)
        reset.emplace(m_model);
    try {
        for (int column = 0; column < m_d.editRow.size(); ++column) {
            if (m_d.editRow.at(column) != oldRow.at(column))
                m_d.packet.setValue(record, column, m_d.editRow.at(column));
        }
        // With a handler set, computeCalcFields clears these cells and computes them again;
        // without one, the values written during the edit stay.
        for (int slot = 0; slot < m_d.calcCount; ++slot)
            m_d.calcValues[calcBase + slot] = m_d.editCalc.at(slot);
        // The handler reads the packet and not the edit buffers, so the new row must be stored
        // before it runs.
        m_d.state = State::Browse;
        computeCalcFields(record);
    } catch (...) {
        // The handler failed: the row is put back and the edit stays open.
        for (int column = 0; column < oldRow.size(); ++column)
            m_d.packet.setValue(record, column, oldRow.at(column));
        for (int slot = 0; slot < m_d.calcCount; ++slot)
            m_d.calcValues[calcBase + slot] = oldCalc.at(slot);
        m_d.state = State::Edit;
        throw;
    }
    // The buffers are dropped only after the handler has succeeded, since the catch block reopens
    // the edit on them.
    m_d.editRecord = -1;
    m_d.editRow.clear();
    m_d.editCalc.clear();

    if (moves) {
        // The bound filter and the keys are used again as they are: an edit changes values, not
        // the binding of fields to columns.
        m_d.visible = visibleRecords(m_d.boundFilter.get(), m_d.indexKeys);
        // The posted row stays current if it is still visible. If it was hidden, the position
        // stays and falls on the row that moved up; when position 4 of five rows is hidden, min(4,
        // 3) gives the new last row.
        const qsizetype at = m_d.visible.indexOf(record);
        if (at >= 0)
            setPosition(int(at), false, false);
        else if (m_d.visible.isEmpty())
            setPosition(-1, true, true);
        else
            setPosition(std::min(m_d.pos, int(m_d.visible.size()) - 1), false, false);
    } else if (m_model) {
        m_model->rowChanged(m_d.pos);
    }
    emit afterPost();
}

// ---- filter

std::shared_ptr<BoundFilter>
TClientDataSet::bindFilter(const std::shared_ptr<const FilterExpression> &filter) const
{
    // The lookup includes hidden fields, so a filter may name packet columns that were never
    // declared.
    const auto lookup = [this](const QString &name) -> const TField * {
        return findDataField(name);
    };
    try {
        return std::make_shared<BoundFilter>(filter, lookup, formatSettings());
    } catch (const DataSetError &error) {
        // The error is raised again through fail, which puts the dataset's name before the
        // message.
        fail(QString::fromUtf8(error.what()));
    }
}

void TClientDataSet::setFilter(const QString &filter)
{
    checkNotCalculating();
    std::shared_ptr<const FilterExpression> parsed;
    // A blank text leaves the parsed filter null, which lets every row through.
    if (!filter.trimmed().isEmpty()) {
        try {
            parsed = FilterExpression::parse(filter);
        } catch (const DataSetError &error) {
            fail(QString::fromUtf8(error.what()));
        }
    }
    // Without an active, filtered dataset the text is only parsed and kept; its field names are
    // checked once the filter is applied.
    const bool rebuild = Active() && m_d.filtered;
    if (rebuild)
        rebuildView(parsed, m_d.indexFieldNames, Reposition::First);
    m_d.filterText = filter;
    m_d.filter = std::move(parsed);
    if (rebuild)
        emit afterScroll();
}

void TClientDataSet::setFiltered(bool filtered)
{
    checkNotCalculating();
    if (filtered == m_d.filtered)
        return;
    // Rebuilt before the flag changes, so a filter that cannot be bound leaves the flag and the
    // rows as they were.
    if (Active())
        rebuildView(filtered ? m_d.filter : nullptr, m_d.indexFieldNames, Reposition::First);
    m_d.filtered = filtered;
    if (Active())
        emit afterScroll();
}

// Puts the complete view together without changing the dataset, so an unknown field in the filter
// or the index fails before the present rows are touched.
TClientDataSet::View TClientDataSet::viewFor(const std::shared_ptr<const FilterExpression> &filter,
                                             const QString &indexFields) const
{
    View view;
    view.filter = filter ? bindFilter(filter) : nullptr;
    view.keys = resolveIndexFields(indexFields);
    view.visible = visibleRecords(view.filter.get(), view.keys);
    return view;
}

void TClientDataSet::showView(View &&view, Reposition reposition, int record)
{
    m_d.visible = std::move(view.visible);
    m_d.boundFilter = std::move(view.filter);
    m_d.indexKeys = std::move(view.keys);
    if (reposition == Reposition::First) {
        setPosition(m_d.visible.isEmpty() ? -1 : 0, true, m_d.visible.isEmpty());
        return;
    }
    // The current row stays current in the new order.
    const qsizetype at = m_d.visible.indexOf(record);
    // bof and eof survive only if they were set and the row is still at that end in the new order.
    if (at >= 0)
        setPosition(int(at), m_d.bof && at == 0, m_d.eof && at == m_d.visible.size() - 1);
}

void TClientDataSet::rebuildView(const std::shared_ptr<const FilterExpression> &filter,
                                 const QString &indexFields, Reposition reposition)
{
    checkBrowseMode();
    // Read after checkBrowseMode, because the Post in there may make another row current.
    const int record = currentRecord();
    // Built before the model's reset begins, so a failure does not make the attached views reload.
    View view = viewFor(filter, indexFields);
    ModelReset reset(m_model);
    showView(std::move(view), reposition, record);
}

// ---- indexes

void TClientDataSet::addIndex(const QString &name, const QString &fields)
{
    if (name.isEmpty())
        fail(QStringLiteral("índice sem nome."));
    if (fields.trimmed().isEmpty())
        fail(QStringLiteral("índice '%1' sem campos.").arg(name));
    for (const Index &index : std::as_const(m_d.indexes)) {
        if (index.name.compare(name, Qt::CaseInsensitive) == 0)
            fail(QStringLiteral("índice '%1' declarado duas vezes.").arg(name));
    }
    // The field names are kept as text; they are looked up only when the index is used on an open
    // dataset.
    m_d.indexes.append(Index {name, fields});
}

QString TClientDataSet::indexFieldsFor(const QString &indexName) const
{
    for (const Index &index : m_d.indexes) {
        if (index.name.compare(indexName, Qt::CaseInsensitive) == 0)
            return index.fields;
    }
    fail(QStringLiteral("índice '%1' não encontrado.").arg(indexName));
}

// The names are separated by semicolons, the first being the leading key. Blank parts are skipped,
// so "A; ;B" gives two keys and an empty text gives none, which means the packet's order.
QList<const TField *> TClientDataSet::resolveIndexFields(const QString &fields) const
{
    QList<const TField *> keys;
    const QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty())
            continue;
        const TField *field = findDataField(trimmed);
        if (!field)
            fail(QStringLiteral("índice: campo '%1' não encontrado.").arg(trimmed));
        keys.append(field);
    }
    return keys;
}

void TClientDataSet::setIndexName(const QString &name)
{
    checkNotCalculating();
    const QString fields = name.isEmpty() ? QString() : indexFieldsFor(name);
    setIndexFieldNames(fields);
    // Stored last, because setIndexFieldNames clears the index name.
    m_d.indexName = name;
}

QString TClientDataSet::IndexFieldNames() const
{
    return m_d.indexFieldNames;
}

void TClientDataSet::setIndexFieldNames(const QString &fields)
{
    checkNotCalculating();
    // Rebuilt first, so an unknown field leaves the old order and its names in place. The filter
    // is unchanged, so the current row stays visible and current.
    if (Active())
        rebuildView(m_d.filtered ? m_d.filter : nullptr, fields, Reposition::KeepRecord);
    m_d.indexFieldNames = fields;
    m_d.indexName.clear();
}

// ---- visible rows

namespace {

// Compares stored cells in place: sorting reads every key many times.
int compareCells(const QVariant &a, const QVariant &b, FieldType type)
{
    // Nulls first.
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    switch (type) {
    case FieldType::Text:
        // The cast reads the string without a copy; it is valid only because stored cells of a
        // text field hold a QString.
        return static_cast<const QString *>(a.constData())
            ->compare(*static_cast<const QString *>(b.constData()), Qt::CaseSensitive);
    case FieldType::Integer: {
        const int x = a.toInt();
        const int y = b.toInt();
        // Compared, not subtracted: the difference of two distant integers could overflow and turn
        // the order round.
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::Float:
    case FieldType::DateTime: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    }
    return 0;
}

} // namespace

QList<int> TClientDataSet::visibleRecords(const BoundFilter *filter,
                                          const QList<const TField *> &keys) const
{
    const int rows = m_d.packet.rowCount();
    QList<int> records;
    records.reserve(rows);
    if (filter) {
        int record = 0;
        // The function captures record by reference, so one object serves every row as the loop
        // below counts it up.
        const BoundFilter::ValueOf valueOf = [this, &record](const TField *field) {
            return cellOf(record, field);
        };
        for (record = 0; record < rows; ++record) {
            if (filter->matches(valueOf))
                records.append(record);
        }
    } else {
        for (int record = 0; record < rows; ++record)
            records.append(record);
    }
    if (keys.isEmpty())
        return records;

    // Exactly one of the two pointers is set, and less chooses the way to compare by it.
    struct Key
    {
        const PacketColumn *column; // a data field
        const TField *calculated; // or a calculated one
    };
    // The keys point straight into the packet's columns, which holds for this call because nothing
    // here changes the packet.
    const DataPacketData &data = PacketBuilder::constData(m_d.packet);
    std::vector<Key> sortKeys;
    sortKeys.reserve(std::size_t(keys.size()));
    for (const TField *key : keys) {
        if (key->m_column < 0)
            continue; // not in the data: null in every row
        if (key->Calculated())
            sortKeys.push_back(Key {nullptr, key});
        else
            sortKeys.push_back(Key {&data.columns[std::size_t(key->m_column)], nullptr});
    }
    // The first key that differs decides. Rows equal in all keys are not less than each other, as
    // the sort requires, and stable_sort then keeps them in packet order.
    const auto less = [this, &sortKeys](int a, int b) {
        for (const Key &key : sortKeys) {
            int order = 0;
            if (key.column) {
                order = key.column->compare(a, b);
            } else {
                const qsizetype slot = key.calculated->m_column;
                order = compareCells(m_d.calcValues.at(qsizetype(a) * m_d.calcCount + slot),
                                     m_d.calcValues.at(qsizetype(b) * m_d.calcCount + slot),
                                     key.calculated->DataType());
            }
            if (order != 0)
                return order < 0;
        }
        return false;
    };
    // Answers mostly come in the index's order already: one pass tells, and then they stay.
    if (!std::is_sorted(records.begin(), records.end(), less))
        std::stable_sort(records.begin(), records.end(), less);
    return records;
}

QAbstractTableModel *TClientDataSet::model()
{
    // Created on first request; until then the ModelReset objects work with a null model.
    if (!m_model)
        m_model = new DataSetModel(this);
    return m_model;
}
