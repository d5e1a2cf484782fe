#include "appserver/OpenFilesLimit.h"

#include <sys/resource.h>

namespace OpenFilesLimit {

long raiseToHard()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? -1 : long(limit.rlim_cur);
}

int reserved(int databaseThreads, int networkThreads)
{
    // A SQLite connection holds the database, its WAL and its shared memory; PostgreSQL one
    // socket. Room for the rest (logs, resolver, signal thread) besides.
    return 64 + 4 * (databaseThreads + networkThreads);
}

} // namespace OpenFilesLimit
