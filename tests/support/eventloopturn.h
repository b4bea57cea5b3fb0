#pragma once

// Acting from inside a modal loop or a long run once a state is reached, without a timer.
#include <QCoreApplication>
#include <QMetaObject>

#include <functional>

namespace testsupport {

// Runs `act` from the event loop once `ready` holds; asked again at every turn of the loop,
// and no more once `context` is gone.
inline void whenReady(QObject* context, std::function<bool()> ready, std::function<void()> act) {
    QMetaObject::invokeMethod(
        context,
        [context, ready = std::move(ready), act = std::move(act)]() mutable {
            if (ready())
                act();
            else
                whenReady(context, std::move(ready), std::move(act));
        },
        Qt::QueuedConnection);
}

}  // namespace testsupport
