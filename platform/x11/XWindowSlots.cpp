/*
 * Fills one listed window's RawWindow in two phases so that many windows can be read in pipelined
 * rounds. wantedSlots picks which property slots a window needs. requestWindow copies each fact
 * the cache entry already holds straight into raw and sends requests only for the rest, keeping
 * their cookies. collectWindow later takes every reply, stores the new values back into the cache
 * entry, and works out the client's inside rectangle. collectWindow must follow requestWindow with
 * the same candidate, cache entry, cookies and raw.
 */
#include "platform/x11/XWindowSlots.h"

#include <utility>

namespace paneprobe::XWindowReader {

namespace {

// The RawWindow field a slot's reply lands in, and the read limit in 32-bit units passed to
// XProperties::request.
struct SlotSpec {
    XProperty RawWindow::*member;
    std::uint32_t maxLongs;
};
// Indexed by each Slot's numeric value, so the entries must stay in the enum's order.
constexpr std::array<SlotSpec, kSlots> kSlotSpecs{{
    {&RawWindow::netWmName, kTextLongs},
    {&RawWindow::wmName, kTextLongs},
    {&RawWindow::wmClass, kClassLongs},
    {&RawWindow::netWmPid, 1},
    {&RawWindow::clientMachine, kClassLongs},
    {&RawWindow::windowType, kAtomListLongs},
    {&RawWindow::netWmState, kAtomListLongs},
    {&RawWindow::opacity, 1},
    {&RawWindow::frameExtents, 4},
    {&RawWindow::transientFor, 1},
    {&RawWindow::protocols, kAtomListLongs},
    {&RawWindow::wmState, 2},
}};

// Predefined atoms are fixed xcb constants; the rest come from the connection's interned table.
// Count has no atom and yields XCB_ATOM_NONE.
xcb_atom_t slotAtom(Slot slot, const AtomTable& atoms) {
    switch (slot) {
    case Slot::NetWmName:
        return atoms[XAtom::NET_WM_NAME];
    case Slot::WmName:
        return XCB_ATOM_WM_NAME;
    case Slot::WmClass:
        return XCB_ATOM_WM_CLASS;
    case Slot::NetWmPid:
        return atoms[XAtom::NET_WM_PID];
    case Slot::ClientMachine:
        return XCB_ATOM_WM_CLIENT_MACHINE;
    case Slot::WindowType:
        return atoms[XAtom::NET_WM_WINDOW_TYPE];
    case Slot::NetWmState:
        return atoms[XAtom::NET_WM_STATE];
    case Slot::Opacity:
        return atoms[XAtom::NET_WM_WINDOW_OPACITY];
    case Slot::FrameExtents:
        return atoms[XAtom::NET_FRAME_EXTENTS];
    case Slot::TransientFor:
        return XCB_ATOM_WM_TRANSIENT_FOR;
    case Slot::Protocols:
        return atoms[XAtom::WM_PROTOCOLS];
    case Slot::WmState:
        return atoms[XAtom::WM_STATE];
    case Slot::Count:
        break;
    }
    return XCB_ATOM_NONE;
}

} // namespace

// Six slots are asked of every window; the rest depend on the flags. Example: clientDetails=false,
// knownPid=true, withWmName=false, inFrame=false gives exactly those six, with no pid, machine,
// transient, protocols or WM_STATE.
std::array<bool, kSlots> wantedSlots(bool clientDetails, bool knownPid, bool withWmName, bool inFrame) {
    std::array<bool, kSlots> wanted{};
    for (const Slot slot : {Slot::NetWmName, Slot::WmClass, Slot::WindowType, Slot::NetWmState, Slot::Opacity,
                            Slot::FrameExtents}) {
        wanted[static_cast<std::size_t>(slot)] = true;
    }
    wanted[static_cast<std::size_t>(Slot::WmName)] = withWmName;
    // The pid the client claims, only for clients the X server knows no pid of.
    wanted[static_cast<std::size_t>(Slot::NetWmPid)] = !knownPid;
    wanted[static_cast<std::size_t>(Slot::ClientMachine)] = !knownPid;
    wanted[static_cast<std::size_t>(Slot::TransientFor)] = clientDetails;
    wanted[static_cast<std::size_t>(Slot::Protocols)] = clientDetails;
    wanted[static_cast<std::size_t>(Slot::WmState)] = inFrame;
    return wanted;
}

WindowCookies requestWindow(XConnection& connection, const Candidate& candidate, CacheEntry* known,
                            const std::array<bool, kSlots>& wanted, RawWindow& raw) {
    xcb_connection_t* c = connection.connection();
    const AtomTable& atoms = connection.atoms();
    const xcb_window_t w = candidate.client;
    WindowCookies cookies;
    watch(c, w, known);
    // The top-level's geometry already comes with the candidate, so only a reparented client's own
    // geometry is asked, and only when the cache lacks it.
    if (w != candidate.top->window && !(known && known->geometry)) {
        cookies.geometry = xcb_get_geometry(c, w);
        cookies.asked = true;
    }
    // A candidate not marked nearTop has its root position asked with TranslateCoordinates of its
    // (0,0); otherwise the position is added up from the geometries in collectWindow.
    if (!candidate.nearTop) {
        cookies.position = xcb_translate_coordinates(c, w, connection.root(), 0, 0);
        cookies.asked = true;
    }
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (!wanted[i]) {
            continue;
        }
        const xcb_atom_t atom = slotAtom(static_cast<Slot>(i), atoms);
        // A cached value fills the field without a request; its cookie stays empty, so
        // collectWindow leaves that field alone.
        if (const XProperty* value = known ? known->property(atom) : nullptr) {
            raw.*kSlotSpecs[i].member = *value;
        } else {
            cookies.properties[i] = XProperties::request(c, w, atom, kSlotSpecs[i].maxLongs);
            cookies.asked = true;
        }
    }
    return cookies;
}

