#pragma once

#include "errors/EventGuard.h"
#include "host_export.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <type_traits>

// Runs the exit handler of a control through the event guard. When the handler fails, the focus
// goes back to the control it checked (when that can take it): as on the desktop, an exit check
// that raises keeps the user in the box whose text it refused.
HOST_EXPORT bool runExitGuarded(QWidget *control, const std::function<void()> &handler);

// Connects a control's exit signal to its handler through runExitGuarded. The handler is a member
// function of the receiver taking the control as sender, or a callable taking nothing.
template<class Sender, class Signal, class Receiver, class Handler>
QMetaObject::Connection connectExit(Sender *sender, Signal signal, QWidget *control,
                                    Receiver *receiver, Handler handler)
{
    QPointer<QWidget> checked(control);
    return QObject::connect(sender, signal, receiver, [checked, receiver, handler] {
        runExitGuarded(checked.data(), [&] {
            if constexpr (std::is_member_function_pointer_v<Handler>)
                std::invoke(handler, receiver, static_cast<QObject *>(checked.data()));
            else
                std::invoke(handler);
        });
    });
}
