#pragma once

#include "platform/x11/XConnection.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paneprobe {

// One window property as the server returned it. Parsers below take these,
// so tests can feed them made-up values; a property of the wrong type or
// format reads as absent.
struct XProperty {
    xcb_atom_t type = XCB_ATOM_NONE; // NONE: the window has no such property
    std::uint8_t format = 0;
    std::vector<std::uint8_t> bytes;

    static XProperty of8(xcb_atom_t type, std::string_view text);
    static XProperty of32(xcb_atom_t type, const std::vector<std::uint32_t>& values);
};

namespace XProperties {

// Sends GetProperty for up to maxLongs 32-bit units of the value.
xcb_get_property_cookie_t request(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                  std::uint32_t maxLongs);
// The reply's type, format and value; an empty property when the window or
// the reply is gone.
XProperty take(xcb_connection_t* c, xcb_get_property_cookie_t cookie);

// UTF-8 with each ill-formed sequence replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);
// Latin-1 (ISO 8859-1) as UTF-8; C1 controls, which are no text, become
// U+FFFD.
std::string latin1ToUtf8(std::string_view bytes);
// ISO 2022 compound text in any character set it carries (through libX11);
// what cannot be decoded becomes U+FFFD.
std::string compoundTextToUtf8(std::string_view bytes);

// A format-8 text of type UTF8_STRING, up to its first NUL.
std::optional<std::string> utf8Text(const XProperty& property, const AtomTable& atoms);
// A format-8 text of type UTF8_STRING, STRING (Latin-1) or COMPOUND_TEXT.
std::optional<std::string> anyText(const XProperty& property, const AtomTable& atoms);

// Format-32 values of the given type; empty for anything else.
std::vector<std::uint32_t> values32(const XProperty& property, xcb_atom_t type);
// An ATOM list (WM_PROTOCOLS, _NET_WM_STATE …) that holds the atom; never
// for XCB_ATOM_NONE.
bool listsAtom(const XProperty& property, xcb_atom_t atom);
// The first format-32 value of the given type.
std::optional<std::uint32_t> first32(const XProperty& property, xcb_atom_t type);

// The window manager's check window, from the reply to the root's
// _NET_SUPPORTING_WM_CHECK (`rootCheck`, the property `checkAtom`): the window
// it names, when that window exists and names itself in the same property.
// The root keeps the property when the window manager dies, its window id
// may pass to another client, and any client can set it: only a window that
// names itself counts. This is the one test of whether a window manager runs.
std::optional<xcb_window_t> supportingWmWindow(xcb_connection_t* c, xcb_atom_t checkAtom,
                                               xcb_get_property_cookie_t rootCheck);

// WM_CLASS: the instance (res_name) and the class (res_class).
struct WmClass {
    std::optional<std::string> instanceName;
    std::optional<std::string> className;
};
WmClass wmClass(const XProperty& property);

// _NET_FRAME_EXTENTS: left, right, top, bottom; absent unless all four are
// present and plausible.
struct FrameExtents {
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    std::uint32_t top = 0;
    std::uint32_t bottom = 0;
};
std::optional<FrameExtents> frameExtents(const XProperty& property);

} // namespace XProperties

} // namespace paneprobe
