/*
 * Turns a short date format into a list of parts, fields and literals, in screen order.
 * inputMask(), format() and parse() each walk that same list with the same field widths, which is
 * what makes a formatted date fit the mask and read back as the same date. A change to the widths
 * or to the handling of literals must therefore suit all three.
 */
#include "components/DateEditLayout.h"

#include <algorithm>

namespace {

// Characters that carry a meaning in a Qt input mask and must be escaped as literals.
const QString kMaskSpecials = QStringLiteral("AaNnXx90Dd#HhBb><!;[]{}\\");

} // namespace

// Scans the format, adds missing fields, takes out the day if unwanted and trims the outer
// literals, in that order: taking out the day relies on one being there, and may itself leave a
// literal at the edge. "d.M.yy" gives day, ".", month, ".", year.
DateEditLayout DateEditLayout::fromShortDateFormat(const QString &shortDateFormat,
                                                   QChar dateSeparator, bool withDay)
{
    DateEditLayout layout;
    // Joins neighbouring literals into one part, so removing the single part next to the day takes
    // out the whole separator.
    auto addLiteral = [&layout](QChar c) {
        if (!layout.m_parts.isEmpty() && layout.m_parts.last().kind == Kind::Literal)
            layout.m_parts.last().literal += c;
        else
            layout.m_parts.append({Kind::Literal, QString(c)});
    };
    for (qsizetype i = 0; i < shortDateFormat.size();) {
        const QChar c = shortDateFormat.at(i);
        // A run of one letter is one field whatever its length, so "d" and "dd" give the same
        // two-digit day.
        qsizetype run = 1;
        while (i + run < shortDateFormat.size() && shortDateFormat.at(i + run) == c)
            ++run;
        Kind kind = Kind::Literal;
        if (c == QLatin1Char('d'))
            kind = Kind::Day;
        else if (c == QLatin1Char('M') || c == QLatin1Char('m'))
            kind = Kind::Month; // month names ("MMM") are typed as numbers here
        else if (c == QLatin1Char('y'))
            kind = Kind::Year;
        if (kind != Kind::Literal) {
            const bool seen = std::any_of(layout.m_parts.cbegin(), layout.m_parts.cend(),
                                          [kind](const Part &p) { return p.kind == kind; });
            // A field keeps its first place and later repeats are dropped, so each field occurs
            // once in the list.
            if (!seen)
                layout.m_parts.append({kind, QString()});
            i += run;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text is copied without its quotes, and a '/' in it stays as it is. With no
            // closing quote it runs to the end of the format; i then lands beyond the size and the
            // loop ends.
            const qsizetype end = shortDateFormat.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? shortDateFormat.size() : end;
            for (qsizetype j = i + 1; j < stop; ++j)
                addLiteral(shortDateFormat.at(j));
            i = stop + 1;
            continue;
        }
        addLiteral(c == QLatin1Char('/') ? dateSeparator : c);
        ++i;
    }
    // A format without one of the fields still needs all three to name a date.
    for (Kind kind : {Kind::Day, Kind::Month, Kind::Year}) {
        const bool seen = std::any_of(layout.m_parts.cbegin(), layout.m_parts.cend(),
                                      [kind](const Part &p) { return p.kind == kind; });
        if (!seen) {
            // An empty format gets no separator before its first field and becomes day, month,
            // year.
            if (!layout.m_parts.isEmpty())
                addLiteral(dateSeparator);
            layout.m_parts.append({kind, QString()});
        }
    }
    if (!withDay) {
        // The loop above guarantees that a day is found. "MM/dd/yyyy" has it at index 2 and loses
        // the separator at index 1; "dd/MM/yyyy" has it at index 0 and loses the one that moves up
        // to index 0. Both leave a separator between month and year.
        const auto day = std::find_if(layout.m_parts.begin(), layout.m_parts.end(),
                                      [](const Part &p) { return p.kind == Kind::Day; });
        qsizetype at = day - layout.m_parts.begin();
        layout.m_parts.removeAt(at);
        // The separator before the day goes with it; a leading day takes the one after it.
        if (at > 0 && layout.m_parts.at(at - 1).kind == Kind::Literal)
            layout.m_parts.removeAt(at - 1);
        else if (at < layout.m_parts.size() && layout.m_parts.at(at).kind == Kind::Literal)
            layout.m_parts.removeAt(at);
    }
    // Literals before the first or after the last field only pad the edit.
    while (!layout.m_parts.isEmpty() && layout.m_parts.first().kind == Kind::Literal)
        layout.m_parts.removeFirst();
    while (!layout.m_parts.isEmpty() && layout.m_parts.last().kind == Kind::Literal)
        layout.m_parts.removeLast();
    return layout;
}

