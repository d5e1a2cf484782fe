#pragma once

#include "host_core_export.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

// A malformed selection string. what() is UTF-8.
class HOST_CORE_EXPORT SelectionError : public std::runtime_error
{
public:
    explicit SelectionError(const QString &message);
};

struct Selection
{
    bool all = false; // "T"
    QStringList codes; // the chosen keys, in the order given; empty when all
};

// "T", a single bare key (no quote and no comma in it), or 'k1','k2' with doubled quotes inside
// a key and no blanks. maxKeyLength 0 leaves the length unchecked.
HOST_CORE_EXPORT Selection parseSelection(const QString &text, int maxKeyLength = 0);
// The quoted list of keys; an empty list gives an empty string.
HOST_CORE_EXPORT QString formatSelection(const QStringList &keys);
