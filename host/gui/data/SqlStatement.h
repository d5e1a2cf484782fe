#pragma once

#include "host_export.h"

#include <QString>
#include <QStringList>

// A statement text with its named parameters (":P_CDFILIAL") turned into positional ones, so
// that every driver binds them the same way and a name may appear more than once.
struct HOST_EXPORT SqlStatement
{
    QString positionalText;
    QStringList parameterOrder; // one entry per placeholder, repeats kept
    bool singleSelect = false; // one statement whose first keyword is SELECT
    QString refusal; // why it is not a single SELECT, for the error text

    static SqlStatement parse(const QString &text);

    // Distinct parameter names, in order of first appearance.
    QStringList parameterNames() const;
};
