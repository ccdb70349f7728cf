// The Accessibility stand-in with no window manager: a press of the close
// button reaches the client itself as WM_DELETE_WINDOW.
#include "platform/x11/Accessibility.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace paneprobe {
namespace {

// Deleter for xcb replies and events, which xcb hands out to be released with free.
struct Free {
    void operator()(void* p) const { std::free(p); }
};

// A bare client whose events the test reads itself.
class RawClient {
  public:
    // The root is set only when the connection has no error, so ok() also reports whether
    // connecting worked.
    RawClient() : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_) == 0) {
            root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        }
    }
    ~RawClient() { xcb_disconnect(c_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool ok() const { return root_ != XCB_WINDOW_NONE; }

    // Interning with only_if_exists 0 creates the atom if needed. A failed reply yields
    // XCB_ATOM_NONE.
    xcb_atom_t atom(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, Free> reply(xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // The title, this process's pid and, optionally, WM_DELETE_WINDOW are set before mapping, so
    // the window is complete by the time it can be seen. Without the flag WM_PROTOCOLS is never
    // written, and the second test relies on that.
    xcb_window_t show(const std::string& title, bool deleteProtocol) {
        const xcb_window_t window = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, root_, 20, 30, 200, 120, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                            static_cast<std::uint32_t>(title.size()), title.data());
        const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                            &pid);
        if (deleteProtocol) {
            const xcb_atom_t protocol = atom("WM_DELETE_WINDOW");
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom("WM_PROTOCOLS"), XCB_ATOM_ATOM, 32, 1,
                                &protocol);
        }
        xcb_map_window(c_, window);
        // A round trip: without a window manager the window is viewable now.
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        return window;
    }

    // The first client message that arrives within the time-out.
    std::unique_ptr<xcb_client_message_event_t, Free>
    waitForClientMessage(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            // The mask 0x7F clears the sent-event bit, so a message delivered through SendEvent
            // still matches XCB_CLIENT_MESSAGE. Every other event is freed and skipped.
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                    return std::unique_ptr<xcb_client_message_event_t, Free>(
                        reinterpret_cast<xcb_client_message_event_t*>(event));
                }
                std::free(event);
            }
            // The time left is recomputed after each drain. poll then sleeps until the socket is
            // readable or the deadline passes, and the loop drains again; an unrelated event just
            // costs another pass.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return nullptr;
            }
            pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(left.count()));
        }
    }

  private:
    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

// This process's window element with the given title.
std::optional<AXUIElement> ownWindow(const std::string& title) {
    const AXAttributeRead read =
        AXUIElement::createApplication(::getpid()).copyAttributeValue(kAXWindowsAttribute);
    if (read.error != AXError::success) {
        return std::nullopt;
    }
    // std::get throws bad_variant_access unless the attribute holds a vector of elements.
    for (const AXUIElement& element : std::get<std::vector<AXUIElement>>(*read.value)) {
        const AXAttributeRead name = element.copyAttributeValue(kAXTitleAttribute);
        if (name.value && std::get<std::string>(*name.value) == title) {
            return element;
        }
    }
    return std::nullopt;
}

// With no window manager the element reports the exact geometry the window was created with.
// Pressing its close button must reach the client as a WM_PROTOCOLS message naming
// WM_DELETE_WINDOW.
TEST(AccessibilityNoWindowManagerTest, PressSendsDeleteWindowToTheClient) {
    RawClient client;
    ASSERT_TRUE(client.ok());
    const xcb_window_t window = client.show("Closable", true);

    const auto element = ownWindow("Closable");
    ASSERT_TRUE(element);
    const AXAttributeRead position = element->copyAttributeValue(kAXPositionAttribute);
    const AXAttributeRead size = element->copyAttributeValue(kAXSizeAttribute);
    ASSERT_EQ(position.error, AXError::success);
    ASSERT_EQ(size.error, AXError::success);
    EXPECT_EQ(std::get<AXValue>(*position.value).point(), (Point{20, 30}));
    EXPECT_EQ(std::get<AXValue>(*size.value).size(), (Size{200, 120}));
    // The size value answers point() with nullopt, so each AXValue answers only for its own kind.
    EXPECT_EQ(std::get<AXValue>(*size.value).point(), std::nullopt) << "a size is no point";

    const AXAttributeRead button = element->copyAttributeValue(kAXCloseButtonAttribute);
    ASSERT_EQ(button.error, AXError::success);
    ASSERT_EQ(std::get<AXUIElement>(*button.value).performAction(kAXPressAction), AXError::success);

    // Five seconds leave room for the message to travel through the server back to this
    // connection.
    const auto message = client.waitForClientMessage(std::chrono::seconds(5));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->window, window);
    EXPECT_EQ(message->type, client.atom("WM_PROTOCOLS"));
    EXPECT_EQ(message->data.data32[0], client.atom("WM_DELETE_WINDOW"));
}

// A window lacking WM_DELETE_WINDOW in WM_PROTOCOLS reports no close button. The window element
// itself refuses a press and still has the window role.
TEST(AccessibilityNoWindowManagerTest, WindowWithoutTheProtocolHasNoCloseButton) {
    RawClient client;
    ASSERT_TRUE(client.ok());
    client.show("Not closable", false);

    const auto element = ownWindow("Not closable");
    ASSERT_TRUE(element);
    EXPECT_EQ(element->copyAttributeValue(kAXCloseButtonAttribute).error, AXError::noValue);
    EXPECT_EQ(element->performAction(kAXPressAction), AXError::actionUnsupported)
        << "only buttons are pressed";
    const AXAttributeRead role = element->copyAttributeValue(kAXRoleAttribute);
    ASSERT_EQ(role.error, AXError::success);
    EXPECT_EQ(std::get<std::string>(*role.value), kAXWindowRole);
    // The element reports an attribute it does not support as attributeUnsupported, which is
    // distinct from the noValue given for the missing close button.
    EXPECT_EQ(element->copyAttributeValue("AXMinimized").error, AXError::attributeUnsupported);
}

} // namespace
} // namespace paneprobe
