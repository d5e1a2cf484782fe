#pragma once

#include "host_export.h"

#include <QString>

#include <type_traits>

// True for a text that is empty or holds only blanks (spaces, tabs, line breaks): a masked edit
// left untouched reads as blanks, and such a text means "nothing entered".
HOST_EXPORT bool EmptyString(const QString &text);

// Brings a typed code to its stored form for a field of the given width:
// - leading and trailing blanks are removed;
// - a code made only of digits is left-padded with '0' up to the width ("1" -> "0001");
// - any other code is kept as typed (masks already upper-case it);
// - a code longer than the width is returned unchanged (after trimming), never cut;
// - an empty or blank code gives an empty text.
HOST_EXPORT QString Ajusta(const QString &code, int width);

// a when the condition holds, else b (both are evaluated, as arguments are).
template<class A, class B>
std::common_type_t<A, B> iif(bool condition, const A &a, const B &b)
{
    if (condition)
        return a;
    return b;
}

inline QString iif(bool condition, const char *a, const char *b)
{
    return QString::fromUtf8(condition ? a : b);
}
