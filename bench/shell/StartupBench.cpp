// Time from a program's start to its first window being mapped, as an X
// client watching the root window sees it: Paneprobe on a first launch, and
// xmessage for comparison. Run in a private X session (scripts/bench).
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <fcntl.h>
#include <poll.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// A connection that hears every top-level window that maps.
class MapWatcher {
  public:
    MapWatcher() : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        std::unique_ptr<xcb_get_input_focus_reply_t, FreeDeleter>(
            xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~MapWatcher() { xcb_disconnect(c_); }

    bool ok() const { return root_ != XCB_WINDOW_NONE; }

    // Drops what arrived before the launch.
    void drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_))
            std::free(event);
    }

    // When the next managed (not override-redirect) top-level window mapped.
    std::optional<Clock::time_point> waitForMap(std::chrono::seconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                                    !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
                std::free(event);
                if (mapped)
                    return Clock::now();
            }
            if (xcb_connection_has_error(c_))
                return std::nullopt;
            pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
            poll(&fd, 1, 100);
        }
        return std::nullopt;
    }

  private:
    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

pid_t spawn(std::vector<std::string> command) {
    std::vector<char*> argv;
    for (auto& part : command)
        argv.push_back(part.data());
    argv.push_back(nullptr);
    // The programs' own messages would drown the figures.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

void stop(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// One launch per iteration; the reported time is start to map.
void timeLaunches(benchmark::State& state, const std::vector<std::string>& command, bool freshProfile) {
    MapWatcher watcher;
    if (!watcher.ok()) {
        state.SkipWithError("no X display");
        return;
    }
    for (auto _ : state) {
        std::filesystem::path profile;
        if (freshProfile) {
            // A first launch: no saved settings or frame, no running instance to hand over to.
            char pattern[] = "/tmp/paneprobe-startup-XXXXXX";
            profile = mkdtemp(pattern);
            std::filesystem::create_directory(profile / "config");
            setenv("XDG_CONFIG_HOME", (profile / "config").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", profile.c_str(), 1);
        }
        watcher.drain();
        const auto start = Clock::now();
        const pid_t pid = spawn(command);
        const auto mapped = pid > 0 ? watcher.waitForMap(std::chrono::seconds(10)) : std::nullopt;
        if (pid > 0)
            stop(pid);
        if (freshProfile)
            std::filesystem::remove_all(profile);
        if (!mapped) {
            state.SkipWithError("no window was mapped");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(*mapped - start).count());
    }
}

void BM_PaneprobeStartToMainWindow(benchmark::State& state) {
    timeLaunches(state, {PANEPROBE_APP_EXECUTABLE}, true);
}

void BM_XmessageStartToWindow(benchmark::State& state) {
    timeLaunches(state, {"/usr/bin/xmessage", "Paneprobe startup benchmark"}, false);
}

BENCHMARK(BM_PaneprobeStartToMainWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmessageStartToWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
