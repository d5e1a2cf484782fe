#pragma once

#include "host_export.h"

#include <QDate>
#include <QList>
#include <QString>

// The fields of a date edit in screen order, derived from a short date format: which of day,
// month and year it shows, with which separators, and the input mask that goes with them.
class HOST_EXPORT DateEditLayout
{
public:
    enum class Kind { Day, Month, Year, Literal };
    struct Part
    {
        Kind kind;
        QString literal; // for Literal only
    };

    // dateSeparator stands for '/' in the format, as the host's date formatting reads it.
    // withDay false leaves the day out together with the separator next to it.
    static DateEditLayout fromShortDateFormat(const QString &shortDateFormat, QChar dateSeparator,
                                              bool withDay);

    const QList<Part> &parts() const { return m_parts; }
    bool hasDay() const;
    QString inputMask() const;
    QString format(const QDate &date) const;
    // The date in a text laid out as inputMask() shows it (blanks for empty positions). With no
    // day field the day is 1. Invalid when a field is incomplete or names no real date.
    QDate parse(const QString &displayText) const;
    // True when no digit at all stands in the text.
    static bool isBlank(const QString &displayText);

private:
    static int width(Kind kind);
    QList<Part> m_parts;
};
