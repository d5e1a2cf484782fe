/*
 * Proposes a folder for saving reports from one string shared by the whole process, which counts
 * only while its folder still exists.
 */
#include "report/ReportSaveFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString &lastFolder()
{
    static QString folder;
    return folder;
}

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

QString reportSaveFolder()
{
    if (isFolder(lastFolder()))
        return lastFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (isFolder(documents))
        return documents;
    return QDir::homePath();
}

void rememberReportSaveFolder(const QString &savedFile)
{
    // Made absolute now, so a later change of the working folder does not alter it.
    lastFolder() = QFileInfo(savedFile).absolutePath();
}
