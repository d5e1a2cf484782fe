#pragma once

#include "host_export.h"

#include <QObject>

#include <exception>
#include <functional>
#include <type_traits>

// Runs an event handler so that no failure leaves it: a failure that escapes is shown in an error
// dialog through the dialog layer (unless it was shown already, like MensErro's) and swallowed.
// Returns true when the handler ran to its end.
HOST_EXPORT bool runGuarded(const std::function<void()> &handler);

// Shows an escaped failure the way runGuarded does. Used by the application's last-resort handler
// as well; it never throws.
HOST_EXPORT void reportEscapedFailure(std::exception_ptr failure);

// The text the error dialog shows for a failure nobody described.
HOST_EXPORT QString unexpectedFailureText();

namespace guard_detail {

template<class Handler, class Receiver, class... Args>
void invokeHandler(const Handler &handler, Receiver *receiver, QObject *sender, Args &&...args)
{
    if constexpr (std::is_member_function_pointer_v<Handler>) {
        // Handlers in the host's style take the sending control first.
        if constexpr (std::is_invocable_v<Handler, Receiver *, QObject *>)
            std::invoke(handler, receiver, sender);
        else if constexpr (std::is_invocable_v<Handler, Receiver *, Args...>)
            std::invoke(handler, receiver, std::forward<Args>(args)...);
        else
            std::invoke(handler, receiver);
    } else {
        if constexpr (std::is_invocable_v<Handler, Args...>)
            std::invoke(handler, std::forward<Args>(args)...);
        else if constexpr (std::is_invocable_v<Handler, QObject *>)
            std::invoke(handler, sender);
        else
            std::invoke(handler);
    }
}

} // namespace guard_detail

// Connects a signal to a handler that runs through runGuarded. The handler is either a member
// function of the receiver, taking the sender (void h(QObject *sender)), the signal's arguments,
// or nothing; or a callable taking the signal's arguments, the sender, or nothing. The connection
// ends with the sender or the receiver.
template<class Sender, class Signal, class Receiver, class Handler>
QMetaObject::Connection guardedConnect(Sender *sender, Signal signal, Receiver *receiver,
                                       Handler handler,
                                       Qt::ConnectionType type = Qt::AutoConnection)
{
    QObject *source = sender;
    return QObject::connect(
        sender, signal, receiver,
        [handler, receiver, source](auto &&...args) -> void {
            runGuarded([&] {
                guard_detail::invokeHandler(handler, receiver, source,
                                            std::forward<decltype(args)>(args)...);
            });
        },
        type);
}
