/*
 * Keeps at most one history screen, reached through frmHistLiberacao: CriaHistLiberacao creates it
 * on first use and shows it, and closeHistory destroys it.
 */
#include "release_history/Cli_cdp31402.h"

#include "release_history/TfrmHistLiberacao.h"

#include "app/ScreenCursor.h"
#include "app/TApplication.h"

#include <QMdiSubWindow>

QPointer<TfrmHistLiberacao> frmHistLiberacao;

namespace {

// A destructor restores the cursor even when CreateForm or Show throws.
struct DefaultCursorOnExit
{
    ~DefaultCursorOnExit() { setScreenCursor(crDefault); }
};

} // namespace

void CriaHistLiberacao()
{
    setScreenCursor(crHourGlass);
    const DefaultCursorOnExit defaultCursor;
    if (frmHistLiberacao.isNull())
        TApplication::instance().CreateForm(frmHistLiberacao);
    if (frmHistLiberacao)
        frmHistLiberacao->Show();
}

void closeHistory()
{
    if (!frmHistLiberacao)
        return;
    TfrmHistLiberacao *screen = frmHistLiberacao.data();
    screen->Close();
    // Destroyed now: the library may be unloaded right after.
    if (frmHistLiberacao) {
        // Deleting an MDI frame also deletes the screen inside it; the QPointer is then null and
        // the last delete does nothing.
        QPointer<QWidget> frame = screen->parentWidget();
        if (qobject_cast<QMdiSubWindow *>(frame.data()))
            delete frame.data();
        delete frmHistLiberacao.data();
    }
}

void Cli_cdp31402_Initialization() { }

void Cli_cdp31402_Finalization() { }
