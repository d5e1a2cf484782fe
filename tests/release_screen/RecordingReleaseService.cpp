/*
 * Logs each intercepted call with its arguments and the state of the busy animation, then forwards
 * it over the given connection or answers it from per-method queues. Tests fill the queues through
 * answer and writeBack before acting, and read the log afterwards through methods and callsOf. The
 * free functions build packets from field layouts and turn variants, packets and rows into short
 * texts, so that expectations compare as strings.
 */
#include "RecordingReleaseService.h"

#include "busy/BusyIndicator.h"
#include "errors/HostError.h"
#include "net/TNetConnection.h"

#include <QWidget>

#include <gtest/gtest.h>

RecordingReleaseService::RecordingReleaseService(QStringList passThrough)
    : m_passThrough(std::move(passThrough))
    , m_installation(this)
{ }

Variant RecordingReleaseService::call(TNetConnection &conn, const QString &method,
                                      const QList<NetArg> &args)
{
    // Taken before anything is forwarded or answered, so it shows the animation and the
    // by-reference arguments as the caller left them.
    Call call {method,
               {},
               busyIndicatorActive(),
               busyIndicatorWidget() ? busyIndicatorWidget()->window() : nullptr,
               busyIndicatorActive() ? busyIndicatorText() : QString()};
    for (const NetArg &arg : args)
        call.args << arg.value();
    // Logged before the lookup, so a forwarded call and one without an answer both appear in the
    // log.
    m_calls << call;

    if (m_passThrough.contains(method))
        return conn.call(method, args);
    auto found = m_answers.find(method);
    // A queue used up counts as unexpected too. ADD_FAILURE only records the failure and goes on,
    // so the throw is needed to leave without a result.
    if (found == m_answers.end() || found->second.empty()) {
        ADD_FAILURE() << "unexpected call of " << method.toStdString();
        throw EHostError(QStringLiteral("chamada não esperada: %1").arg(method));
    }
    const Variant raw = found->second.front();
    found->second.pop_front();
    if (auto values = m_writeBacks.find(method);
        values != m_writeBacks.end() && !values->second.empty()) {
        const QStringList texts = values->second.front();
        values->second.pop_front();
        // Only by-reference arguments use up a text: for (value, ref, ref) and texts A, B, the
        // second argument gets A and the third B. Surplus texts are ignored; targets beyond the
        // list keep their value.
        qsizetype next = 0;
        for (const NetArg &arg : args) {
            if (arg.textTarget() && next < texts.size())
                *arg.textTarget() = texts.at(next++);
        }
    }
    return raw;
}

// Write-backs queue apart from the answers, and each answered call takes one of them. To skip a
// call, queue an empty list for it: it writes nothing but uses up the turn.
void RecordingReleaseService::writeBack(const QString &method, const QStringList &values)
{
    m_writeBacks[method].push_back(values);
}

void RecordingReleaseService::answer(const QString &method, const Variant &raw)
{
    m_answers[method].push_back(raw);
}

Variant RecordingReleaseService::ok(const Variant &payload)
{
    return Variant::fromArray({Variant::fromInt(0), Variant(QString()), payload});
}

Variant RecordingReleaseService::refusal(int code, const QString &message)
{
    return Variant::fromArray({Variant::fromInt(code), Variant(message), Variant()});
}

QStringList RecordingReleaseService::methods() const
{
    QStringList names;
    for (const Call &call : m_calls)
        names << call.method;
    return names;
}

QList<RecordingReleaseService::Call> RecordingReleaseService::callsOf(const QString &method) const
{
    QList<Call> found;
    for (const Call &call : m_calls) {
        if (call.method == method)
            found << call;
    }
    return found;
}

DataPacket packetOf(const QList<FieldLayout> &layout, const QList<QVariantMap> &rows)
{
    DataPacket packet;
    for (const FieldLayout &field : layout) {
        if (!field.calculated)
            packet.addField(field.name, field.type, field.size);
    }
    for (const QVariantMap &row : rows) {
        QList<QVariant> values;
        // Follows the packet's field order, because the map sorts by name and appendRow takes
        // values by column. A name that is not in the packet is dropped silently.
        for (const PacketField &field : packet.fields())
            values << row.value(field.name);
        packet.appendRow(values);
    }
    return packet;
}

QList<QVariantMap> rowsOf(const DataPacket &packet, const QStringList &fields)
{
    QList<QVariantMap> rows;
    for (int row = 0; row < packet.rowCount(); ++row) {
        QVariantMap values;
        for (const QString &field : fields) {
            const int column = packet.fieldIndex(field);
            // A missing column still gets its key, with an invalid value, so compared maps hold
            // the same keys.
            values.insert(field, column < 0 ? QVariant() : packet.value(row, column));
        }
        rows << values;
    }
    return rows;
}

QString describe(const Variant &value)
{
    switch (value.type()) {
    case Variant::Type::Null:
        return QStringLiteral("null");
    case Variant::Type::Text:
        return value.toText();
    case Variant::Type::Integer:
        return QString::number(value.toInt());
    case Variant::Type::Float:
        return QString::number(value.toFloat());
    case Variant::Type::Boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Variant::Type::Date:
        // The time of day is dropped: 2024-05-17 10:30 gives "2024-05-17".
        return value.toDateTime().date().toString(Qt::ISODate);
    case Variant::Type::Array:
        return QStringLiteral("array:%1").arg(value.toArray().size());
    case Variant::Type::Packet:
        return QStringLiteral("packet:%1").arg(value.toPacket().rowCount());
    }
    return QString();
}

QStringList describe(const QList<Variant> &values)
{
    QStringList texts;
    for (const Variant &value : values)
        texts << describe(value);
    return texts;
}

std::string joined(const QStringList &texts)
{
    return texts.join(QStringLiteral(" | ")).toStdString();
}

QStringList describeRows(const QList<QVariantMap> &rows)
{
    QStringList texts;
    for (const QVariantMap &row : rows) {
        QStringList cells;
        // The map iterates by key, so the text does not depend on insertion order.
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            cells << QStringLiteral("%1=%2").arg(it.key(), it.value().toString());
        texts << cells.join(QLatin1Char(' '));
    }
    return texts;
}
