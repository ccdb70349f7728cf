#pragma once

#include "core/Rect.h"
#include "platform/x11/X11Clients.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace paneprobe {

// The Accessibility interface over X11. An application element stands for a
// pid; its "AXWindows" are the pid's managed top-level client windows (for
// pid 0, those whose owner is not reported). A window element answers "AXRole" ("AXWindow"), "AXTitle" (the
// window name), "AXPosition" and "AXSize" (the frame, global top-left space) and has an "AXCloseButton" when
// its WM_PROTOCOLS list WM_DELETE_WINDOW; "AXPress" on that button asks for the window to close. Main thread
// only.

// The platform's Accessibility error numbers.
enum class AXError : std::int32_t {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202,
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    noValue = -25212,
};

inline constexpr std::string_view kAXWindowsAttribute = "AXWindows";
inline constexpr std::string_view kAXRoleAttribute = "AXRole";
inline constexpr std::string_view kAXTitleAttribute = "AXTitle";
inline constexpr std::string_view kAXPositionAttribute = "AXPosition";
inline constexpr std::string_view kAXSizeAttribute = "AXSize";
inline constexpr std::string_view kAXCloseButtonAttribute = "AXCloseButton";
inline constexpr std::string_view kAXApplicationRole = "AXApplication";
inline constexpr std::string_view kAXWindowRole = "AXWindow";
inline constexpr std::string_view kAXButtonRole = "AXButton";
inline constexpr std::string_view kAXPressAction = "AXPress";

// A geometry value wrapped as an Accessibility value.
class AXValue {
  public:
    enum class Type : std::int32_t { illegal = 0, cgPoint = 1, cgSize = 2 };

    static AXValue create(Point point) { return AXValue(Type::cgPoint, point.x, point.y); }
    static AXValue create(Size size) { return AXValue(Type::cgSize, size.width, size.height); }

    Type type() const { return type_; }
    // The wrapped value; absent when the value holds the other type.
    std::optional<Point> point() const;
    std::optional<Size> size() const;

    bool operator==(const AXValue&) const = default;

  private:
    AXValue(Type type, double a, double b) : type_(type), a_(a), b_(b) {}
    Type type_;
    double a_;
    double b_;
};

struct AXAttributeRead;

// One Accessibility element: an application, one of its windows or a
// window's close button. Window elements carry the window's facts as they
// were when "AXWindows" was read; a press checks the window afresh.
class AXUIElement {
  public:
    static AXUIElement createApplication(std::int32_t pid);

    // The X server answers for the target application, so no call waits on
    // the application and there is nothing for a time-out to bound; only the
    // argument is checked.
    AXError setMessagingTimeout(float seconds) const;
    AXAttributeRead copyAttributeValue(std::string_view attribute) const;
    AXError performAction(std::string_view action) const;

    std::int32_t pid() const { return pid_; }

    // The same application, window or close button.
    bool operator==(const AXUIElement& other) const;

  private:
    enum class Kind { application, window, closeButton };
    AXUIElement(Kind kind, std::int32_t pid, std::shared_ptr<const ClientWindow> client)
        : kind_(kind), pid_(pid), client_(std::move(client)) {}

    AXAttributeRead windows() const;

    Kind kind_;
    std::int32_t pid_;
    // Null for an application element.
    std::shared_ptr<const ClientWindow> client_;
};

using AXAttributeValue = std::variant<std::string, AXValue, AXUIElement, std::vector<AXUIElement>>;

// The outcome of an attribute read: a value exactly when error is success.
struct AXAttributeRead {
    AXError error = AXError::noValue;
    std::optional<AXAttributeValue> value;
};

namespace Accessibility {

// X11 lets every client read other clients' windows and ask the window
// manager to close them: this program is always a trusted client.
bool isProcessTrusted();

} // namespace Accessibility

} // namespace paneprobe