int DateEditLayout::width(Kind kind)
{
    return kind == Kind::Year ? 4 : 2;
}

bool DateEditLayout::hasDay() const
{
    return std::any_of(m_parts.cbegin(), m_parts.cend(),
                       [](const Part &p) { return p.kind == Kind::Day; });
}

QString DateEditLayout::inputMask() const
{
    // Day, month and year in that order with '/' give "00/00/0000; ". A '0' lets a position stay
    // empty, so parse() has to reject half-filled fields itself. The part after the semicolon
    // makes a space the sign for an empty position.
    QString mask;
    for (const Part &part : m_parts) {
        if (part.kind != Kind::Literal) {
            mask += QString(width(part.kind), QLatin1Char('0'));
            continue;
        }
        for (QChar c : part.literal) {
            if (kMaskSpecials.contains(c))
                mask += QLatin1Char('\\');
            mask += c;
        }
    }
    return mask + QLatin1String("; ");
}

QString DateEditLayout::format(const QDate &date) const
{
    if (!date.isValid())
        return QString();
    QString text;
    for (const Part &part : m_parts) {
        switch (part.kind) {
        case Kind::Day:
            text += QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
            break;
        case Kind::Month:
            text += QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
            break;
        case Kind::Year:
            // Padded to the field's full width, as parse() expects: the year 987 is written as
            // 0987.
            text += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            break;
        case Kind::Literal:
            text += part.literal;
            break;
        }
    }
    return text;
}

QDate DateEditLayout::parse(const QString &displayText) const
{
    // The day stays 1 when the layout has no day field: "05/2024" in a month and year layout gives
    // 1 May 2024.
    int day = 1;
    int month = 0;
    int year = 0;
    qsizetype pos = 0;
    for (const Part &part : m_parts) {
        if (part.kind == Kind::Literal) {
            // mid() past the end returns less text, so a text that is too short fails the
            // comparison here.
            if (displayText.mid(pos, part.literal.size()) != part.literal)
                return QDate();
            pos += part.literal.size();
            continue;
        }
        const int n = width(part.kind);
        const QString digits = displayText.mid(pos, n);
        pos += n;
        if (digits.size() != n)
            return QDate();
        // toInt() would accept blanks around a number, so each position is checked: "1 /05/2024"
        // is refused rather than read as day 1.
        for (QChar c : digits) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return QDate();
        }
        const int value = digits.toInt();
        if (part.kind == Kind::Day)
            day = value;
        else if (part.kind == Kind::Month)
            month = value;
        else
            year = value;
    }
    // Text left over after the last part is refused, and so is year 0000, which QDate does not
    // have.
    if (pos != displayText.size() || year < 1)
        return QDate();
    return QDate(year, month, day); // invalid for month 13, 31 April and the like
}

bool DateEditLayout::isBlank(const QString &displayText)
{
    // Empty text counts as blank too. This tells an untouched edit from a half-filled one, as
    // parse() returns an invalid date for both.
    return std::none_of(displayText.cbegin(), displayText.cend(),
                        [](QChar c) { return c.isDigit(); });
}
