/*
 * Copies the Qt message into the base exception as std::string text.
 */
#include "core/DataSetError.h"

DataSetError::DataSetError(const QString &message)
    : std::runtime_error(message.toStdString())
{ }
