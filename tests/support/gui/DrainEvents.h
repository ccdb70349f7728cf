#pragma once

#include <QCoreApplication>

namespace paneprobe::test {

// Runs the deferred deletions and other posted events.
inline void drainEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace paneprobe::test
