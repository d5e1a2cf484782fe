#pragma once

#include <QString>

// The database holds password hashes: the server and its commands create their files for the
// service's user only, whatever umask they were started with.
namespace PrivateFiles {

// From now on this process creates nothing that its group or others may use unless it says so.
void restrictUmask();

// The mode for a new SQLite database in the folder: 0600, or 0640 when the folder is shared with
// its group alone (as the admin guide's /var/lib/cdp31400 is, for the desktops' read-only access).
// SQLite gives the -wal and -shm files the database's mode.
unsigned databaseMode(const QString &folder);

// Creates the SQLite database file with databaseMode() when it does not exist yet; an existing
// file is left as it is. False, with the reason, when it cannot be created.
bool createDatabaseFile(const QString &path, QString *error);

} // namespace PrivateFiles
