// Parsing the window-list reader's replies into the facts of a window.
#include "platform/x11/XWindowReader.h"

#include "platform/ThisProcess.h"

#include <limits>
#include <utility>

namespace paneprobe {

namespace {

std::optional<std::int32_t> validPid(std::optional<std::uint32_t> value) {
    if (!value || *value == 0 ||
        *value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

// Only the exact name counts: "box.evil.example" is not "box".
bool sameHost(std::string_view a, std::string_view b) {
    return !a.empty() && a == b;
}

} // namespace

namespace XWindowReader {

std::vector<WindowType> windowTypes(const XProperty& property, const AtomTable& atoms) {
    std::vector<WindowType> types;
    for (const std::uint32_t value : XProperties::values32(property, XCB_ATOM_ATOM)) {
        const auto atom = atoms.find(value);
        if (!atom) {
            continue;
        }
        switch (*atom) {
        case XAtom::NET_WM_WINDOW_TYPE_NORMAL:
            types.push_back(WindowType::Normal);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_DIALOG:
            types.push_back(WindowType::Dialog);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_UTILITY:
            types.push_back(WindowType::Utility);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_TOOLBAR:
            types.push_back(WindowType::Toolbar);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_SPLASH:
            types.push_back(WindowType::Splash);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_MENU:
            types.push_back(WindowType::Menu);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_DROPDOWN_MENU:
            types.push_back(WindowType::DropdownMenu);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_POPUP_MENU:
            types.push_back(WindowType::PopupMenu);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_TOOLTIP:
            types.push_back(WindowType::Tooltip);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_NOTIFICATION:
            types.push_back(WindowType::Notification);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_COMBO:
            types.push_back(WindowType::Combo);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_DND:
            types.push_back(WindowType::Dnd);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_DOCK:
            types.push_back(WindowType::Dock);
            break;
        case XAtom::NET_WM_WINDOW_TYPE_DESKTOP:
            types.push_back(WindowType::Desktop);
            break;
        default:
            break;
        }
    }
    return types;
}

WindowStates windowStates(const XProperty& property, const AtomTable& atoms) {
    WindowStates states;
    for (const std::uint32_t value : XProperties::values32(property, XCB_ATOM_ATOM)) {
        const auto atom = atoms.find(value);
        if (!atom) {
            continue;
        }
        switch (*atom) {
        case XAtom::NET_WM_STATE_HIDDEN:
            states.hidden = true;
            break;
        case XAtom::NET_WM_STATE_ABOVE:
            states.above = true;
            break;
        case XAtom::NET_WM_STATE_BELOW:
            states.below = true;
            break;
        case XAtom::NET_WM_STATE_SKIP_TASKBAR:
            states.skipTaskbar = true;
            break;
        case XAtom::NET_WM_STATE_SKIP_PAGER:
            states.skipPager = true;
            break;
        default:
            break;
        }
    }
    return states;
}

std::optional<double> opacity(const XProperty& property) {
    const auto value = XProperties::first32(property, XCB_ATOM_CARDINAL);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<double>(*value) / 4294967295.0;
}

WindowFacts parse(const RawWindow& raw, const AtomTable& atoms, Point origin, std::string_view hostName) {
    WindowFacts facts;
    facts.id = raw.client;
    // The server knows the pid of the client's connection, and no client can
    // change it; it is the host's pid also for a client in a pid namespace of
    // its own. _NET_WM_PID, which any client may set to any pid, counts only
    // when the server knows none and the client says it runs on this host.
    facts.pid = validPid(raw.resourcePid);
    if (!facts.pid) {
        const auto machine = XProperties::anyText(raw.clientMachine, atoms);
        if (machine && sameHost(*machine, hostName)) {
            facts.pid = validPid(XProperties::first32(raw.netWmPid, XCB_ATOM_CARDINAL));
            // Our own windows are known by our connections, never by a pid
            // a window sets: a claim of ours names no process.
            if (facts.pid == ThisProcess::pid()) {
                facts.pid.reset();
            }
            facts.pidClaimed = facts.pid.has_value();
        }
    }
    facts.title = XProperties::utf8Text(raw.netWmName, atoms);
    if (!facts.title) {
        facts.title = XProperties::anyText(raw.wmName, atoms);
    }
    auto wmClass = XProperties::wmClass(raw.wmClass);
    facts.instanceName = std::move(wmClass.instanceName);
    facts.className = std::move(wmClass.className);

    // The border lies outside the window's own area: a top-level window
    // covers it too, and a frame's border lies outside the extents.
    auto grow = [](const Rect& r, double left, double right, double top, double bottom) {
        return Rect(r.origin.x - left, r.origin.y - top, r.size.width + left + right,
                    r.size.height + top + bottom);
    };
    const double border = raw.topBorder;
    const bool reparented = raw.client != raw.frame;
    Rect frame = reparented ? raw.clientRect : grow(raw.clientRect, border, border, border, border);
    // Only a client inside a frame has one around it: a window manager that
    // died leaves the property on clients that are back on the root.
    const auto extents = reparented ? XProperties::frameExtents(raw.frameExtents) : std::nullopt;
    if (extents) {
        frame = grow(frame, extents->left, extents->right, extents->top, extents->bottom);
        if (reparented) {
            frame = grow(frame, border, border, border, border);
        }
    } else if (reparented && raw.frameRect) {
        // A window manager that tells no extents (twm, mwm): the frame itself.
        frame = *raw.frameRect;
    }
    facts.frame =
        Rect(frame.origin.x - origin.x, frame.origin.y - origin.y, frame.size.width, frame.size.height);

    facts.types = windowTypes(raw.windowType, atoms);
    facts.transient = raw.transientFor.type == XCB_ATOM_WINDOW && raw.transientFor.format == 32 &&
                      raw.transientFor.bytes.size() >= 4;
    facts.states = windowStates(raw.netWmState, atoms);
    facts.alpha = opacity(raw.opacity).value_or(1.0);
    facts.overrideRedirect = raw.overrideRedirect;
    facts.managed = raw.managed;
    facts.viewable = raw.viewable;
    facts.acceptsDelete = XProperties::listsAtom(raw.protocols, atoms[XAtom::WM_DELETE_WINDOW]);
    return facts;
}

} // namespace XWindowReader

WindowType WindowFacts::effectiveType() const {
    if (!types.empty()) {
        return types.front();
    }
    return transient ? WindowType::Dialog : WindowType::Normal;
}

std::int64_t WindowFacts::layer() const {
    if (!types.empty()) {
        switch (types.front()) {
        case WindowType::Desktop:
            return WindowLevels::desktop;
        case WindowType::Dock:
            return WindowLevels::dock;
        case WindowType::Notification:
            return WindowLevels::notification;
        case WindowType::PopupMenu:
        case WindowType::DropdownMenu:
        case WindowType::Combo:
            return WindowLevels::menu;
        case WindowType::Tooltip:
            return WindowLevels::tooltip;
        case WindowType::Dnd:
            return WindowLevels::dnd;
        default:
            break;
        }
    }
    if (overrideRedirect) {
        return WindowLevels::overrideRedirect;
    }
    if (states.above) {
        return WindowLevels::above;
    }
    if (states.below) {
        return WindowLevels::below;
    }
    return WindowLevels::normal;
}

} // namespace paneprobe
