#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>
#include <utility>

// Hands the first dialog of type Dialog that becomes the active modal widget to act, once: how a
// test answers a real dialog from inside the dialog's own event loop.
template<typename Dialog>
class ModalWatch
{
public:
    explicit ModalWatch(std::function<void(Dialog *)> act)
        : m_act(std::move(act))
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            m_poll.stop();
            m_found = true;
            m_act(dialog);
        });
        m_poll.start();
    }

    bool found() const { return m_found; }

private:
    std::function<void(Dialog *)> m_act;
    QTimer m_poll;
    bool m_found = false;
};
