/*
 * Compares two Variants for the tests: the types first, then floats and dates by their bytes,
 * arrays item by item through the same function, and other types with Variant's own ==.
 */
#pragma once

#include "core/Variant.h"

#include <QList>

#include <cstring>

// Equal to the bit: the sign of a zero counts, which Variant's own == does not see.
inline bool sameVariant(const Variant &a, const Variant &b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Variant::Type::Float:
    case Variant::Type::Date: {
        const double x = a.type() == Variant::Type::Float ? a.toFloat() : a.toOleDate();
        const double y = b.type() == Variant::Type::Float ? b.toFloat() : b.toOleDate();
        // 0.0 == -0.0 is true, but their bytes differ in the sign bit.
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case Variant::Type::Array: {
        const QList<Variant> x = a.toArray();
        const QList<Variant> y = b.toArray();
        if (x.size() != y.size())
            return false;
        // Recursing, instead of comparing the lists with ==, keeps the bitwise rule for floats
        // inside arrays.
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!sameVariant(x[i], y[i]))
                return false;
        }
        return true;
    }
    default:
        return a == b;
    }
}
