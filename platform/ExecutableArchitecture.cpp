/*
 * Reads the first 64 bytes of a file and, when they start an ELF header, maps its machine field to
 * one of the program's architecture codes; a process is looked up through its /proc exe link.
 * Every failure, from an unreadable file to an unknown machine, gives an empty list, and a
 * recognised machine gives exactly one code.
 */
#include "platform/ExecutableArchitecture.h"

#include "platform/RegularFile.h"
#include <elf.h>

namespace paneprobe::ExecutableArchitecture {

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

// EI_DATA decides the byte order: bytes 0x12 0x34 at offsets 18 and 19 read as 0x3412 in a
// little-endian header and as 0x1234 in a big-endian one.
std::vector<std::int32_t> ofElfHeader(std::span<const unsigned char> bytes) {
    // e_machine sits at offset 18 in both the 32- and the 64-bit header.
    if (bytes.size() < 20 || bytes[EI_MAG0] != ELFMAG0 || bytes[EI_MAG1] != ELFMAG1 ||
        bytes[EI_MAG2] != ELFMAG2 || bytes[EI_MAG3] != ELFMAG3)
        return {};
    if (bytes[EI_CLASS] != ELFCLASS32 && bytes[EI_CLASS] != ELFCLASS64)
        return {};
    std::uint16_t machine;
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
    const auto header = RegularFile::readHead(path, 64);
    if (!header)
        return {};
    return ofElfHeader(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(header->data()),
                                                      header->size()));
}

} // namespace paneprobe::ExecutableArchitecture

namespace paneprobe::ExecutableArchitecture {

// Zero and negative pids are refused, so no /proc path is built for them.
std::vector<std::int32_t> ofProcess(std::int32_t pid) {
    if (pid <= 0)
        return {};
    return ofFile("/proc/" + std::to_string(pid) + "/exe");
}

} // namespace paneprobe::ExecutableArchitecture
