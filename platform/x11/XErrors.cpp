/*
 * Turns X protocol errors and xcb connection error codes into text for log messages. describe
 * joins the core error name from xErrorName with the numeric code, the request's major and minor
 * opcodes, and the resource id in hex.
 */
#include "platform/x11/XErrors.h"

#include <array>
#include <charconv>

namespace paneprobe {

namespace XErrors {

std::string xErrorName(std::uint8_t code) {
    // The core protocol's errors, by code.
    static constexpr std::array<const char*, 18> names = {
        nullptr,       "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",
        "BadCursor",   "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
        "BadColormap", "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation"};
    // Code 0 has a null entry, and codes of 18 and above are outside the table, so both fall
    // through: code 3 gives "BadWindow", but code 0 gives "error 0".
    if (code < names.size() && names[code])
        return names[code];
    return "error " + std::to_string(code);
}

std::string describe(const xcb_generic_error_t& error) {
    // A 32-bit id takes at most 8 hex digits, so 16 chars always fit.
    char resource[16];
    // to_chars writes no terminator, so the string is cut at the returned end pointer.
    const auto end = std::to_chars(resource, resource + sizeof resource, error.resource_id, 16).ptr;
    return xErrorName(error.error_code) + " (error " + std::to_string(error.error_code) + "), request " +
           std::to_string(error.major_code) + "." + std::to_string(error.minor_code) + ", resource 0x" +
           std::string(resource, end);
}

std::string connectionErrorName(int code) {
    // Any code not named here, such as a newer xcb code, is shown as its number.
    switch (code) {
    case 0:
        return "no error";
    case XCB_CONN_ERROR:
        return "socket, pipe or stream error";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
        return "extension not supported";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return "out of memory";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
        return "request too long";
    case XCB_CONN_CLOSED_PARSE_ERR:
        return "display name not understood";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return "no such screen";
    default:
        return "error " + std::to_string(code);
    }
}

} // namespace XErrors

} // namespace paneprobe
