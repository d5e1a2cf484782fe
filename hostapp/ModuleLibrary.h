#pragma once

#include "hostapp/ModuleEntry.h"

#include <QLibrary>
#include <QList>
#include <QString>

// One module shared library loaded at run time. The module is entered through IniProc; the
// optional Initialize and Finalize bracket its life in the process.
class ModuleLibrary
{
public:
    explicit ModuleLibrary(const QString &filePath);
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary &) = delete;
    ModuleLibrary &operator=(const ModuleLibrary &) = delete;

    QString name() const;
    QString filePath() const;

    // Loads the file and resolves the entry points. Throws ModuleError naming the file when it is
    // not a loadable library or lacks IniProc; nothing stays loaded then.
    void load();
    bool isLoaded() const { return m_iniProc != nullptr; }

    // Initialize the first time only, then IniProc. Whatever the module throws passes on; a
    // failed Initialize leaves the module uninitialized, so the next call tries it again.
    void enter();
    // The same through one of the entries the module lists (IniProc when entry is empty). An
    // entry the module does not list, or does not export, throws ModuleError.
    void enter(const QString &entry);
    bool isInitialized() const { return m_initialized; }

    // Finalize (when Initialize ran), then unload. When Finalize throws, the failure passes on
    // and the library stays mapped, since objects of the module may still be alive.
    void finalizeAndUnload();

    // The entries a loaded library lists through its exported GetPackageEntries: one line per
    // entry, "function|caption", UTF-8. None when it exports nothing of the kind.
    static QList<ModuleEntry> listedEntries(QLibrary &library);

private:
    using EntryPoint = void (*)();

    QLibrary m_library;
    EntryPoint m_initialize = nullptr;
    EntryPoint m_iniProc = nullptr;
    EntryPoint m_finalize = nullptr;
    bool m_initialized = false;
};
