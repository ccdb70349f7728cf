#pragma once

#include "app/detail/WindowDetailModel.h"
#include "app/services/ProcessMetadataService.h"
#include "app/services/RestartCoordinator.h"
#include "app/services/WindowEnumerationService.h"
#include "tests/support/FixtureProcess.h"
#include "tests/support/ProcessControlSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace paneprobe::test {

inline std::vector<WindowInfo> listedWindowsOf(std::int32_t pid) {
    auto all = WindowEnumerationService::windows(WindowEnumerationService::Scope::all, true);
    std::erase_if(all, [pid](const WindowInfo& w) { return w.ownerPID != pid; });
    return all;
}

inline std::optional<WindowInfo> titledWindow(std::int32_t pid, const std::string& title) {
    for (const WindowInfo& window : listedWindowsOf(pid)) {
        if (window.title == title)
            return window;
    }
    return std::nullopt;
}

// The listed window with this id, of whatever owner.
inline std::optional<WindowInfo> listedWindow(std::uint32_t id) {
    for (const WindowInfo& window :
         WindowEnumerationService::windows(WindowEnumerationService::Scope::all, true)) {
        if (window.id == id)
            return window;
    }
    return std::nullopt;
}

// The window with this id once the program lists it; none when it is not
// listed within `timeout`.
inline std::optional<WindowInfo>
waitForListedWindow(std::uint32_t id, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::optional<WindowInfo> listed;
    runUntil([&] { return (listed = listedWindow(id)).has_value(); }, timeout);
    return listed;
}

// The model's property with this key; none when it has no such property.
inline const DetailProperty* property(const WindowDetailModel& model, const std::string& key) {
    const auto& list = model.properties();
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const DetailProperty& p) { return p.key == key; });
    return it == list.end() ? nullptr : &*it;
}

// The fixture's main window: titled, wide, with a close button.
inline constexpr const char* kMainTitle = "Paneprobe Fixture";

// Counts the gatherings of process facts and passes them on.
struct CountingGatherer {
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);

    WindowDetailModel::DetailsGatherer gatherer() const {
        return [calls = calls](std::int32_t pid, const std::optional<std::string>& name) {
            ++*calls;
            return ProcessMetadataService::details(pid, name);
        };
    }
};

// Quick follow-ups, so the tests need not wait as long as a user would.
inline WindowDetailModel::Options quickOptions() {
    using namespace std::chrono_literals;
    WindowDetailModel::Options options;
    options.timing.closeFollowUp = 300ms;
    options.timing.quitWait = 1500ms;
    options.timing.forceQuitWait = 3000ms;
    options.timing.restart = {100ms, 3000ms, 50ms};
    return options;
}

inline std::unique_ptr<WindowDetailModel> makeModel(const WindowInfo& window,
                                                    WindowDetailModel::Options options = quickOptions()) {
    return std::make_unique<WindowDetailModel>(window, std::vector<WindowInfo>{window},
                                               std::vector<Candidate>{}, std::vector<DisplayInfo>{},
                                               std::move(options));
}

inline bool loaded(WindowDetailModel& model) {
    model.load();
    return runUntil([&] { return !model.loading(); }, std::chrono::seconds(10));
}

// The process runs: it exists and has not exited unreaped.
inline bool alive(pid_t pid) {
    return pid > 0 && ::kill(pid, 0) == 0 && !ProcFs::isZombie(pid);
}

// The process actions of the model for a window it shows: Force Quit, Quit
// and the restart's quit. Each must be refused with `refusal`.
inline void expectEveryActionRefused(WindowDetailModel& model, const std::string& refusal) {
    EXPECT_EQ(model.protection().reason(), refusal);
    for (bool force : {true, false}) {
        model.quit(force);
        EXPECT_EQ(model.message(), refusal);
    }
    model.beginRestart();
    ASSERT_NE(model.restart(), nullptr);
    EXPECT_TRUE(
        runUntil([&] { return model.restart()->phase().kind() == RestartCoordinator::Phase::Kind::failed; },
                 std::chrono::seconds(5)));
    EXPECT_EQ(model.restart()->phase(), RestartCoordinator::Phase::failed(refusal));
}

// A fixture whose windows are listed with an application record.
class DetailFixture {
  public:
    explicit DetailFixture(std::vector<std::string> arguments = {}) : process(std::move(arguments)) {
        if (process.started()) {
            process.waitForWindows();
            inspectedDetails(process.pid());
        }
    }
    std::optional<WindowInfo> window(const std::string& title = kMainTitle) const {
        return titledWindow(process.pid(), title);
    }

    FixtureProcess process;
};

// Tests that start a fixture of their own.
class LiveFixtureTest : public ::testing::Test {
  protected:
    // Starts the fixture; `acts`: the test quits it, which the protection
    // policy refuses for root's processes, so it is skipped for root.
    void start(std::vector<std::string> arguments = {}, bool acts = false) {
        if (acts && runsAsRoot())
            GTEST_SKIP() << "the protection policy refuses root's processes";
        fixture.emplace(std::move(arguments));
        ASSERT_TRUE(fixture->process.started()) << fixture->process.launchError();
        const auto found = fixture->window();
        ASSERT_TRUE(found);
        main = *found;
    }
    // The start failed or skipped the test.
    bool stopped() const { return IsSkipped() || HasFatalFailure(); }

    std::optional<DetailFixture> fixture;
    WindowInfo main;
};

} // namespace paneprobe::test
