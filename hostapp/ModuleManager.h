#pragma once

#include "hostapp/ModuleEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class ModuleLibrary;

// The module libraries of one folder: which there are, which are loaded, and their entry. Every
// failure is shown to the user through the dialog layer; the shell goes on running.
class ModuleManager
{
public:
    explicit ModuleManager(const QString &modulesDir);
    ~ModuleManager();
    ModuleManager(const ModuleManager &) = delete;
    ModuleManager &operator=(const ModuleManager &) = delete;

    QString modulesDir() const { return m_modulesDir; }

    // The names (file names without suffix) of the library files in the folder, sorted.
    QStringList availableModules() const;
    // The file of a module given by name or file name; empty when there is none.
    QString filePathOf(const QString &module) const;

    // What the module says it is (its exported GetPackageDescription), read without initializing
    // it; empty when it says nothing or does not load.
    QString descriptionOf(const QString &module) const;
    // The further entries the module lists (its exported GetPackageEntries), read the same way.
    QList<ModuleEntry> entriesOf(const QString &module) const;

    // Loads the module on first use, runs its Initialize once and then IniProc. True when IniProc
    // ran to its end; false when the module could not be loaded or a failure escaped (shown).
    bool open(const QString &module);
    // The same, entering through one of the module's listed entries instead of IniProc.
    bool open(const QString &module, const QString &entry);

    QStringList loadedModules() const;

    // Finalizes and unloads every loaded module, newest first. A failure of one is shown and the
    // others are finalized all the same.
    void finalizeAll();

private:
    ModuleLibrary *loadedModule(const QString &filePath) const;

    QString m_modulesDir;
    std::vector<std::unique_ptr<ModuleLibrary>> m_loaded;
};
