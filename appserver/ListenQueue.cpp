#include "appserver/ListenQueue.h"

#include <linux/filter.h>
#include <sys/socket.h>

namespace ListenQueue {

void stopCompletingHandshakes(int listenerFd)
{
    // A socket filter that keeps nothing: it applies to the SYNs and final ACKs a listener sees.
    sock_filter dropAll[] = {BPF_STMT(BPF_RET | BPF_K, 0)};
    const sock_fprog program {1, dropAll};
    ::setsockopt(listenerFd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program);
}

} // namespace ListenQueue
