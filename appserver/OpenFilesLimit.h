#pragma once

// The process's limit on open descriptors, which bounds the connections it can hold.
namespace OpenFilesLimit {

// Raises the soft limit to the hard one; the soft limit in force afterwards (-1: unknown).
long raiseToHard();

// Descriptors the server needs besides its connections: the listener, the event loop, the log,
// and each database thread's files.
int reserved(int databaseThreads, int networkThreads);

} // namespace OpenFilesLimit
