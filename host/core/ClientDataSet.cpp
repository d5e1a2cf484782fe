#include "ClientDataSet.h"
#include "DataSetModel_p.h"
#include "FilterExpression_p.h"
#include "OleDate.h"
#include "TextConversion.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>

// Resets the model around a change of the visible rows, also when the change fails half-way.
class TClientDataSet::ModelReset
{
public:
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
    ModelReset(const ModelReset &) = delete;
    ModelReset &operator=(const ModelReset &) = delete;

private:
    DataSetModel *m_model;
};

// Everything a load changes, so that a failed load leaves the dataset as it was.
struct TClientDataSet::Snapshot
{
    DataPacket packet;
    bool hasData = false;
    QList<QVariant> calcValues;
    QList<int> visible;
    int pos = -1;
    bool eof = true;
    bool bof = true;
    State state = State::Inactive;
    int editRecord = -1;
    QList<QVariant> editRow;
    QList<QVariant> editCalc;
    QList<TField *> fields;
    QList<TField *> hidden;
    QList<int> declaredColumns;
    QList<int> autoColumns;
    std::shared_ptr<BoundFilter> boundFilter;
    QList<const TField *> indexKeys;
};

TClientDataSet::TClientDataSet(QObject *parent)
    : QObject(parent)
{ }

TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::fail(const QString &message) const
{
    if (objectName().isEmpty())
        throw DataSetError(message);
    throw DataSetError(QStringLiteral("%1: %2").arg(objectName(), message));
}

void TClientDataSet::checkActive() const
{
    if (m_state == State::Inactive)
        fail(QStringLiteral("o conjunto de dados está fechado."));
}

void TClientDataSet::checkNotCalculating() const
{
    if (m_state == State::CalcFields)
        fail(QStringLiteral("operação não permitida durante o cálculo dos campos."));
}

// ---- fields

TField *TClientDataSet::addField(const QString &name, FieldType type, int size)
{
    if (Active())
        fail(QStringLiteral("campos só podem ser declarados com o conjunto de dados fechado."));
    if (name.isEmpty())
        fail(QStringLiteral("campo sem nome."));
    for (const auto &field : m_declared) {
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            fail(QStringLiteral("campo '%1' declarado duas vezes.").arg(name));
    }
    if (type == FieldType::Text && size < 1)
        fail(QStringLiteral("campo '%1': texto precisa de tamanho maior que zero.").arg(name));
    m_declared.push_back(std::make_unique<TField>(this, name, type, size));
    m_fields.clear();
    for (const auto &field : m_declared)
        m_fields.append(field.get());
    return m_declared.back().get();
}

TField *TClientDataSet::addCalculatedField(const QString &name, FieldType type, int size)
{
    TField *field = addField(name, type, size);
    field->setCalculated(true);
    return field;
}

void TClientDataSet::renumberCalcFields()
{
    m_calcCount = 0;
    for (const auto &field : m_declared)
        field->m_column = field->Calculated() ? m_calcCount++ : -1;
}

const QList<TField *> &TClientDataSet::currentFields() const
{
    return m_fields;
}

int TClientDataSet::fieldCount() const
{
    return int(m_fields.size());
}

TField *TClientDataSet::field(int index) const
{
    return m_fields.value(index, nullptr);
}

TField *TClientDataSet::FindField(const QString &name) const
{
    for (TField *field : m_fields) {
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field;
    }
    return nullptr;
}

