#pragma once

// The kernel's queue of connections completed for a listener that nobody accepted yet. Closing
// the listener resets them, after their clients (a balancer among them) may have sent a request.
namespace ListenQueue {

// From now on the listener answers no new SYN: their clients retry after a second and then meet
// a closed port, which a balancer takes as "try the next instance". Where the kernel refuses the
// filter, the listener closes as it would have anyway.
void stopCompletingHandshakes(int listenerFd);

} // namespace ListenQueue
