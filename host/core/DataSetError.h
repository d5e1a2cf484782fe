#pragma once

#include "host_core_export.h"

#include <QString>

#include <stdexcept>

// A refused dataset operation: a missing field, a bad filter, a value that does not convert,
// an edit outside edit mode. what() is UTF-8.
class HOST_CORE_EXPORT DataSetError : public std::runtime_error
{
public:
    explicit DataSetError(const QString &message);
};
