#include "hostapp/ModuleLibrary.h"

#include "hostapp/ModuleError.h"

#include <QFileInfo>

ModuleLibrary::ModuleLibrary(const QString &filePath)
    : m_library(filePath)
{ }

ModuleLibrary::~ModuleLibrary()
{
    try {
        finalizeAndUnload();
    } catch (...) {
        // The shell finalizes explicitly and reports; a destructor must stay silent.
    }
}

QString ModuleLibrary::name() const
{
    return QFileInfo(m_library.fileName()).completeBaseName();
}

QString ModuleLibrary::filePath() const
{
    return m_library.fileName();
}

void ModuleLibrary::load()
{
    if (isLoaded())
        return;
    const QString file = QFileInfo(m_library.fileName()).fileName();
    if (!m_library.load()) {
        throw ModuleError(QStringLiteral("Não foi possível carregar o módulo \"%1\": %2")
                              .arg(file, m_library.errorString()));
    }
    const auto iniProc = reinterpret_cast<EntryPoint>(m_library.resolve("IniProc"));
    if (!iniProc) {
        m_library.unload();
        throw ModuleError(QStringLiteral("O arquivo \"%1\" não é um módulo válido: falta o ponto "
                                         "de entrada IniProc.")
                              .arg(file));
    }
    m_initialize = reinterpret_cast<EntryPoint>(m_library.resolve("Initialize"));
    m_finalize = reinterpret_cast<EntryPoint>(m_library.resolve("Finalize"));
    m_iniProc = iniProc;
}

void ModuleLibrary::enter()
{
    if (!isLoaded())
        load();
    if (!m_initialized) {
        if (m_initialize)
            m_initialize();
        m_initialized = true;
    }
    m_iniProc();
}

void ModuleLibrary::finalizeAndUnload()
{
    if (!isLoaded())
        return;
    const bool mustFinalize = m_initialized && m_finalize;
    const EntryPoint finalize = m_finalize;
    m_initialized = false;
    m_initialize = m_iniProc = m_finalize = nullptr;
    // A module whose Finalize failed may still own live objects: its code stays mapped rather
    // than pulled from under them.
    if (mustFinalize)
        finalize();
    m_library.unload();
}
