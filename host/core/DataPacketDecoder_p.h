#pragma once

#include "core/DataPacket.h"

#include <QString>
#include <QVarLengthArray>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class JsonTreeBuilder;
class PacketColumnDecoder;
class PacketFieldReader;

// The one decoder of a packet: takes the JSON events of one packet value (see JsonEvents_p.h),
// checks everything as they come and fills the packet's columns; raises PacketError naming
// the field and the row at fault. Rows that come before the fields are kept as a tree until
// the fields are known.
class PacketDecoder
{
public:
    PacketDecoder();
    ~PacketDecoder();
    PacketDecoder(const PacketDecoder &) = delete;
    PacketDecoder &operator=(const PacketDecoder &) = delete;

    void null();
    void boolean(bool value);
    void integer(qint64 value);
    void unsignedInteger(quint64 value);
    void number(double value);
    void string(std::string_view value);
    void binary();
    void startObject();
    void key(std::string_view key);
    void endObject();
    void startArray();
    void endArray();

    bool done() const { return m_state == State::Done; }
    DataPacket take();

private:
    enum class State { Start, Top, Fields, Field, Rows, Row, Skip, Buffer, Done };
    enum class TopKey { None, Fields, Rows };

    template<class ToBuffer, class ToField, class ToCell>
    void value(const char *kind, ToBuffer toBuffer, ToField toField, ToCell toCell);
    void scalar(const char *kind);
    void cellValue(const char *kind);
    void fieldsDone();
    void rowDone();
    void packetDone();
    void beginNested(bool array);
    [[noreturn]] void topValueFail() const;

    State m_state = State::Start;
    TopKey m_key = TopKey::None;
    bool m_seenFields = false;
    bool m_seenRows = false;
    bool m_fieldsDone = false;
    int m_fieldIndex = 0;
    int m_column = 0;
    int m_skipDepth = 0;
    // Most packets of a call have a few rows: room for them saves growing their columns cell by
    // cell.
    static constexpr int fewRows = 4;

    DataPacket m_packet;
    std::unique_ptr<PacketFieldReader> m_field;
    QVarLengthArray<PacketField, 8> m_fields; // until the list of fields ends
    std::vector<PacketColumnDecoder> m_columns;
    std::unique_ptr<JsonTreeBuilder> m_buffer; // rows before fields
};
