/*
 * Tests ExecutableArchitecture's three lookups. ofElfHeader is checked on hand-built headers,
 * ofFile on real, generated and non-ELF paths, and ofProcess on running children whose files have
 * been deleted. elfHeader builds a minimal header whose machine field follows the requested byte
 * order. hostCode gives the code the host's own binaries should map to, and the file and process
 * tests fail at their first assertion when it is 0.
 */
#include "platform/process/ExecutableArchitecture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <vector>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn so that each child inherits this test's environment.
extern char** environ;

namespace paneprobe {
namespace {

// The code of the machine these tests run on.
constexpr std::int32_t hostCode() {
#if defined(__x86_64__)
    return ExecutableArchitecture::x86_64;
#elif defined(__aarch64__)
    return ExecutableArchitecture::arm64;
#elif defined(__i386__)
    return ExecutableArchitecture::i386;
#else
    return 0;
#endif
}

std::vector<unsigned char> elfHeader(unsigned char elfClass, unsigned char data, std::uint16_t machine) {
    // An ELF64 header is 64 bytes and an ELF32 header 52, with every unset field left zero; any
    // class other than ELFCLASS64, such as the 7 of "unknown class", gets the 52-byte size.
    std::vector<unsigned char> bytes(elfClass == ELFCLASS64 ? 64 : 52, 0);
    bytes[0] = ELFMAG0;
    bytes[1] = ELFMAG1;
    bytes[2] = ELFMAG2;
    bytes[3] = ELFMAG3;
    bytes[EI_CLASS] = elfClass;
    bytes[EI_DATA] = data;
    bytes[EI_VERSION] = EV_CURRENT;
    bytes[16] = 2; // ET_EXEC
    // e_machine sits at bytes 18 and 19 in the header's own byte order. Big-endian EM_PPC (20)
    // gives 0x00 then 0x14, and little-endian gives 0x14 then 0x00. Any data value other than
    // ELFDATA2MSB, including the 3 of "unknown byte order", is written little-endian.
    if (data == ELFDATA2MSB) {
        bytes[18] = std::uint8_t(machine >> 8);
        bytes[19] = std::uint8_t(machine);
    } else {
        bytes[18] = std::uint8_t(machine);
        bytes[19] = std::uint8_t(machine >> 8);
    }
    return bytes;
}

TEST(ExecutableArchitecture, ElfHeaders) {
    using E = std::vector<std::int32_t>;
    struct Case {
        const char* label;
        std::vector<unsigned char> bytes;
        E expected;
    };
    auto truncated = elfHeader(ELFCLASS64, ELFDATA2LSB, EM_X86_64);
    // Nineteen bytes end one byte short of the complete e_machine field.
    truncated.resize(19);
    auto badMagic = elfHeader(ELFCLASS64, ELFDATA2LSB, EM_X86_64);
    // Only the second magic byte is changed, so the check must cover more than the first byte.
    badMagic[1] = 'e';
    const Case cases[] = {
        {"x86_64", elfHeader(ELFCLASS64, ELFDATA2LSB, EM_X86_64), E{ExecutableArchitecture::x86_64}},
        {"aarch64", elfHeader(ELFCLASS64, ELFDATA2LSB, EM_AARCH64), E{ExecutableArchitecture::arm64}},
        {"i386", elfHeader(ELFCLASS32, ELFDATA2LSB, EM_386), E{ExecutableArchitecture::i386}},
        {"big-endian ppc", elfHeader(ELFCLASS32, ELFDATA2MSB, EM_PPC), E{ExecutableArchitecture::ppc}},
        // The machine is read in the header's own byte order.
        {"ppc machine in the wrong order",
         [] {
             auto b = elfHeader(ELFCLASS32, ELFDATA2MSB, EM_PPC);
             // A reader that ignored EI_DATA and decoded little-endian would see EM_PPC here, so
             // an empty result shows that the declared order is used.
             std::swap(b[18], b[19]);
             return b;
         }(),
         E{}},
        {"risc-v has no code", elfHeader(ELFCLASS64, ELFDATA2LSB, EM_RISCV), E{}},
        {"ppc64 has no code", elfHeader(ELFCLASS64, ELFDATA2MSB, EM_PPC64), E{}},
        {"unknown class", elfHeader(7, ELFDATA2LSB, EM_X86_64), E{}},
        {"unknown byte order", elfHeader(ELFCLASS64, 3, EM_X86_64), E{}},
        {"bad magic", badMagic, E{}},
        {"19 bytes", truncated, E{}},
        {"empty", {}, E{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExecutableArchitecture::ofElfHeader(c.bytes), c.expected) << c.label;
}

TEST(ExecutableArchitecture, Files) {
    ASSERT_NE(hostCode(), 0) << "unsupported build machine";
    EXPECT_EQ(ExecutableArchitecture::ofFile("/bin/true"), std::vector<std::int32_t>{hostCode()});

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string generated = dir.filePath("arm-tool").toStdString();
    {
        auto header = elfHeader(ELFCLASS64, ELFDATA2LSB, EM_AARCH64);
        std::ofstream out(generated, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    }
    EXPECT_EQ(ExecutableArchitecture::ofFile(generated),
              std::vector<std::int32_t>{ExecutableArchitecture::arm64});

    std::string script = dir.filePath("script").toStdString();
    // The script, the directory and the missing path are not ELF files, so each yields an empty
    // list.
    std::ofstream(script) << "#!/bin/sh\nexit 0\n";
    EXPECT_TRUE(ExecutableArchitecture::ofFile(script).empty());
    EXPECT_TRUE(ExecutableArchitecture::ofFile(dir.path().toStdString()).empty());
    EXPECT_TRUE(ExecutableArchitecture::ofFile(dir.filePath("missing").toStdString()).empty());
}

TEST(ExecutableArchitecture, ImageOfARunningProcess) {
    ASSERT_NE(hostCode(), 0) << "unsupported build machine";
    // A script started through its interpreter has the interpreter's image.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string script = dir.filePath("wrapper").toStdString();
    std::ofstream(script) << "#!/bin/sh\nexec sleep 30\n";
    // posix_spawn needs execute permission; the kernel runs the script through /bin/sh, which then
    // execs sleep.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    ASSERT_TRUE(ExecutableArchitecture::ofFile(script).empty());
    // The file of a running program may be removed (or replaced) while it runs.
    const std::string program = dir.filePath("napper").toStdString();
    // A private copy can be deleted while it runs without touching /bin/sleep.
    std::filesystem::copy_file("/bin/sleep", program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);

    for (const std::string& path : {script, program}) {
        SCOPED_TRACE(path);
        std::string seconds = "30";
        char* argv[] = {const_cast<char*>(path.c_str()), seconds.data(), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
        // Once the child runs the program and no longer this test's image.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Polls every 10 ms, for up to 30 s, until the child's exe link differs from this test's
        // own. Before the exec, ofProcess would read the test binary instead of the spawned image.
        while (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe") ==
                   std::filesystem::read_symlink("/proc/self/exe") &&
               std::chrono::steady_clock::now() < deadline)
            usleep(10'000);
        // With the file gone, the result must come from the running image. For the script that
        // image is sleep, so the answer is the host code even though ofFile returned nothing for
        // the script.
        std::filesystem::remove(path);
        EXPECT_EQ(ExecutableArchitecture::ofProcess(pid), std::vector<std::int32_t>{hostCode()});
        // Killing and reaping the child leaves no process or zombie behind for the next loop pass.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // Neither 0 nor -1 names a single process, so both must give an empty list.
    EXPECT_TRUE(ExecutableArchitecture::ofProcess(0).empty());
    EXPECT_TRUE(ExecutableArchitecture::ofProcess(-1).empty());
}

} // namespace
} // namespace paneprobe
