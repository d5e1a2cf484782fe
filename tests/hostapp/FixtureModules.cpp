/*
 * Fills the temporary modules folder and looks up the counters that a fixture library exports,
 * holding one loader handle from constructor to destructor. Failures come back as an empty path or
 * a null counter, for the caller to check.
 */
#include "FixtureModules.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

QString FixtureModules::install(const QString &fixture, const QString &name)
{
    const QString source =
        QDir(QStringLiteral(FIXTURE_MODULES_DIR)).filePath(fixture + QStringLiteral(".so"));
    const QString target = QDir(dir()).filePath(name + QStringLiteral(".so"));
    // QFile::copy does not overwrite, so installing twice under one name in the same folder gives
    // an empty path.
    if (!QFile::copy(source, target))
        return QString();
    return target;
}

QString FixtureModules::writeFile(const QString &fileName, const QByteArray &content)
{
    const QString target = QDir(dir()).filePath(fileName);
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return target;
}

EntryCounters::EntryCounters(const QString &filePath)
    : m_handle(dlopen(QFile::encodeName(filePath).constData(), RTLD_NOW | RTLD_LOCAL))
{
    if (!m_handle)
        return;
    // These pointers refer to memory inside the library and are valid only while m_handle is open.
    m_initialize = static_cast<int *>(dlsym(m_handle, "initializeCalls"));
    m_iniProc = static_cast<int *>(dlsym(m_handle, "iniProcCalls"));
    m_finalize = static_cast<int *>(dlsym(m_handle, "finalizeCalls"));
    m_secondEntry = static_cast<int *>(dlsym(m_handle, "secondEntryCalls"));
    m_unlisted = static_cast<int *>(dlsym(m_handle, "unlistedCalls"));
}

EntryCounters::~EntryCounters()
{
    if (m_handle)
        dlclose(m_handle);
}
