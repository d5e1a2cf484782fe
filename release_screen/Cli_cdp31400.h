#pragma once

#include "module_export.h"

#include "forms/TfrmRotiGeral.h"

#include <QPointer>
#include <QString>

class QToolButton;

namespace Ui {
class TfrmLiberaCardProd;
}

// Screen CDP31400: releases the menus of a month for production, or blocks them again.
class MODULE_EXPORT TfrmLiberaCardProd : public TfrmRotiGeral
{
    Q_OBJECT

public:
    explicit TfrmLiberaCardProd(QWidget *parent = nullptr);
    ~TfrmLiberaCardProd() override;

    QToolButton *sbtImprimir = nullptr;

    void FormCreate(QObject *sender) override;
    void FormClose(QObject *sender, TCloseAction &action) override;

    // Test hooks. The screen's real refusals come with its database checks; until then these let
    // tests drive the same paths. A non-empty refusal text makes the next creations show it as an
    // information and close the screen; a non-empty failure text makes them raise it instead.
    static void setCreationRefusalForTesting(const QString &message);
    static void setCreationFailureForTesting(const QString &message);

private:
    void placeOwnControls();

    Ui::TfrmLiberaCardProd *m_ownUi = nullptr;
    bool boPrimAtivacao = false;
};

// The open release screen; a QPointer, so it never refers to a screen that no longer exists. A
// host that does not know the class may read it as a QPointer<QWidget>.
MODULE_C_EXPORT QPointer<TfrmLiberaCardProd> frmLiberaCardProd;
// True while a release screen has been created and not closed.
MODULE_C_EXPORT bool boCriado;

// Opens the release screen once and brings it to the front; later calls only bring it forward.
MODULE_C_EXPORT void CriaLibCardAgreg();

// The unit's initialization (boCriado false) and finalization, counted so that each runs once
// per load however often the package is initialized.
MODULE_C_EXPORT void Cli_cdp31400_Initialization();
MODULE_C_EXPORT void Cli_cdp31400_Finalization();

// C entries of the test hooks above, for tests that load the module the way the host does.
MODULE_C_EXPORT void Cli_cdp31400_SetCreationRefusalForTesting(const QString &message);
MODULE_C_EXPORT void Cli_cdp31400_SetCreationFailureForTesting(const QString &message);
