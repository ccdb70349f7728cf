/*
 * Closes a window through its owner's Accessibility tree. element() reads the owner's window list,
 * keeps elements with the window role, and matches by geometry and, where it can be read, by
 * title, requiring exactly one match. closeAvailability and close both refuse when another
 * same-process window has the same geometry; they then find the element and its close button, and
 * close presses it. The user-facing texts come from the Wording table.
 */
#include "app/services/AccessibilityWindowService.h"

#include "app/services/Wording.h"
#include "core/TextCompare.h"

#include <cmath>

namespace paneprobe::AccessibilityWindowService {

namespace {

constexpr float kMessagingTimeout = 1.0F;

// Each of minimum x, minimum y, width and height differs by less than a point.
bool sameGeometry(const Rect& a, const Rect& b) {
    // 100.4 against 100.0 counts as the same; 101.0 against 100.0 does not, because the test is
    // strict.
    return std::abs(a.minX() - b.minX()) < 1.0 && std::abs(a.minY() - b.minY()) < 1.0 &&
           std::abs(a.width() - b.width()) < 1.0 && std::abs(a.height() - b.height()) < 1.0;
}

std::size_t twinCount(const WindowInfo& window, const std::vector<WindowInfo>& sameProcess) {
    std::size_t count = 0;
    for (const WindowInfo& other : sameProcess) {
        // Skipping the window's own id lets callers pass a list that includes it.
        if (other.id != window.id && sameGeometry(other.bounds, window.bounds)) {
            ++count;
        }
    }
    return count;
}

std::string errorNumber(AXError error) {
    return std::to_string(static_cast<std::int32_t>(error));
}

std::optional<std::string> textAttribute(const AXUIElement& element, std::string_view attribute) {
    AXAttributeRead read = element.copyAttributeValue(attribute);
    // Failed reads, absent values and values of another type all give nullopt.
    if (read.error != AXError::success || !read.value) {
        return std::nullopt;
    }
    if (const auto* text = std::get_if<std::string>(&*read.value)) {
        return *text;
    }
    return std::nullopt;
}

std::optional<AXValue> valueAttribute(const AXUIElement& element, std::string_view attribute) {
    AXAttributeRead read = element.copyAttributeValue(attribute);
    if (read.error != AXError::success || !read.value) {
        return std::nullopt;
    }
    if (const auto* value = std::get_if<AXValue>(&*read.value)) {
        return *value;
    }
    return std::nullopt;
}

Failure fail(std::string message) {
    return Failure{std::move(message)};
}

} // namespace

std::optional<Rect> frame(const AXUIElement& element) {
    const auto position = valueAttribute(element, kAXPositionAttribute);
    const auto size = valueAttribute(element, kAXSizeAttribute);
    // A rectangle needs both attributes, and each must hold geometry of its kind.
    if (!position || !size) {
        return std::nullopt;
    }
    const auto origin = position->point();
    const auto extent = size->size();
    if (!origin || !extent) {
        return std::nullopt;
    }
    return Rect(*origin, *extent);
}

Result<AXUIElement, Failure> element(const WindowInfo& window) {
    using R = Result<AXUIElement, Failure>;
    const AXUIElement application = AXUIElement::createApplication(window.ownerPID);
    application.setMessagingTimeout(kMessagingTimeout);

    AXAttributeRead read = application.copyAttributeValue(kAXWindowsAttribute);
    const std::vector<AXUIElement>* list = nullptr;
    if (read.error == AXError::success && read.value) {
        list = std::get_if<std::vector<AXUIElement>>(&*read.value);
    }
    // Covers both a failed read and a value that is not an element list.
    if (!list) {
        // A read that succeeded without a list of elements reports code 0.
        return R::failure(fail(fill(Wording::table().closeWindowsUnreadable, {errorNumber(read.error)})));
    }

    std::vector<AXUIElement> windows;
    for (const AXUIElement& candidate : *list) {
        // An element whose role can't be read compares unequal and is left out.
        if (textAttribute(candidate, kAXRoleAttribute) == kAXWindowRole) {
            windows.push_back(candidate);
        }
    }
    if (windows.empty()) {
        return R::failure(fail(Wording::table().closeNoWindows));
    }

    const std::optional<std::string> title = window.displayTitle();
    std::vector<AXUIElement> candidates;
    for (const AXUIElement& candidate : windows) {
        const auto candidateFrame = frame(candidate);
        // Elements without a readable frame can't be matched and are skipped.
        if (!candidateFrame || !sameGeometry(*candidateFrame, window.bounds)) {
            continue;
        }
        // With no display title, geometry alone decides.
        if (title) {
            // A title that cannot be read does not rule the candidate out. The
            // element's title is raw, so it is trimmed as the window's was.
            const auto candidateTitle = textAttribute(candidate, kAXTitleAttribute);
            if (candidateTitle && !optionalTextEqual(trimmedTitle(*candidateTitle), title)) {
                continue;
            }
        }
        candidates.push_back(candidate);
    }
    if (candidates.empty()) {
        return R::failure(fail(Wording::table().closeNoMatch));
    }
    // With two matches the message reports 2, and nothing is chosen.
    if (candidates.size() > 1) {
        return R::failure(fail(fill(Wording::table().closeAmbiguous, {std::to_string(candidates.size())})));
    }
    return candidates.front();
}

std::optional<AXUIElement> closeButton(const AXUIElement& window) {
    AXAttributeRead read = window.copyAttributeValue(kAXCloseButtonAttribute);
    if (read.error != AXError::success || !read.value) {
        return std::nullopt;
    }
    if (const auto* button = std::get_if<AXUIElement>(&*read.value)) {
        return *button;
    }
    return std::nullopt;
}

Match closeAvailability(const WindowInfo& window, const std::vector<WindowInfo>& sameProcess) {
    // One twin gives "2 windows …", counting the window itself.
    if (const std::size_t twins = twinCount(window, sameProcess); twins > 0) {
        return Match::unavailable(
            std::to_string(twins + 1) +
            " windows of this app share the same position and size, so Paneprobe cannot tell "
            "which one Close would affect. Quit or restart the app instead.");
    }
    // Permission is checked before any element is searched.
    if (!Accessibility::isProcessTrusted()) {
        return Match::unavailable(Wording::table().closeNeedsPermission);
    }
    auto found = element(window);
    if (!found) {
        return Match::unavailable(found.error().message);
    }
    if (!closeButton(found.value())) {
        return Match::unavailable("The app does not offer a close button for this window.");
    }
    return Match::unique();
}

Result<std::monostate, Failure> close(const WindowInfo& window, const std::vector<WindowInfo>& sameProcess) {
    using R = Result<std::monostate, Failure>;
    // Re-checks for twins itself, since the geometry may have changed since the availability
    // check.
    if (twinCount(window, sameProcess) > 0) {
        return R::failure(fail("Several windows share this position and size."));
    }
    auto found = element(window);
    if (!found) {
        // The failure from element() is passed on unchanged.
        return R::failure(found.error());
    }
    const auto button = closeButton(found.value());
    if (!button) {
        return R::failure(fail("No close button."));
    }
    // A non-success code is reported with its number; success means only that the press was
    // delivered.
    if (const AXError error = button->performAction(kAXPressAction); error != AXError::success) {
        return R::failure(fail(fill(Wording::table().closeRefused, {errorNumber(error)})));
    }
    return std::monostate{};
}

} // namespace paneprobe::AccessibilityWindowService
