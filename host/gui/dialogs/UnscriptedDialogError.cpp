/*
 * Stores the text twice, the UTF-8 copy as a member so that the pointer what() returns lives as
 * long as the error.
 */
#include "dialogs/UnscriptedDialogError.h"

UnscriptedDialogError::UnscriptedDialogError(const QString &message)
    : m_message(message)
    , m_utf8(message.toUtf8())
{ }
