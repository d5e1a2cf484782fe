#pragma once

#include "dialogs/DialogLayer.h"

#include <QStringList>

// Answers dialogs when nobody can (a screenshot run under a virtual display): each request is
// written to standard error and answered with its default button, or cancelled when it asks for
// a choice. The shell never waits on a window nobody sees.
class HeadlessDialogDriver : public DialogDriver
{
public:
    DialogAnswer ask(const DialogRequest &request) override;

    const QStringList &texts() const { return m_texts; }

private:
    QStringList m_texts;
};
