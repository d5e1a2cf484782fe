#pragma once

#include "core/DataPacket.h"
#include "protocol/ReleaseServiceSeam.h"
#include "layouts/RowLayouts.h"
#include "core/Variant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <map>
#include <string>

// What the screens sent to the release service, and what they were answered: a recording fake
// installed for the life of the object. Methods named in passThrough go on to the real server
// (recorded too); any other method needs a scripted answer, else the call fails the test.
class QWidget;

class RecordingReleaseService : public ReleaseServiceInterceptor
{
public:
    struct Call
    {
        QString method;
        QList<Variant> args; // as sent, by-reference ones with the value before the call
        bool busyAtCall = false;
        const QWidget *busyWindow = nullptr; // the window the busy animation stood over
        QString busyText; // what the busy animation said
    };

    explicit RecordingReleaseService(QStringList passThrough = {});

    Variant call(TNetConnection &conn, const QString &method, const QList<NetArg> &args) override;

    // Queues the raw result of the next call of method.
    void answer(const QString &method, const Variant &raw);
    // The values the next call of method leaves in its by-reference arguments, in their order.
    void writeBack(const QString &method, const QStringList &values);
    // A successful raw result carrying payload.
    static Variant ok(const Variant &payload);
    // A refusal as the server sends it.
    static Variant refusal(int code, const QString &message);

    const QList<Call> &calls() const { return m_calls; }
    QStringList methods() const;
    // Calls of one method, in order.
    QList<Call> callsOf(const QString &method) const;

private:
    QStringList m_passThrough;
    std::map<QString, std::deque<Variant>> m_answers;
    std::map<QString, std::deque<QStringList>> m_writeBacks;
    QList<Call> m_calls;
    ScopedReleaseServiceInterceptor m_installation;
};

// What the busy animation says while the server works for a screen.
inline const QString processingText = QStringLiteral("Processando dados no servidor...");

// A packet of a layout's data fields (calculated ones left out) with rows given by field name;
// fields a row does not name are null.
DataPacket packetOf(const QList<FieldLayout> &layout, const QList<QVariantMap> &rows);
// A short text of an argument: a text as it is, a number, a date as yyyy-MM-dd, a packet as
// "packet:N" with its row count.
QString describe(const Variant &value);
QStringList describe(const QList<Variant> &values);

// A list as one text, for comparisons that print readably.
std::string joined(const QStringList &texts);
QStringList describeRows(const QList<QVariantMap> &rows);

// The rows of a packet as "FIELD=value" maps, for comparisons.
QList<QVariantMap> rowsOf(const DataPacket &packet, const QStringList &fields);
