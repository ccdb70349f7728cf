#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct xcb_connection_t;

namespace paneprobe::test {

// The fixture application as a child process of a test. It is started
// directly (no shell) with the given arguments and stopped in the destructor:
// SIGTERM, then SIGKILL when it does not end within two seconds.
//
// A reaper thread collects the child as soon as it exits, so a finished
// fixture never lingers as a zombie that would still answer kill(pid, 0).
class FixtureProcess {
  public:
    // The windows of the fixture's default layout.
    static constexpr std::size_t kWindowCount = 7;

    static std::string bundlePath();
    static std::string executablePath();

    explicit FixtureProcess(std::vector<std::string> arguments = {});
    ~FixtureProcess();

    FixtureProcess(const FixtureProcess&) = delete;
    FixtureProcess& operator=(const FixtureProcess&) = delete;

    bool started() const { return m_pid > 0; }
    // Why the launch failed; empty when it started.
    const std::string& launchError() const { return m_launchError; }
    pid_t pid() const { return m_pid; }

    // The viewable client windows whose _NET_WM_PID is the fixture's pid, in
    // no particular order. Works with and without a reparenting window manager.
    std::vector<std::uint32_t> windows();

    // Waits until at least `count` such windows are viewable, woken by the
    // X server's map and property events. Gives the windows found last, which
    // are fewer than `count` on a timeout.
    std::vector<std::uint32_t> waitForWindows(std::size_t count = kWindowCount,
                                              std::chrono::milliseconds timeout = std::chrono::seconds(4));

    bool isRunning() const;
    // True once the process has exited (and been reaped) within the timeout.
    bool waitForExit(std::chrono::milliseconds timeout);
    // The raw wait status, once the process has exited.
    std::optional<int> waitStatus() const;

    void sendSignal(int signalNumber);
    // SIGTERM, then SIGKILL after `grace`; waits until the process is gone.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(2));

  private:
    xcb_connection_t* connection();
    void reap();

    pid_t m_pid = -1;
    std::string m_launchError;
    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_pidAtom = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_exitedCondition;
    bool m_exited = false;
    std::optional<int> m_waitStatus;
    std::thread m_reaper;
};

} // namespace paneprobe::test
