#pragma once

namespace paneprobe {

// What drives the process: the normal application, or one of the launch
// modes. The shared Application calls these on the main thread.
class ApplicationDelegate {
  public:
    virtual ~ApplicationDelegate() = default;

    // At the start of the event loop, in this order.
    virtual void applicationWillFinishLaunching() {}
    virtual void applicationDidFinishLaunching() {}
    // When the user closed the last visible window: whether to quit.
    virtual bool applicationShouldTerminateAfterLastWindowClosed() { return false; }
    // Asked to come forward again (another launch handed over to this one).
    virtual bool applicationShouldHandleReopen(bool hasVisibleWindows) {
        (void)hasVisibleWindows;
        return true;
    }
    // Asked to end by a signal (SIGTERM, SIGINT), before the application
    // terminates: the process's exit status.
    virtual int applicationWasInterrupted(int signalNumber) {
        (void)signalNumber;
        return 0;
    }
    // Just before the event loop ends.
    virtual void applicationWillTerminate() {}
};

} // namespace paneprobe
