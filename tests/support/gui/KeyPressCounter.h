/*
 * Counts the X key presses that reach the application's native event filter between construction
 * and destruction; it only observes, never consuming an event.
 */
#pragma once

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <xcb/xcb.h>

namespace paneprobe::test {

// Counts the key presses that reach Qt's connection while it lives.
class KeyPressCounter : public QAbstractNativeEventFilter {
  public:
    KeyPressCounter() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~KeyPressCounter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    int presses() const { return presses_; }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        // Masking with 0x7F drops the high bit that marks events sent by another client, so sent
        // key presses count as well.
        if (eventType == "xcb_generic_event_t" &&
            (static_cast<xcb_generic_event_t*>(message)->response_type & 0x7F) == XCB_KEY_PRESS)
            ++presses_;
        return false;
    }

  private:
    int presses_ = 0;
};

} // namespace paneprobe::test
