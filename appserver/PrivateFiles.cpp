/*
 * Keeps new files closed to other users, through the process's umask and through an explicit mode
 * for the database file, which follows who may enter its folder.
 */
#include "appserver/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFiles {

void restrictUmask()
{
    // umask can only be read by setting it, so the strict mask goes in first. The second call adds
    // back bits already masked: 022 ends as 077.
    const mode_t current = ::umask(077);
    ::umask(current | 077);
}

unsigned databaseMode(const QString &folder)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
        return 0600;
    const bool groupEnters = (status.st_mode & S_IXGRP) != 0;
    const bool othersEnter = (status.st_mode & S_IXOTH) != 0;
    // A folder of mode 0750 gives 0640; 0755 or 0700 gives 0600.
    return groupEnters && !othersEnter ? 0640 : 0600;
}

bool createDatabaseFile(const QString &path, QString *error)
{
    // In-memory and URI databases have no file of ours to create.
    if (path.isEmpty() || path.startsWith(QLatin1Char(':'))
        || path.startsWith(QLatin1String("file:")))
        return true;
    const QByteArray name = QFile::encodeName(path);
    const mode_t mode = mode_t(databaseMode(QFileInfo(path).absolutePath()));
    // O_EXCL makes the existence check and the creation one step, so a file that appears meanwhile
    // is left untouched and counts as success.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == EEXIST)
            return true;
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The umask may have taken bits away; never added any.
    const bool done = ::fchmod(fd, mode) == 0;
    // Kept now because close may overwrite errno.
    const int saved = errno;
    ::close(fd);
    if (!done && error)
        *error = QString::fromLocal8Bit(std::strerror(saved));
    return done;
}

} // namespace PrivateFiles
