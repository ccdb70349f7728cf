#pragma once

#include "core/Rect.h"
#include "core/Result.h"
#include "core/WindowInfo.h"
#include "platform/x11/Accessibility.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace paneprobe {

// Closes one window through its application's Accessibility tree, exactly
// as a user pressing its close button would. The window list and that tree
// share no identifier, so the window is matched by geometry and title, and
// nothing is done whenever the match could hit another window. Main thread
// only; stateless.
namespace AccessibilityWindowService {

// Whether closing is possible.
struct Match {
    enum class Kind { unique, unavailable };

    Kind kind = Kind::unavailable;
    // The user-facing reason; empty for unique.
    std::string reason;

    // Exactly one Accessibility window matches and it has a close button.
    static Match unique() { return {Kind::unique, {}}; }
    static Match unavailable(std::string reason) { return {Kind::unavailable, std::move(reason)}; }

    bool isUnique() const { return kind == Kind::unique; }
    bool operator==(const Match&) const = default;
};

struct Failure {
    // A complete English sentence for the user.
    std::string message;

    bool operator==(const Failure&) const = default;
};

// The element's "AXPosition" and "AXSize" as a rectangle in the window
// list's space; absent unless both read as geometry values of their types.
std::optional<Rect> frame(const AXUIElement& element);

// The Accessibility window of the window's owner that matches its bounds
// (and its title, when it has one and the element's title can be read).
Result<AXUIElement, Failure> element(const WindowInfo& window);

// The window element's close button, when it has one.
std::optional<AXUIElement> closeButton(const AXUIElement& window);

// `sameProcess` is the freshly listed windows of the same owner pid, on
// screen or not; the window itself may be among them.
Match closeAvailability(const WindowInfo& window, const std::vector<WindowInfo>& sameProcess);

// Presses the window's close button. Success means the press was delivered;
// the application may still keep the window.
Result<std::monostate, Failure> close(const WindowInfo& window, const std::vector<WindowInfo>& sameProcess);

} // namespace AccessibilityWindowService

} // namespace paneprobe
