/*
 * Keeps the two stop signals blocked and collects them on one thread, which calls onSignal until
 * the destructor sets g_stop and joins it.
 */
#include "appserver/SignalWatcher.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>

#include <pthread.h>

namespace {

sigset_t watchedSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

std::atomic<bool> g_stop {false};

} // namespace

SignalWatcher::SignalWatcher(std::function<void(int)> onSignal)
    : m_onSignal(std::move(onSignal))
{
    // A write to a closed connection then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    const sigset_t set = watchedSignals();
    // Threads started later inherit this mask; one without it could receive the signal and end the
    // process.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    g_stop = false;
    m_thread = std::thread([this] {
        const sigset_t set = watchedSignals();
        const timespec wait {0, 200 * 1000 * 1000};
        while (!g_stop) {
            // After 200 ms without a signal this returns -1, which the handler sees as 0.
            const int signal = sigtimedwait(&set, nullptr, &wait);
            m_onSignal(signal > 0 ? signal : 0);
        }
    });
}

SignalWatcher::~SignalWatcher()
{
    g_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}
