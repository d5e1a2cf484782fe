/*
 * Answers dialogs without a window: it records each text, echoes it to stderr and picks the
 * default button, or else the first, for message kinds. Other kinds get mrCancel.
 */
#include "hostapp/HeadlessDialogDriver.h"

#include "dialogs/DialogButtons.h"
#include "dialogs/ModalResult.h"

#include <QTextStream>

#include <cstdio>

DialogAnswer HeadlessDialogDriver::ask(const DialogRequest &request)
{
    m_texts.append(request.text);
    QTextStream err(stderr);
    err << dialogKindName(request.kind) << ": " << request.text << Qt::endl;

    DialogAnswer answer;
    answer.result = mrCancel;
    switch (request.kind) {
    case DialogKind::Information:
    case DialogKind::Error:
    case DialogKind::Warning:
    case DialogKind::Confirmation:
    case DialogKind::MessageBox: {
        const QString button =
            !request.defaultButton.isEmpty() ? request.defaultButton : request.buttons.value(0);
        const int result = DialogButtons::resultOf(button);
        // With no buttons the name is empty; a name that yields mrNone counts as mrOk.
        answer.result = result != mrNone ? result : mrOk;
        break;
    }
    default:
        break;
    }
    return answer;
}