TField *TClientDataSet::findDataField(const QString &name) const
{
    if (TField *field = FindField(name))
        return field;
    for (TField *field : m_hidden) {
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
    for (TField *field : m_fields) {
        if (field->Visible())
            visible.append(field);
    }
    return visible;
}

PacketField TClientDataSet::definitionOf(const TField *field) const
{
    if (!field->Calculated() && field->m_column >= 0)
        return m_packet.field(field->m_column);
    return PacketField {field->FieldName(), field->DataType(), field->Size()};
}

// ---- values

int TClientDataSet::currentRecord() const
{
    if (m_pos < 0 || m_pos >= m_visible.size())
        return -1;
    return m_visible.at(m_pos);
}

QVariant TClientDataSet::cellOf(int record, const TField *field) const
{
    if (record < 0 || field->m_column < 0)
        return QVariant();
    if (field->Calculated())
        return m_calcValues.at(qsizetype(record) * m_calcCount + field->m_column);
    return m_packet.value(record, field->m_column);
}

QVariant TClientDataSet::valueAt(int visibleRow, const TField *field) const
{
    if (!Active() || visibleRow < 0 || visibleRow >= m_visible.size())
        return QVariant();
    return cellOf(m_visible.at(visibleRow), field);
}

QVariant TClientDataSet::currentValue(const TField *field) const
{
    checkActive();
    if (field->m_column < 0)
        fail(QStringLiteral("campo '%1' não existe nos dados carregados.").arg(field->FieldName()));
    switch (m_state) {
    case State::CalcFields:
        return cellOf(m_calcRecord, field);
    case State::Edit:
        return field->Calculated() ? m_editCalc.at(field->m_column) : m_editRow.at(field->m_column);
    default:
        return cellOf(currentRecord(), field);
    }
}

void TClientDataSet::writeValue(TField *field, const QVariant &value)
{
    checkActive();
    if (field->m_column < 0)
        fail(QStringLiteral("campo '%1' não existe nos dados carregados.").arg(field->FieldName()));
    if (m_state == State::Browse)
        fail(QStringLiteral("o campo '%1' só pode ser alterado em modo de edição (Edit).")
                 .arg(field->FieldName()));
    if (m_state == State::CalcFields && !field->Calculated())
        fail(QStringLiteral(
                 "o campo '%1' não é calculado e não pode ser alterado no cálculo dos campos.")
                 .arg(field->FieldName()));
    QVariant stored;
    try {
        stored = DataPacket::normalizedFor(definitionOf(field), value);
    } catch (const PacketError &error) {
        fail(QString::fromUtf8(error.what()));
    }
    if (m_state == State::CalcFields)
        m_calcValues[qsizetype(m_calcRecord) * m_calcCount + field->m_column] = std::move(stored);
    else if (field->Calculated())
        m_editCalc[field->m_column] = std::move(stored);
    else
        m_editRow[field->m_column] = std::move(stored);
}

// ---- data

DataPacket TClientDataSet::Data() const
{
    return m_packet;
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
        Close();
        m_packet = DataPacket();
        m_hasData = false;
        return;
    }
    default:
        fail(QStringLiteral("Data espera um pacote de dados, veio %1.")
                 .arg(Variant::typeName(data.type())));
    }
}

TClientDataSet::Snapshot TClientDataSet::snapshot() const
{
    Snapshot s;
    s.packet = m_packet;
    s.hasData = m_hasData;
    s.calcValues = m_calcValues;
    s.visible = m_visible;
    s.pos = m_pos;
    s.eof = m_eof;
    s.bof = m_bof;
    s.state = m_state;
    s.editRecord = m_editRecord;
    s.editRow = m_editRow;
    s.editCalc = m_editCalc;
    s.fields = m_fields;
    s.hidden = m_hidden;
    for (const auto &field : m_declared)
        s.declaredColumns.append(field->m_column);
    for (const auto &field : m_autoFields)
        s.autoColumns.append(field->m_column);
    s.boundFilter = m_boundFilter;
    s.indexKeys = m_indexKeys;
    return s;
}

