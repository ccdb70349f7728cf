#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace paneprobe {

// Executable-architecture codes (the Mach-O CPU types), read on Linux from
// the machine field of an ELF header.
namespace ExecutableArchitecture {

constexpr std::int32_t i386 = 7;
constexpr std::int32_t ppc = 18;
constexpr std::int32_t x86_64 = 0x01000007;
constexpr std::int32_t arm64 = 0x0100000C;
// The 64-bit PowerPC code; it has the same name as ppc.
constexpr std::int32_t ppc64 = 0x01000012;

// The name of a code ("i386", "ppc", "x86_64", "arm64"); absent for codes
// without one.
std::optional<std::string> name(std::int64_t code);

// The code of an ELF machine; absent for machines without one.
std::optional<std::int32_t> fromElfMachine(std::uint16_t machine);
// The architectures of an ELF image's first bytes: one code, or none when
// the bytes are not an ELF header or name another machine.
std::vector<std::int32_t> ofElfHeader(std::span<const unsigned char> bytes);
// The same for a file; none when it cannot be read.
std::vector<std::int32_t> ofFile(const std::string& path);
// The same for the image a process runs (/proc/<pid>/exe): the program
// itself, also when it was started through a wrapper or its file was
// replaced since. None when it cannot be read (another user's process).
std::vector<std::int32_t> ofProcess(std::int32_t pid);

// The CPU types of a Mach-O header (thin or universal) among i386, x86_64
// and arm64, in entry order with repeats; none for anything else. A
// universal table is cut at 8 entries and its offsets are never followed.
std::vector<std::int32_t> ofMachOHeader(std::span<const unsigned char> bytes);
// The same for the first 4096 bytes of a regular file; none when it cannot
// be read.
std::vector<std::int32_t> ofMachOFile(const std::string& path);

} // namespace ExecutableArchitecture

} // namespace paneprobe
