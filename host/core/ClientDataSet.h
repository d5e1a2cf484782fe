#pragma once

#include "host_core_export.h"
#include "core/DataPacket.h"
#include "core/DataSetError.h"
#include "core/Field.h"
#include "core/Variant.h"

#include <QAbstractTableModel>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class BoundFilter;
class DataSetModel;
class FilterExpression;

// The platform's client dataset over a data packet.
//
// Declared fields bind to the packet's fields by name when data is loaded; the packet's other
// fields are kept and travel on in Data(), and filters and indexes may name them too. With no
// declared field the dataset takes the packet's fields as they are. Navigation, RecordCount and
// model() see the visible rows: those that pass the filter (when Filtered), in the order of the
// current index (stable for equal keys).
//
// Failures raise DataSetError and leave the dataset as it was.
class HOST_CORE_EXPORT TClientDataSet : public QObject
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, CalcFields };

    explicit TClientDataSet(QObject *parent = nullptr);
    ~TClientDataSet() override;

    // Declaring fields: only while closed. The dataset owns the fields.
    TField *addField(const QString &name, FieldType type, int size = 0);
    TField *addCalculatedField(const QString &name, FieldType type, int size = 0);
    int fieldCount() const;
    TField *field(int index) const;
    TField *FindField(const QString &name) const; // nullptr when absent
    TField *FieldByName(const QString &name) const; // raises when absent

    // The packet with all its fields and the client's edits.
    DataPacket Data() const;
    Variant DataVariant() const { return Variant::fromPacket(Data()); }
    // Replaces all rows and opens the dataset; a pending edit is cancelled.
    void setData(const DataPacket &packet);
    // A packet variant loads it; a null variant closes and empties the dataset.
    void setData(const Variant &data);

    // Opening needs data (or declared fields, which give an empty dataset).
    void Open();
    void Close();
    bool Active() const { return m_d.state != State::Inactive; }
    void setActive(bool active);
    State state() const { return m_d.state; }

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return m_d.eof; }
    bool Bof() const { return m_d.bof; }
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    // 1-based position among the visible rows; 0 when there is none.
    int RecNo() const;
    void setRecNo(int recNo);

    void Edit();
    void Post();
    void Cancel();

    // Filter text: comparisons of a field with a quoted literal (=, <>, <, <=, >, >=) joined by
    // AND / OR (AND binds tighter), with parentheses. A filter that does not parse, or names a
    // field the data lacks, raises and the previous filter stays in force.
    const QString &Filter() const { return m_d.filterText; }
    void setFilter(const QString &filter);
    bool Filtered() const { return m_d.filtered; }
    void setFiltered(bool filtered);

    // Indexes: field names separated by ';'.
    void addIndex(const QString &name, const QString &fields);
    const QString &IndexName() const { return m_d.indexName; }
    void setIndexName(const QString &name); // empty: packet order
    QString IndexFieldNames() const;
    void setIndexFieldNames(const QString &fields);

    // Sets the calculated fields of the current row; runs for every row on load and after Post.
    void setOnCalcFields(std::function<void(TClientDataSet &)> handler);

    // Moves to the first visible row whose field equals the value exactly (case-sensitive
    // text); false, and no move, when there is none.
    bool Locate(const QString &fieldName, const QVariant &value);

    // Item model over the visible rows; columns are the visible declared fields.
    QAbstractTableModel *model();
    int visibleRowToRecNo(int modelRow) const { return modelRow + 1; }
    void setCurrentRow(int modelRow);
    int currentRow() const { return m_d.pos; }

    // Fields of the model: the visible declared fields, or every field of the data.
    QList<TField *> visibleFields() const;
    // Value of a field in a visible row, without moving.
    QVariant valueAt(int visibleRow, const TField *field) const;

signals:
    void afterOpen();
    void afterClose();
    void afterScroll();
    void afterPost();

private:
    friend class TField;
    class ModelReset;
    struct Snapshot;

    struct Index
    {
        QString name;
        QString fields;
    };

    const QList<TField *> &currentFields() const;
    TField *findDataField(const QString &name) const;
    QVariant cellOf(int record, const TField *field) const;
    QVariant currentValue(const TField *field) const;
    void writeValue(TField *field, const QVariant &value);
    int currentRecord() const;
    PacketField definitionOf(const TField *field) const;

    void renumberCalcFields();
    void load(DataPacket packet);
    Snapshot snapshot() const;
    void restore(Snapshot &&old);
    void computeCalcFields(int record);
    std::shared_ptr<BoundFilter>
    bindFilter(const std::shared_ptr<const FilterExpression> &filter) const;
    QList<const TField *> resolveIndexFields(const QString &fields) const;
    QString indexFieldsFor(const QString &indexName) const;
    QList<int> visibleRecords(const BoundFilter *filter, const QList<const TField *> &keys) const;
    bool viewReads(const TField *field) const;
    void checkActive() const;
    void checkNotCalculating() const;
    void checkBrowseMode();
    void setPosition(int pos, bool bof, bool eof);
    // The visible rows of a filter and an order, and the one path that puts them in place (on
    // load, filter and order changes); nothing changes when working them out raises.
    struct View
    {
        std::shared_ptr<BoundFilter> filter;
        QList<const TField *> keys;
        QList<int> visible;
    };
    enum class Reposition { First, KeepRecord };
    View viewFor(const std::shared_ptr<const FilterExpression> &filter,
                 const QString &indexFields) const;
    void showView(View &&view, Reposition reposition, int record);
    // On an open dataset: posts a pending edit, then shows the new view around a model reset.
    void rebuildView(const std::shared_ptr<const FilterExpression> &filter,
                     const QString &indexFields, Reposition reposition);
    [[noreturn]] void fail(const QString &message) const;

    std::vector<std::unique_ptr<TField>> m_declared;
    // Fields made for packet columns that no declared field binds. Kept until the dataset goes,
    // so that a pointer to one never dangles; one the data no longer has refuses to be read.
    std::vector<std::unique_ptr<TField>> m_autoFields;
    // Everything but the fields' objects and the handlers, in one place: a snapshot is a copy,
    // and a failed load puts it back whole.
    struct DataSetState
    {
        QList<TField *> fields; // the fields in use, in order
        QList<TField *> hidden; // packet fields not declared: filters and indexes may read them

        DataPacket packet;
        bool hasData = false;
        int calcCount = 0;
        QList<QVariant> calcValues; // calcCount per record
        QList<int> visible; // records, in visible order
        int pos = -1; // index into visible
        bool eof = true;
        bool bof = true;
        State state = State::Inactive;

        // Edit mode: the record being edited and its values (data columns, calculated slots).
        int editRecord = -1;
        QList<QVariant> editRow;
        QList<QVariant> editCalc;
        int calcRecord = -1; // record whose calculated fields are being computed

        QString filterText;
        std::shared_ptr<const FilterExpression> filter;
        bool filtered = false;
        std::shared_ptr<BoundFilter> boundFilter;

        QList<Index> indexes;
        QString indexName;
        QString indexFieldNames;
        QList<const TField *> indexKeys;
    };

    DataSetState m_d;
    std::function<void(TClientDataSet &)> m_onCalcFields;
    DataSetModel *m_model = nullptr;
};