void TClientDataSet::restore(Snapshot &&old)
{
    m_packet = std::move(old.packet);
    m_hasData = old.hasData;
    m_calcValues = std::move(old.calcValues);
    m_visible = std::move(old.visible);
    m_pos = old.pos;
    m_eof = old.eof;
    m_bof = old.bof;
    m_state = old.state;
    m_editRecord = old.editRecord;
    m_editRow = std::move(old.editRow);
    m_editCalc = std::move(old.editCalc);
    m_fields = std::move(old.fields);
    m_hidden = std::move(old.hidden);
    for (std::size_t i = 0; i < m_declared.size(); ++i)
        m_declared[i]->m_column = old.declaredColumns.at(qsizetype(i));
    for (std::size_t i = 0; i < m_autoFields.size(); ++i)
        m_autoFields[i]->m_column =
            qsizetype(i) < old.autoColumns.size() ? old.autoColumns.at(qsizetype(i)) : -1;
    m_boundFilter = std::move(old.boundFilter);
    m_indexKeys = std::move(old.indexKeys);
}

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
            if (field->Calculated()) {
                columns.append(field->m_column);
                continue;
            }
            const int column = packet.fieldIndex(field->FieldName());
            columns.append(column);
            if (column >= 0)
                bound[column] = true;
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

    ModelReset reset(m_model);
    Snapshot old = snapshot();
    try {
        if (m_state == State::Edit)
            m_state = State::Browse;
        m_editRecord = -1;
        m_editRow.clear();
        m_editCalc.clear();
        m_packet = std::move(packet);
        m_hasData = true;
        // Packet fields become fields of the dataset when none is declared, hidden ones
        // otherwise. One of an earlier load with the same name and type is reused, so that
        // pointers to it stay good.
        for (const auto &field : m_autoFields)
            field->m_column = -1;
        for (std::size_t i = 0; i < m_declared.size(); ++i)
            m_declared[i]->m_column = columns.at(qsizetype(i));
        QList<TField *> taken;
        for (int column = 0; column < m_packet.fieldCount(); ++column) {
            if (bound.at(column))
                continue;
            const PacketField &def = m_packet.field(column);
            TField *found = nullptr;
            for (const auto &field : m_autoFields) {
                if (field->m_column < 0 && field->FieldName() == def.name
                    && field->DataType() == def.type && field->Size() == def.size) {
                    found = field.get();
                    break;
                }
            }
            if (!found) {
                m_autoFields.push_back(
                    std::make_unique<TField>(this, def.name, def.type, def.size));
                found = m_autoFields.back().get();
            }
            found->m_column = column;
            taken.append(found);
        }
        if (m_declared.empty()) {
            m_fields = taken;
            m_hidden.clear();
        } else {
            m_hidden = taken;
        }

        m_state = State::Browse;
        m_calcValues = QList<QVariant>(qsizetype(m_packet.rowCount()) * m_calcCount);
        if (m_onCalcFields && m_calcCount > 0) {
            for (int record = 0; record < m_packet.rowCount(); ++record)
                computeCalcFields(record);
        }
        m_boundFilter = m_filtered && m_filter ? bindFilter(m_filter) : nullptr;
        m_indexKeys = resolveIndexFields(m_indexFieldNames);
        m_visible = visibleRecords(m_boundFilter.get(), m_indexKeys);
        setPosition(m_visible.isEmpty() ? -1 : 0, true, m_visible.isEmpty());
    } catch (...) {
        restore(std::move(old));
        throw;
    }
    emit afterOpen();
    emit afterScroll();
}

void TClientDataSet::computeCalcFields(int record)
{
    if (!m_onCalcFields || m_calcCount == 0)
        return;
    const State previous = m_state;
    const qsizetype base = qsizetype(record) * m_calcCount;
    for (int slot = 0; slot < m_calcCount; ++slot)
        m_calcValues[base + slot] = QVariant();
    m_state = State::CalcFields;
    m_calcRecord = record;
    try {
        m_onCalcFields(*this);
    } catch (...) {
        m_state = previous;
        m_calcRecord = -1;
        throw;
    }
    m_state = previous;
    m_calcRecord = -1;
}

