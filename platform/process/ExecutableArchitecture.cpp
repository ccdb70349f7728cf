/*
 * Turns the first bytes of an executable into architecture codes, for ELF images and for Mach-O
 * images. The ELF path yields at most one code, taken from the machine field in the byte order the
 * header declares. The Mach-O path yields one code for a thin header, or one per entry of a
 * universal table. The file and process variants only read a fixed-size head of the file and pass
 * it to the matching header parser, so unreadable, short or unrecognised input ends as an empty
 * list.
 */
#include "platform/process/ExecutableArchitecture.h"

#include "platform/RegularFile.h"

#include <algorithm>

#include <elf.h>

namespace paneprobe::ExecutableArchitecture {

// Only four machines map to a code; a 64-bit PowerPC ELF reads as unknown.
std::optional<std::int32_t> fromElfMachine(std::uint16_t machine) {
    switch (machine) {
    case EM_X86_64:
        return x86_64;
    case EM_AARCH64:
        return arm64;
    case EM_386:
        return i386;
    case EM_PPC:
        return ppc;
    default:
        return std::nullopt;
    }
}

std::vector<std::int32_t> ofElfHeader(std::span<const unsigned char> bytes) {
    // e_machine sits at offset 18 in both the 32- and the 64-bit header.
    if (bytes.size() < 20 || bytes[EI_MAG0] != ELFMAG0 || bytes[EI_MAG1] != ELFMAG1 ||
        bytes[EI_MAG2] != ELFMAG2 || bytes[EI_MAG3] != ELFMAG3)
        return {};
    if (bytes[EI_CLASS] != ELFCLASS32 && bytes[EI_CLASS] != ELFCLASS64)
        return {};
    std::uint16_t machine;
    // Byte EI_DATA gives the order: in a little-endian header, bytes 18 and 19 being 3E 00 give
    // machine 0x3E, EM_X86_64.
    if (bytes[EI_DATA] == ELFDATA2LSB)
        machine = std::uint16_t(bytes[18] | bytes[19] << 8);
    else if (bytes[EI_DATA] == ELFDATA2MSB)
        machine = std::uint16_t(bytes[18] << 8 | bytes[19]);
    else
        return {};
    if (auto code = fromElfMachine(machine))
        return {*code};
    return {};
}

std::vector<std::int32_t> ofFile(const std::string& path) {
    // 64 bytes cover an ELF header of either class; the parser needs only the first 20.
    const auto header = RegularFile::readHead(path, 64);
    if (!header)
        return {};
    return ofElfHeader(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(header->data()),
                                                      header->size()));
}

} // namespace paneprobe::ExecutableArchitecture

namespace paneprobe::ExecutableArchitecture {

std::vector<std::int32_t> ofProcess(std::int32_t pid) {
    if (pid <= 0)
        return {};
    return ofFile("/proc/" + std::to_string(pid) + "/exe");
}

} // namespace paneprobe::ExecutableArchitecture

namespace paneprobe::ExecutableArchitecture {

std::optional<std::string> name(std::int64_t code) {
    switch (code) {
    case i386:
        return "i386";
    case ppc:
    case ppc64:
        return "ppc";
    case x86_64:
        return "x86_64";
    case arm64:
        return "arm64";
    default:
        return std::nullopt;
    }
}

namespace {

// The caller guarantees four readable bytes at p.
std::uint32_t littleEndian32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::uint32_t bigEndian32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

// The header reader knows no PowerPC.
std::optional<std::int32_t> machOCode(std::uint32_t cpuType) {
    const auto code = std::int32_t(cpuType);
    if (code == i386 || code == x86_64 || code == arm64)
        return code;
    return std::nullopt;
}

} // namespace

std::vector<std::int32_t> ofMachOHeader(std::span<const unsigned char> bytes) {
    if (bytes.size() < 8)
        return {};
    const std::uint32_t magic = littleEndian32(bytes.data());
    // Masking clears bit 24, the low bit of the fourth byte in this little-endian read, so BE and
    // BF there both match.
    if ((magic & 0xFEFFFFFFu) == 0xBEBAFECAu) {
        // CA FE BA BE: 32-bit fat table; CA FE BA BF: 64-bit.
        const std::size_t entrySize = bytes[3] == 0xBF ? 32 : 20;
        const std::uint32_t count = bigEndian32(bytes.data() + 4);
        std::vector<std::int32_t> codes;
        // At most 8 entries are read; entry 2 of a 64-bit table, for example, starts at 8 + 2 * 32
        // = 72, and an entry cut off by the end of the bytes is skipped.
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(count, 8); ++i) {
            const std::size_t offset = 8 + i * entrySize;
            if (offset + 4 > bytes.size())
                continue;
            if (auto code = machOCode(bigEndian32(bytes.data() + offset)))
                codes.push_back(*code);
        }
        return codes;
    }
    // A thin header is recognised only with its magic stored little-endian, and its CPU type is
    // read in that order from the next four bytes.
    if (magic == 0xFEEDFACEu || magic == 0xFEEDFACFu) {
        if (auto code = machOCode(littleEndian32(bytes.data() + 4)))
            return {*code};
    }
    return {};
}

std::vector<std::int32_t> ofMachOFile(const std::string& path) {
    // 4096 bytes hold the table's 8-byte header and all 8 entries read, 264 bytes at most.
    const auto header = RegularFile::readHead(path, 4096);
    if (!header)
        return {};
    return ofMachOHeader(std::span<const unsigned char>(
        reinterpret_cast<const unsigned char*>(header->data()), header->size()));
}

} // namespace paneprobe::ExecutableArchitecture
