#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>

namespace paneprobe {

// X errors and connection failures in words, for the log.
namespace XErrors {

// "BadWindow (error 3), request 25.0, resource 0x1200003".
std::string describe(const xcb_generic_error_t& error);
// The name of a core X error code ("BadWindow"); "error <n>" for others.
std::string xErrorName(std::uint8_t code);
// Why a connection failed, from xcb_connection_has_error().
std::string connectionErrorName(int code);

} // namespace XErrors

} // namespace paneprobe
