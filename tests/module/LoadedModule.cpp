/*
 * Loads the release module on first use and keeps its addresses and the first state of its globals
 * for the whole test process. Problems are gathered as text instead of being raised, so a test can
 * show them.
 */
#include "LoadedModule.h"

#include <QDir>

LoadedModule &LoadedModule::instance()
{
    static LoadedModule module;
    return module;
}

LoadedModule::LoadedModule()
{
    const QString dir = qEnvironmentVariable("MODULES_DIR");
    // The name has no suffix, because QLibrary tries the platform's own, such as ".so".
    m_library.setFileName(QDir(dir).filePath(QStringLiteral("PKG_CDP31400")));
    if (!m_library.load()) {
        m_loadError = m_library.errorString();
        return;
    }
    // A missing name is added to the error text and the search goes on, so one run reports them
    // all.
    const auto resolve = [this](const char *name) {
        const QFunctionPointer address = m_library.resolve(name);
        if (!address)
            m_loadError += QStringLiteral("missing symbol %1; ").arg(QLatin1String(name));
        return address;
    };
    m_boCriado = reinterpret_cast<bool *>(resolve("boCriado"));
    m_boPrimVez = reinterpret_cast<bool *>(resolve("boPrimVez"));
    m_boVisibleGrbCard = reinterpret_cast<bool *>(resolve("boVisibleGrbCard"));
    m_frmLiberaCardProd = reinterpret_cast<QPointer<QWidget> *>(resolve("frmLiberaCardProd"));
    m_frmRelCardNLib = reinterpret_cast<QPointer<QWidget> *>(resolve("frmRelCardNLib"));
    m_initialize = reinterpret_cast<Procedure>(resolve("Initialize"));
    m_finalize = reinterpret_cast<Procedure>(resolve("Finalize"));
    m_criaRelCardapio = reinterpret_cast<ReportEntry>(resolve("CriaRelCardapio"));
    const auto iniProc = reinterpret_cast<Procedure>(resolve("IniProc"));
    // Any missing symbol ends the work here, before the null addresses would be dereferenced.
    if (!m_loadError.isEmpty())
        return;

    m_atLoad.boCriado = *m_boCriado;
    m_atLoad.boPrimVez = *m_boPrimVez;
    m_atLoad.boVisibleGrbCard = *m_boVisibleGrbCard;
    m_atLoad.frmLiberaCardProdEmpty = m_frmLiberaCardProd->isNull();
    m_atLoad.frmRelCardNLibEmpty = m_frmRelCardNLib->isNull();
    // Set last, so isLoaded() is true only when each lookup succeeded and the snapshot was taken.
    m_iniProc = iniProc;
}