void TClientDataSet::setOnCalcFields(std::function<void(TClientDataSet &)> handler)
{
    m_onCalcFields = std::move(handler);
}

// ---- open and close

void TClientDataSet::Open()
{
    if (Active())
        return;
    if (m_hasData) {
        load(m_packet);
        return;
    }
    if (m_declared.empty())
        fail(QStringLiteral("não há dados para abrir: carregue um pacote (Data)."));
    // Declared fields alone give an empty dataset of those fields.
    DataPacket empty;
    for (const auto &field : m_declared) {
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
    m_state = State::Inactive;
    m_editRecord = -1;
    m_editRow.clear();
    m_editCalc.clear();
    m_visible.clear();
    m_pos = -1;
    m_eof = true;
    m_bof = true;
    m_boundFilter.reset();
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
    m_pos = pos;
    m_bof = bof;
    m_eof = eof;
}

void TClientDataSet::checkBrowseMode()
{
    checkActive();
    checkNotCalculating();
    if (m_state == State::Edit)
        Post();
}

void TClientDataSet::First()
{
    checkBrowseMode();
    const bool empty = m_visible.isEmpty();
    setPosition(empty ? -1 : 0, true, empty);
    emit afterScroll();
}

void TClientDataSet::Next()
{
    checkBrowseMode();
    if (m_pos + 1 < m_visible.size())
        setPosition(m_pos + 1, false, false);
    else
        setPosition(m_pos, m_visible.isEmpty(), true);
    emit afterScroll();
}

void TClientDataSet::Prior()
{
    checkBrowseMode();
    if (m_pos > 0)
        setPosition(m_pos - 1, false, false);
    else
        setPosition(m_pos, true, m_visible.isEmpty());
    emit afterScroll();
}

void TClientDataSet::Last()
{
    checkBrowseMode();
    const bool empty = m_visible.isEmpty();
    setPosition(int(m_visible.size()) - 1, empty, true);
    emit afterScroll();
}

int TClientDataSet::RecordCount() const
{
    return Active() ? int(m_visible.size()) : 0;
}

int TClientDataSet::RecNo() const
{
    return Active() && m_pos >= 0 ? m_pos + 1 : 0;
}

void TClientDataSet::setRecNo(int recNo)
{
    checkBrowseMode();
    if (recNo < 1 || recNo > m_visible.size())
        fail(QStringLiteral("registro %1 fora do intervalo 1..%2.")
                 .arg(recNo)
                 .arg(m_visible.size()));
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
            const int size =
                field->DataType() == FieldType::Text ? std::numeric_limits<int>::max() : 0;
            target = DataPacket::normalizedFor(
                PacketField {field->FieldName(), field->DataType(), size}, target);
        } catch (const PacketError &) {
            fail(QStringLiteral("Locate: o valor '%1' não serve para o campo '%2' (%3).")
                     .arg(value.toString(), field->FieldName(), fieldTypeName(field->DataType())));
        }
    }
    for (int pos = 0; pos < m_visible.size(); ++pos) {
        const QVariant cell = cellOf(m_visible.at(pos), field);
        if (cell.isValid() != target.isValid())
            continue;
        const bool equal = !cell.isValid()
            || (field->DataType() == FieldType::Text ? cell.toString() == target.toString()
                                                     : cell.toDouble() == target.toDouble());
        if (equal) {
            setPosition(pos, false, false);
            emit afterScroll();
            return true;
        }
    }
    return false;
}

// ---- editing

void TClientDataSet::Edit()
{
    checkActive();
    checkNotCalculating();
    if (m_state == State::Edit)
        return;
    const int record = currentRecord();
    if (record < 0)
        fail(QStringLiteral("não há registro para editar."));
    m_editRecord = record;
    m_editRow.clear();
    m_editRow.reserve(m_packet.fieldCount());
    for (int column = 0; column < m_packet.fieldCount(); ++column)
        m_editRow.append(m_packet.value(record, column));
    m_editCalc = m_calcValues.mid(qsizetype(record) * m_calcCount, m_calcCount);
    m_state = State::Edit;
}