bool collectWindow(XConnection& connection, const Candidate& candidate, CacheEntry* known,
                   const WindowCookies& cookies, RawWindow& raw) {
    xcb_connection_t* c = connection.connection();
    const AtomTable& atoms = connection.atoms();
    const TopLevel& top = *candidate.top;
    std::optional<Geometry> geometry;
    // Three geometry sources match the three cases in requestWindow. The last branch dereferences
    // known: a reparented client's geometry went unrequested only when known held one.
    if (cookies.geometry) {
        geometry = takeGeometry(c, *cookies.geometry);
        if (known && geometry) {
            known->geometry = geometry;
        }
    } else if (candidate.client == top.window) {
        geometry = top.geometry;
    } else {
        geometry = known->geometry;
    }
    // The reply is taken whenever a request was sent, even if the geometry already failed, so that
    // no reply is left pending.
    XReply<xcb_translate_coordinates_reply_t> position(
        cookies.position ? xcb_translate_coordinates_reply(c, *cookies.position, nullptr) : nullptr);
    // Every property reply is taken, and cached, before the vanish check below.
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (cookies.properties[i]) {
            XProperty value = XProperties::take(c, *cookies.properties[i]);
            if (known) {
                known->setProperty(slotAtom(static_cast<Slot>(i), atoms), value);
            }
            raw.*kSlotSpecs[i].member = std::move(value);
        }
    }
    if (!geometry || (cookies.position && !position)) {
        return false; // vanished while being read
    }
    raw.client = candidate.client;
    // The inside's top-left corner in root coordinates.
    double x = 0;
    double y = 0;
    // Without a translated position, the inside corner is the top-level's origin plus its border,
    // plus the client's offset and border inside the frame. Example: frame at (100,50) with border
    // 1, client at (0,20) with border 0, gives (101,71).
    if (position) {
        x = position->dst_x;
        y = position->dst_y;
    } else if (candidate.client == top.window) {
        x = top.geometry.x + double(top.geometry.border);
        y = top.geometry.y + double(top.geometry.border);
    } else {
        x = top.geometry.x + double(top.geometry.border) + geometry->x + double(geometry->border);
        y = top.geometry.y + double(top.geometry.border) + geometry->y + double(geometry->border);
    }
    raw.clientRect = Rect(x, y, geometry->width, geometry->height);
    raw.topBorder = top.geometry.border;
    if (candidate.client != top.window) {
        const double border = top.geometry.border;
        // The frame's outer size counts its border on both sides: width 800 with border 2 gives
        // 804.
        raw.frameRect = Rect(top.geometry.x, top.geometry.y, top.geometry.width + 2 * border,
                             top.geometry.height + 2 * border);
    }
    raw.frame = candidate.placement.frame;
    raw.managed = candidate.placement.managed;
    raw.viewable = candidate.placement.viewable;
    raw.overrideRedirect = candidate.placement.overrideRedirect;
    return true;
}

} // namespace paneprobe::XWindowReader
