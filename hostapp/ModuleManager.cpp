/*
 * Finds the module files of a folder, opens them on request and owns the loaded ones in m_loaded,
 * in the order they were loaded. open looks the file up, reuses or loads its ModuleLibrary and
 * enters it under runGuarded, so that a failure in module code becomes a false result.
 * Descriptions and entries are read through short-lived library handles that never touch m_loaded.
 * The folder is read anew for each lookup, so files added while the shell runs are found.
 */
#include "hostapp/ModuleManager.h"

#include "hostapp/ModuleError.h"
#include "hostapp/ModuleLibrary.h"

#include "dialogs/DialogButtons.h"
#include "dialogs/DialogLayer.h"
#include "errors/EventGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>

#include <algorithm>

namespace {

void showError(const QString &text)
{
    DialogRequest request;
    request.kind = DialogKind::Error;
    request.title = QGuiApplication::applicationDisplayName();
    request.text = text;
    // The one button is also the default, so a driver that answers without a user has something to
    // pick.
    request.buttons = {QString::fromLatin1(DialogButtons::Ok)};
    request.defaultButton = QString::fromLatin1(DialogButtons::Ok);
    request.icon = QStringLiteral("error");
    DialogLayer::ask(request);
}

// Resolves links, so that two paths to the same file compare equal. canonicalFilePath is empty for
// a file that does not exist, and the absolute path then stands in.
QString canonical(const QString &filePath)
{
    const QFileInfo info(filePath);
    const QString path = info.canonicalFilePath();
    return path.isEmpty() ? info.absoluteFilePath() : path;
}

} // namespace

ModuleManager::ModuleManager(const QString &modulesDir)
    : m_modulesDir(modulesDir)
{ }

// Finalizing here lets failures be shown; left to the destructor of ModuleLibrary, they would be
// swallowed. After an earlier finalizeAll the list is empty and this does nothing.
ModuleManager::~ModuleManager()
{
    finalizeAll();
}

QStringList ModuleManager::availableModules() const
{
    QStringList names;
    const QFileInfoList files = QDir(m_modulesDir).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        // isLibrary judges by the file name alone, so a listed module may still fail to load.
        if (QLibrary::isLibrary(file.fileName()))
            names.append(file.completeBaseName());
    }
    // Files that differ only in their suffix give the same name; filePathOf then takes the first
    // of them in name order.
    names.removeDuplicates();
    return names;
}

QString ModuleManager::filePathOf(const QString &module) const
{
    const QFileInfoList files = QDir(m_modulesDir).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        if (!QLibrary::isLibrary(file.fileName()))
            continue;
        if (file.fileName() == module || file.completeBaseName() == module)
            return file.absoluteFilePath();
    }
    return QString();
}

QString ModuleManager::descriptionOf(const QString &module) const
{
    const QString filePath = filePathOf(module);
    if (filePath.isEmpty())
        return QString();
    // A handle of its own: a module the shell has loaded stays loaded, one it has not goes again.
    // A file that does not load says why when it is opened.
    QLibrary library(filePath);
    if (!library.load())
        return QString();
    using Describe = const char *(*)();
    const auto describe = reinterpret_cast<Describe>(library.resolve("GetPackageDescription"));
    const char *text = describe ? describe() : nullptr;
    // The text lies in the module's own memory, so it has to be copied before the unload below.
    const QString description = text ? QString::fromUtf8(text).trimmed() : QString();
    library.unload();
    return description;
}

// An unknown module, one that does not load and one that lists nothing all give an empty list.
QList<ModuleEntry> ModuleManager::entriesOf(const QString &module) const
{
    const QString filePath = filePathOf(module);
    if (filePath.isEmpty())
        return {};
    QLibrary library(filePath);
    if (!library.load())
        return {};
    const QList<ModuleEntry> entries = ModuleLibrary::listedEntries(library);
    library.unload();
    return entries;
}

// The pointer stays owned by m_loaded and is valid until open drops the module or finalizeAll
// runs.
ModuleLibrary *ModuleManager::loadedModule(const QString &filePath) const
{
    const QString path = canonical(filePath);
    for (const auto &module : m_loaded) {
        if (canonical(module->filePath()) == path)
            return module.get();
    }
    return nullptr;
}

bool ModuleManager::open(const QString &module)
{
    return open(module, QString());
}

bool ModuleManager::open(const QString &module, const QString &entry)
{
    const QString filePath = filePathOf(module);
    if (filePath.isEmpty()) {
        showError(QStringLiteral("Módulo \"%1\" não encontrado na pasta \"%2\".")
                      .arg(module, QDir::toNativeSeparators(m_modulesDir)));
        return false;
    }

    ModuleLibrary *library = loadedModule(filePath);
    if (!library) {
        auto loaded = std::make_unique<ModuleLibrary>(filePath);
        try {
            // The library joins m_loaded only after this succeeds, so a file that fails to load
            // leaves no entry behind and is tried again next time.
            loaded->load();
        } catch (const ModuleError &error) {
            showError(error.message());
            return false;
        }
        // Moving the unique_ptr into the vector does not move the library itself, so this pointer
        // stays good.
        library = loaded.get();
        m_loaded.push_back(std::move(loaded));
    }

    const bool entered = runGuarded([library, &entry] { library->enter(entry); });
    // A first use with an entry the module does not list ends here too, as enter throws before
    // Initialize. A module whose IniProc failed after a good Initialize stays loaded, though open
    // returns false.
    if (!library->isInitialized()) {
        // Initialize itself failed: nothing of the module is in use, so it goes away and the
        // next choice loads it afresh.
        const auto it =
            std::find_if(m_loaded.begin(), m_loaded.end(),
                         [library](const auto &entry) { return entry.get() == library; });
        // Since Initialize did not complete, this unloads without calling Finalize. It runs before
        // the erase because the pointer is dead after it.
        runGuarded([library] { library->finalizeAndUnload(); });
        m_loaded.erase(it);
    }
    return entered;
}

QStringList ModuleManager::loadedModules() const
{
    QStringList names;
    for (const auto &module : m_loaded)
        names.append(module->name());
    return names;
}

void ModuleManager::finalizeAll()
{
    while (!m_loaded.empty()) {
        // The module leaves the list before it is finalized, so the loop gets shorter and ends
        // even when each Finalize fails.
        std::unique_ptr<ModuleLibrary> module = std::move(m_loaded.back());
        m_loaded.pop_back();
        // When Finalize fails, QLibrary's destructor leaves the code mapped (it never unloads).
        runGuarded([&module] { module->finalizeAndUnload(); });
    }
}
