// The properties the window-list reader asks of each listed window, and the
// requests and replies of one window's facts.
#pragma once

#include "platform/x11/XFrameClients.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace paneprobe::XWindowReader {

// Read limits in 32-bit units; longer values are cut, never trusted whole.
constexpr std::uint32_t kTextLongs = 16384;
constexpr std::uint32_t kClassLongs = 1024;
constexpr std::uint32_t kAtomListLongs = 64;

// The properties read of a listed window, and where each goes.
enum class Slot : std::uint8_t {
    NetWmName,
    WmName,
    WmClass,
    NetWmPid,
    ClientMachine,
    WindowType,
    NetWmState,
    Opacity,
    FrameExtents,
    TransientFor,
    Protocols,
    WmState,
    Count
};
constexpr std::size_t kSlots = static_cast<std::size_t>(Slot::Count);

// Everything asked about one window. The X server's time per reply is what
// an enumeration costs, so nothing known from other replies or from the
// cache is asked.
struct WindowCookies {
    std::optional<xcb_get_geometry_cookie_t> geometry;
    std::optional<xcb_translate_coordinates_cookie_t> position;
    std::array<std::optional<PropertyCookie>, kSlots> properties{};
    // Anything at all was asked.
    bool asked = false;
};

// The slots a read of this window needs. WM_NAME only when _NET_WM_NAME is
// known to be unusable (else a later round asks once the replies tell);
// WM_STATE only of a client in a frame, which tells whether the frame holds
// it as a frame does.
std::array<bool, kSlots> wantedSlots(bool clientDetails, bool knownPid, bool withWmName, bool inFrame);

// The candidate's facts: each one the cache holds goes straight into raw,
// the others are asked for.
WindowCookies requestWindow(XConnection& connection, const Candidate& candidate, CacheEntry* known,
                            const std::array<bool, kSlots>& wanted, RawWindow& raw);

// Takes every reply (so none is left behind) and keeps what was asked in
// the cache; false when the window vanished.
bool collectWindow(XConnection& connection, const Candidate& candidate, CacheEntry* known,
                   const WindowCookies& cookies, RawWindow& raw);

} // namespace paneprobe::XWindowReader
