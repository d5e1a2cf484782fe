#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

// What the user sees while a server call waits. A quick call gives no sign; one that lasts
// shows the wait cursor and, when no busy animation runs yet, one over the window the user
// acts in, both until the call ends however it ends. Needs a widget application and its
// thread; elsewhere (a program without a GUI, another thread) it does nothing.
class CallWait
{
public:
    // delayMs: how long a call runs before the signs show.
    explicit CallWait(int delayMs);
    ~CallWait();

    CallWait(const CallWait &) = delete;
    CallWait &operator=(const CallWait &) = delete;

private:
    void showSigns();

    std::optional<QTimer> m_timer; // only where the signs can show
    bool m_cursorShown = false;
    QPointer<QWidget> m_indicator; // the busy animation this wait started, if any
};
