/*
 * Loads one shared library, runs the functions it exports by name and unloads it again. load
 * resolves the entry points, enter runs Initialize once and then the chosen function, and
 * finalizeAndUnload ends the module's life. m_iniProc doubles as the mark that the library is
 * loaded, and m_initialized records that Initialize returned normally, which decides whether
 * Finalize is due.
 */
#include "hostapp/ModuleLibrary.h"

#include "hostapp/ModuleError.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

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

// Only the last suffix is dropped: "a.b.so" gives "a.b".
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
    // Either of these may be null when the module does not export it, so each is tested before it
    // is called.
    m_initialize = reinterpret_cast<EntryPoint>(m_library.resolve("Initialize"));
    m_finalize = reinterpret_cast<EntryPoint>(m_library.resolve("Finalize"));
    // Set last, once nothing can fail any more, because isLoaded goes by this pointer.
    m_iniProc = iniProc;
}

void ModuleLibrary::enter()
{
    enter(QString());
}

void ModuleLibrary::enter(const QString &entry)
{
    if (!isLoaded())
        load();
    EntryPoint function = m_iniProc;
    if (!entry.isEmpty()) {
        // Only what the module offers is called: a name from anywhere else may be any symbol.
        const QList<ModuleEntry> entries = listedEntries(m_library);
        const bool listed = std::any_of(entries.begin(), entries.end(),
                                        [&entry](const auto &e) { return e.function == entry; });
        function =
            listed ? reinterpret_cast<EntryPoint>(m_library.resolve(entry.toLatin1())) : nullptr;
        // This is settled before Initialize runs, so a wrong entry name throws without starting a
        // module that was not yet in use.
        if (!function) {
            throw ModuleError(QStringLiteral("O módulo \"%1\" não oferece a entrada \"%2\".")
                                  .arg(QFileInfo(m_library.fileName()).fileName(), entry));
        }
    }
    if (!m_initialized) {
        if (m_initialize)
            m_initialize();
        // Reached only when Initialize returned. A throw from the function called below leaves the
        // flag set, so Finalize is still owed.
        m_initialized = true;
    }
    function();
}

// The module's text is copied into QStrings, so the list stays valid after the library is
// unloaded; ModuleManager::entriesOf depends on that.
QList<ModuleEntry> ModuleLibrary::listedEntries(QLibrary &library)
{
    using Entries = const char *(*)();
    const auto entries = reinterpret_cast<Entries>(library.resolve("GetPackageEntries"));
    const char *text = entries ? entries() : nullptr;
    QList<ModuleEntry> listed;
    if (!text)
        return listed;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        // In "Abc|Lista" the bar is at 3, giving "Abc" and "Lista". A line without a bar (-1) or
        // without a function name (0) is skipped; a second bar stays in the caption.
        if (bar <= 0)
            continue;
        listed.append({line.left(bar).trimmed(), line.mid(bar + 1).trimmed()});
    }
    return listed;
}

void ModuleLibrary::finalizeAndUnload()
{
    if (!isLoaded())
        return;
    // What Finalize needs is copied and the members are cleared before it runs. If it throws,
    // isLoaded is already false, so a later call, such as the destructor's, returns at once and
    // does not run Finalize again.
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
