#pragma once

#include <functional>
#include <thread>

// Turns SIGTERM and SIGINT into a call on a thread of its own, so that the handler may do
// anything (stop the HTTP server) instead of only what is safe inside a signal handler.
// Construct it before any other thread starts: it blocks the two signals for the whole process.
// onSignal also runs with 0 about five times a second, so that a stop asked for before the
// server was ready can be carried out once it is.
class SignalWatcher
{
public:
    explicit SignalWatcher(std::function<void(int signal)> onSignal);
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher &) = delete;
    SignalWatcher &operator=(const SignalWatcher &) = delete;

private:
    std::function<void(int)> m_onSignal;
    std::thread m_thread;
};