void TClientDataSet::Cancel()
{
    checkNotCalculating();
    if (m_state != State::Edit)
        return;
    m_state = State::Browse;
    m_editRecord = -1;
    m_editRow.clear();
    m_editCalc.clear();
}

bool TClientDataSet::viewReads(const TField *field) const
{
    return m_indexKeys.contains(field)
        || (m_boundFilter
            && std::find(m_boundFilter->fields().begin(), m_boundFilter->fields().end(), field)
                != m_boundFilter->fields().end());
}

void TClientDataSet::Post()
{
    checkActive();
    checkNotCalculating();
    if (m_state != State::Edit)
        return;
    const int record = m_editRecord;
    const qsizetype calcBase = qsizetype(record) * m_calcCount;

    // Does the edit move the row or hide it? Only when it touches what the filter or the
    // index reads; calculated fields are recomputed, so a view over one always counts.
    bool moves = false;
    for (const TField *field : std::as_const(m_fields)) {
        if (!viewReads(field))
            continue;
        if (field->Calculated()
            || m_editRow.at(field->m_column) != m_packet.value(record, field->m_column))
            moves = true;
    }

    QList<QVariant> oldRow;
    oldRow.reserve(m_editRow.size());
    for (int column = 0; column < m_editRow.size(); ++column)
        oldRow.append(m_packet.value(record, column));
    const QList<QVariant> oldCalc = m_calcValues.mid(calcBase, m_calcCount);

    std::optional<ModelReset> reset;
    if (moves)
        reset.emplace(m_model);
    try {
        for (int column = 0; column < m_editRow.size(); ++column) {
            if (m_editRow.at(column) != oldRow.at(column))
                m_packet.setValue(record, column, m_editRow.at(column));
        }
        for (int slot = 0; slot < m_calcCount; ++slot)
            m_calcValues[calcBase + slot] = m_editCalc.at(slot);
        m_state = State::Browse;
        computeCalcFields(record);
    } catch (...) {
        // The handler failed: the row is put back and the edit stays open.
        for (int column = 0; column < oldRow.size(); ++column)
            m_packet.setValue(record, column, oldRow.at(column));
        for (int slot = 0; slot < m_calcCount; ++slot)
            m_calcValues[calcBase + slot] = oldCalc.at(slot);
        m_state = State::Edit;
        throw;
    }
    m_editRecord = -1;
    m_editRow.clear();
    m_editCalc.clear();

    if (moves) {
        m_visible = visibleRecords(m_boundFilter.get(), m_indexKeys);
        const qsizetype at = m_visible.indexOf(record);
        if (at >= 0)
            setPosition(int(at), false, false);
        else if (m_visible.isEmpty())
            setPosition(-1, true, true);
        else
            setPosition(std::min(m_pos, int(m_visible.size()) - 1), false, false);
    } else if (m_model) {
        m_model->rowChanged(m_pos);
    }
    emit afterPost();
}

// ---- filter

std::shared_ptr<BoundFilter>
TClientDataSet::bindFilter(const std::shared_ptr<const FilterExpression> &filter) const
{
    const auto lookup = [this](const QString &name) -> const TField * {
        return findDataField(name);
    };
    try {
        return std::make_shared<BoundFilter>(filter, lookup, formatSettings());
    } catch (const DataSetError &error) {
        fail(QString::fromUtf8(error.what()));
    }
}

