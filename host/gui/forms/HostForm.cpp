/*
 * Supplies default hooks that do nothing, so a form overrides just those it needs and the close
 * action stays as the caller set it.
 */
#include "forms/HostForm.h"

#include <QtGlobal>

HostForm::~HostForm() = default;

void HostForm::FormCreate(QObject *sender)
{
    Q_UNUSED(sender)
}

void HostForm::FormClose(QObject *sender, TCloseAction &action)
{
    Q_UNUSED(sender)
    Q_UNUSED(action)
}

void HostForm::afterCreation() { }
