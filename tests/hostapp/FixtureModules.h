#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary modules folder filled with copies of the fixture libraries (a copy is a library of
// its own for the loader, so each test starts with fresh counters) and with files of any content.
class FixtureModules
{
public:
    QString dir() const { return m_dir.path(); }
    bool isValid() const { return m_dir.isValid(); }

    // Copies fixture (CountingModule, NoEntryModule, FailingModule) as <name>.so; its path.
    QString install(const QString &fixture, const QString &name);
    // Writes a file that is no library, whatever its name says.
    QString writeFile(const QString &fileName, const QByteArray &content);

private:
    QTemporaryDir m_dir;
};

// Reads a fixture module's counters through a loader handle of its own (not QLibrary's, which
// the shell's unload may share), so the library stays mapped while the shell loads and unloads it.
class EntryCounters
{
public:
    explicit EntryCounters(const QString &filePath);
    ~EntryCounters();
    EntryCounters(const EntryCounters &) = delete;
    EntryCounters &operator=(const EntryCounters &) = delete;
    bool isValid() const { return m_initialize && m_iniProc && m_finalize; }
    int initializeCalls() const { return *m_initialize; }
    int iniProcCalls() const { return *m_iniProc; }
    int finalizeCalls() const { return *m_finalize; }
    int secondEntryCalls() const { return m_secondEntry ? *m_secondEntry : -1; }
    int unlistedCalls() const { return m_unlisted ? *m_unlisted : -1; }

private:
    void *m_handle = nullptr;
    int *m_initialize = nullptr;
    int *m_iniProc = nullptr;
    int *m_finalize = nullptr;
    int *m_secondEntry = nullptr;
    int *m_unlisted = nullptr;
};
