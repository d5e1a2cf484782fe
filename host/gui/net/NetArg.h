#pragma once

#include "host_export.h"

#include "core/Variant.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// One positional argument of a server call: a value, or a reference to a variable of the caller
// that the call writes back from the answer. A reference is always asked for with byRef(), so
// that passing a named QString never turns into a write-back by accident.
class HOST_EXPORT NetArg
{
public:
    NetArg(const Variant &value)
        : m_value(value)
    { }
    NetArg(const QString &text)
        : m_value(text)
    { }
    NetArg(const char *text)
        : m_value(QString::fromUtf8(text))
    { }
    NetArg(qint32 value)
        : m_value(Variant::fromInt(value))
    { }
    NetArg(double value)
        : m_value(Variant::fromFloat(value))
    { }
    NetArg(bool value)
        : m_value(Variant::fromBool(value))
    { }
    NetArg(QDate date)
        : m_value(Variant::fromDate(date))
    { }
    NetArg(const QDateTime &dateTime)
        : m_value(Variant::fromDateTime(dateTime))
    { }

    static NetArg reference(QString &text)
    {
        NetArg arg {Variant(text)};
        arg.m_text = &text;
        return arg;
    }
    static NetArg reference(Variant &value)
    {
        NetArg arg(value);
        arg.m_variant = &value;
        return arg;
    }

    const Variant &value() const { return m_value; }
    QString *textTarget() const { return m_text; }
    Variant *variantTarget() const { return m_variant; }

private:
    Variant m_value;
    QString *m_text = nullptr;
    Variant *m_variant = nullptr;
};

// A by-reference argument: the answer's value of this position is written back into the caller's
// variable (a text variable only takes a text back).
inline NetArg byRef(QString &text)
{
    return NetArg::reference(text);
}
inline NetArg byRef(Variant &value)
{
    return NetArg::reference(value);
}
