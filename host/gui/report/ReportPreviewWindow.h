#pragma once

#include "dialogs/DialogLayer.h"
#include "host_export.h"

class QWidget;

// The report's preview window behind the dialog layer's Preview kind: as large as the screen of
// its parent allows, centred over the parent and kept on that screen, the pages fitted to its
// width, with a close button that Esc presses too.
class HOST_EXPORT ReportPreviewWindow
{
public:
    // Makes the Qt dialog driver show previews in this window; once is enough.
    static void registerBuilder();
    static DialogAnswer ask(const DialogRequest &request);

    // Sizes and places a shown or about to be shown window as above.
    static void place(QWidget *window, const QWidget *parent);
};