void TClientDataSet::setFilter(const QString &filter)
{
    checkNotCalculating();
    std::shared_ptr<const FilterExpression> parsed;
    if (!filter.trimmed().isEmpty()) {
        try {
            parsed = FilterExpression::parse(filter);
        } catch (const DataSetError &error) {
            fail(QString::fromUtf8(error.what()));
        }
    }
    if (Active() && m_filtered) {
        checkBrowseMode();
        std::shared_ptr<BoundFilter> bound = parsed ? bindFilter(parsed) : nullptr;
        ModelReset reset(m_model);
        m_visible = visibleRecords(bound.get(), m_indexKeys);
        m_boundFilter = std::move(bound);
        setPosition(m_visible.isEmpty() ? -1 : 0, true, m_visible.isEmpty());
    }
    m_filterText = filter;
    m_filter = std::move(parsed);
    if (Active() && m_filtered)
        emit afterScroll();
}

void TClientDataSet::setFiltered(bool filtered)
{
    checkNotCalculating();
    if (filtered == m_filtered)
        return;
    if (Active()) {
        checkBrowseMode();
        std::shared_ptr<BoundFilter> bound = filtered && m_filter ? bindFilter(m_filter) : nullptr;
        ModelReset reset(m_model);
        m_visible = visibleRecords(bound.get(), m_indexKeys);
        m_boundFilter = std::move(bound);
        setPosition(m_visible.isEmpty() ? -1 : 0, true, m_visible.isEmpty());
    }
    m_filtered = filtered;
    if (Active())
        emit afterScroll();
}

// ---- indexes

void TClientDataSet::addIndex(const QString &name, const QString &fields)
{
    if (name.isEmpty())
        fail(QStringLiteral("índice sem nome."));
    if (fields.trimmed().isEmpty())
        fail(QStringLiteral("índice '%1' sem campos.").arg(name));
    for (const Index &index : std::as_const(m_indexes)) {
        if (index.name.compare(name, Qt::CaseInsensitive) == 0)
            fail(QStringLiteral("índice '%1' declarado duas vezes.").arg(name));
    }
    m_indexes.append(Index {name, fields});
}

QString TClientDataSet::indexFieldsFor(const QString &indexName) const
{
    for (const Index &index : m_indexes) {
        if (index.name.compare(indexName, Qt::CaseInsensitive) == 0)
            return index.fields;
    }
    fail(QStringLiteral("índice '%1' não encontrado.").arg(indexName));
}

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
    m_indexName = name;
}

QString TClientDataSet::IndexFieldNames() const
{
    return m_indexFieldNames;
}

void TClientDataSet::setIndexFieldNames(const QString &fields)
{
    checkNotCalculating();
    if (Active()) {
        checkBrowseMode();
        QList<const TField *> keys = resolveIndexFields(fields);
        // The current row stays current in the new order.
        const int record = currentRecord();
        ModelReset reset(m_model);
        m_visible = visibleRecords(m_boundFilter.get(), keys);
        m_indexKeys = std::move(keys);
        const qsizetype at = m_visible.indexOf(record);
        if (at >= 0)
            setPosition(int(at), m_bof && at == 0, m_eof && at == m_visible.size() - 1);
    }
    m_indexFieldNames = fields;
    m_indexName.clear();
}

// ---- visible rows

namespace {

int compareCells(const QVariant &a, const QVariant &b, FieldType type)
{
    // Nulls first.
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    switch (type) {
    case FieldType::Text:
        return a.toString().compare(b.toString(), Qt::CaseSensitive);
    case FieldType::Integer: {
        const int x = a.toInt();
        const int y = b.toInt();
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
    const int rows = m_packet.rowCount();
    QList<int> records;
    records.reserve(rows);
    if (filter) {
        int record = 0;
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
    if (!keys.isEmpty()) {
        std::stable_sort(records.begin(), records.end(), [this, &keys](int a, int b) {
            for (const TField *key : keys) {
                const int order = compareCells(cellOf(a, key), cellOf(b, key), key->DataType());
                if (order != 0)
                    return order < 0;
            }
            return false;
        });
    }
    return records;
}

QAbstractTableModel *TClientDataSet::model()
{
    if (!m_model)
        m_model = new DataSetModel(this);
    return m_model;
}
