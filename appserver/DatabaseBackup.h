#pragma once

#include <QString>

// A copy of the live SQLite database, made while the server serves: SQLite's online backup reads
// one consistent snapshot, and the writers go on beside it.
namespace DatabaseBackup {

// Writes the copy of source into target, a new file that only its owner may read (0600; an
// existing target is refused, never overwritten), and checks it. Raises
// Administration::Refusal, leaving no target behind. The number of pages copied.
int copySqlite(const QString &source, const QString &target);

} // namespace DatabaseBackup
