/*
 * Supplies a made-up desktop and a completion recorder for the session unit tests.
 * FakeDesktop::environment hands out InspectionEnvironment callbacks that capture this and read
 * its fields live. A test can therefore move the mouse, edit windows, swap the icon or advance now
 * after a session exists, and the next tick sees the change. reads and iconLookups count how often
 * the session asked. Delivered keeps the call count and the last result given to its completion.
 * Both objects must outlive any session holding their callbacks.
 */
#pragma once

#include "app/inspection/InspectionEnvironment.h"
#include "app/model/InspectionResult.h"
#include "tests/support/gui/DrainEvents.h"

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace paneprobe::test {

// A desktop of made-up windows with a clock that moves only when told, for
// the sessions' logic without an X server. Nothing is ever ticked by a
// timer: tests call tick() themselves.
struct FakeDesktop {
    // The clock starts one hour past the clock's epoch, and only advance moves it.
    InspectionEnvironment::Clock::time_point now{std::chrono::hours(1)};
    Point mouse{250, 250};
    std::vector<WindowInfo> windows;
    // Counts each call of the windows callback, so tests can tell when a tick re-reads the
    // snapshot.
    int reads = 0;
    int iconLookups = 0;
    QIcon icon;

    // Three windows stacked over (250, 250), front to back.
    FakeDesktop() {
        // All three frames contain (250, 250), and each is larger than the one before. The loop
        // gives them ids 10, 11 and 12, stackIndex 0, 1 and 2, and the same owner PID 4242.
        const Rect frames[] = {Rect(200, 200, 200, 100), Rect(150, 150, 300, 200), Rect(100, 100, 400, 300)};
        for (std::uint32_t i = 0; i < 3; ++i) {
            WindowInfo window;
            window.id = 10 + i;
            window.ownerPID = 4242;
            window.ownerName = "Fixture";
            window.bounds = frames[i];
            window.isOnScreen = true;
            window.stackIndex = i;
            windows.push_back(window);
        }
    }

    InspectionEnvironment environment() {
        InspectionEnvironment environment;
        environment.now = [this] { return now; };
        environment.displays = [] {
            return std::vector<DisplayInfo>{DisplayInfo{1, "main", Rect(0, 0, 800, 600), 1.0, true}};
        };
        // No monitors are reported, only the one display.
        environment.screens = [] { return std::vector<Monitor>{}; };
        environment.mouseLocation = [this] { return mouse; };
        environment.windows = [this] {
            ++reads;
            return windows;
        };
        // Owner lookup always answers with an empty Owners.
        environment.owners = [](const std::vector<WindowInfo>&) { return InspectionEnvironment::Owners{}; };
        environment.applicationIcon = [this](std::int32_t) {
            ++iconLookups;
            return icon;
        };
        // Both intervals are an hour, so no real timer fires during a test and only explicit tick
        // calls advance the session.
        environment.tickInterval = std::chrono::hours(1);
        environment.countdownStep = std::chrono::hours(1);
        return environment;
    }

    void advance(std::chrono::milliseconds step) { now += step; }
};

// What a completion received.
struct Delivered {
    int calls = 0;
    std::optional<InspectionResult> result;

    // The lambda captures this. Each call adds one to calls and replaces result, so a second
    // delivery would overwrite the first.
    std::function<void(std::optional<InspectionResult>)> completion() {
        return [this](std::optional<InspectionResult> delivered) {
            ++calls;
            result = std::move(delivered);
        };
    }
};

} // namespace paneprobe::test
