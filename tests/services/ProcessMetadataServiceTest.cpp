/*
 * Tests the process metadata service in three parts. The first part covers its lookup tables for
 * activation policies, architecture codes and bundle locations. The second covers a Mach-O header
 * reader fed hand-built images written to a temporary directory. The third covers details(), which
 * merges a process record, an application record, bundle records and image architectures from a
 * FakeProcessSources into one ProcessDetails. Each test fills the fake's maps, keyed by pid or
 * path, so it states which sources exist and checks which one wins. The live tests use a real
 * child process and the LibProc identity lookup instead of the fake.
 */
#include "app/services/ProcessMetadataService.h"
#include "app/services/LibProc.h"

#include "FakeProcessSources.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace paneprobe {
namespace {

namespace fs = std::filesystem;
using namespace ProcessMetadataService;
using test::ChildProcess;
using test::FakeProcessSources;
using Names = std::vector<std::string>;

// Codes 0 to 2 get fixed texts; any other value, negative ones included, is expected as "Unknown
// (n)" with the number kept.
TEST(ProcessMetadataTables, PolicyTexts) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "Regular (taskbar app)"}, {1, "Accessory (no taskbar entry)"},
        {2, "Background only"},       {7, "Unknown (7)"},
        {-1, "Unknown (-1)"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(policyText(value), text) << value;
}

// Both 18 and 0x01000012 must read as "ppc". 0x0200000C differs from arm64's 0x0100000C only in a
// high bit, yet it must get no name, and neither may 12 or 0.
TEST(ProcessMetadataTables, ArchitectureNames) {
    const std::pair<std::int64_t, std::optional<std::string>> cases[] = {
        {7, "i386"},           {18, "ppc"},        {0x01000012, "ppc"}, {0x01000007, "x86_64"},
        {0x0100000C, "arm64"}, {12, std::nullopt}, {0, std::nullopt},   {0x0200000C, std::nullopt},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(architectureName(code), name) << code;
}

// The bundle is the path up to the directory holding Contents/MacOS/<name>, kept for the
// lower-case suffixes .app, .appex, .xpc, .framework and .bundle. The cases show that .plugin,
// upper-case .APP, lower-case macos, a missing Contents level, a trailing slash with no file name,
// a bare /Contents/MacOS path and the empty string give none.
TEST(ProcessMetadataTables, BundleLocations) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/Applications/X.app/Contents/MacOS/X", "/Applications/X.app"},
        {"/opt/tool/bin/tool", std::nullopt},
        {"/Library/Foo.plugin/Contents/MacOS/Foo", std::nullopt},
        {"/L/Ext.appex/Contents/MacOS/Ext", "/L/Ext.appex"},
        {"/L/Svc.xpc/Contents/MacOS/Svc", "/L/Svc.xpc"},
        {"/L/Kit.framework/Contents/MacOS/Kit", "/L/Kit.framework"},
        {"/L/Plug.bundle/Contents/MacOS/Plug", "/L/Plug.bundle"},
        {"/L/X.APP/Contents/MacOS/X", std::nullopt},
        {"/L/X.app/Contents/macos/X", std::nullopt},
        {"/L/X.app/Resources/MacOS/X", std::nullopt},
        {"/L/X.app/Contents/MacOS/", std::nullopt},
        {"/Contents/MacOS/X", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [executable, bundle] : cases)
        EXPECT_EQ(bundleURL(executable), bundle) << executable;
}

// Mach-O header images.
void put32(std::vector<unsigned char>& bytes, std::size_t offset, std::uint32_t value, bool bigEndian) {
    // Grows the vector with zeros so the four bytes at offset exist. The loop then writes the most
    // significant byte first when bigEndian is set: 0x01000007 becomes 01 00 00 07, or 07 00 00 01
    // otherwise.
    if (bytes.size() < offset + 4)
        bytes.resize(offset + 4, 0);
    for (int i = 0; i < 4; ++i)
        bytes[offset + std::size_t(i)] = std::uint8_t(value >> (bigEndian ? 24 - 8 * i : 8 * i));
}

// Builds a big-endian fat header: magic bytes ending in BE, or BF for the 64-bit table, then the
// entry count, then one 20-byte entry per CPU type (32 bytes with table64) whose first word is the
// type. announced replaces the written count. For two types with the 32-bit table the image is 8 +
// 2 * 20 = 48 bytes, with the types at offsets 8 and 28.
std::vector<unsigned char> fatImage(const std::vector<std::uint32_t>& cpuTypes, bool table64 = false,
                                    std::optional<std::uint32_t> announced = std::nullopt) {
    std::vector<unsigned char> bytes{0xCA, 0xFE, 0xBA, std::uint8_t(table64 ? 0xBF : 0xBE)};
    put32(bytes, 4, announced.value_or(std::uint32_t(cpuTypes.size())), true);
    std::size_t entrySize = table64 ? 32 : 20;
    for (std::size_t i = 0; i < cpuTypes.size(); ++i) {
        put32(bytes, 8 + i * entrySize, cpuTypes[i], true);
        // Pads each entry to its full size so the next one starts at 8 + (i + 1) * entrySize,
        // although only its first word is set.
        bytes.resize(8 + (i + 1) * entrySize, 0);
    }
    return bytes;
}

// A single-architecture header: magic and CPU type as little-endian words, padded to 32 bytes.
// Passing a magic with reversed bytes makes the file look like the other byte order.
std::vector<unsigned char> thinImage(std::uint32_t magic, std::uint32_t cpuType) {
    std::vector<unsigned char> bytes;
    put32(bytes, 0, magic, false);
    put32(bytes, 4, cpuType, false);
    bytes.resize(32, 0);
    return bytes;
}

class MachOTest : public ::testing::Test {
  protected:
    // Returns the path of a file inside the per-test directory. The stream is destroyed when the
    // function returns, so the file is flushed and closed before the reader opens it.
    std::string write(const std::string& name, const std::vector<unsigned char>& bytes) {
        std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    // Removed with its files when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(MachOTest, Headers) {
    // Twenty x86_64 entries, with arm64 at index 7 and i386 at index 8. The expected list ends
    // with arm64 and has no i386, so the reader stops after eight entries however many the header
    // announces.
    std::vector<std::uint32_t> twenty(20, 0x01000007);
    twenty[7] = 0x0100000C;
    twenty[8] = 7;
    auto cut = fatImage({0x01000007, 0x0100000C, 7});
    // 8 + 20 + 4 + 2 = 34 bytes. The first entry (offsets 8 to 27) and the second entry's CPU type
    // (28 to 31) are present, so the partial second entry still counts.
    cut.resize(8 + 20 + 4 + 2); // the third entry's CPU type lies beyond the end
    auto bigFile = fatImage({0x0100000C});
    // Padding to 10000 bytes of 0xAB shows that data after the header does not change the result.
    bigFile.resize(10000, 0xAB);

    // Among these cases, ppc entries in a fat header are dropped, repeated types are kept in order
    // and a thin ppc header gives nothing. A thin header in the reversed byte order also gives
    // nothing. Files too short for a header, or of another format, give an empty list rather than
    // an error.
    const std::pair<const char*, std::pair<std::vector<unsigned char>, Names>> cases[] = {
        {"universal x86_64 + arm64", {fatImage({0x01000007, 0x0100000C}), {"x86_64", "arm64"}}},
        {"universal with ppc", {fatImage({18, 0x01000007}), {"x86_64"}}},
        {"universal, repeats kept", {fatImage({7, 7}), {"i386", "i386"}}},
        {"64-bit fat table", {fatImage({0x0100000C, 0x01000007}, true), {"arm64", "x86_64"}}},
        {"20 announced, 8 read",
         {fatImage(twenty), {"x86_64", "x86_64", "x86_64", "x86_64", "x86_64", "x86_64", "x86_64", "arm64"}}},
        {"no entries", {fatImage({}, false, 0), {}}},
        {"entries cut off", {cut, {"x86_64", "arm64"}}},
        {"more than one block", {bigFile, {"arm64"}}},
        {"thin 64-bit", {thinImage(0xFEEDFACF, 0x01000007), {"x86_64"}}},
        {"thin 32-bit", {thinImage(0xFEEDFACE, 7), {"i386"}}},
        {"thin ppc", {thinImage(0xFEEDFACE, 18), {}}},
        {"byte-swapped thin", {thinImage(0xCFFAEDFE, 0x07000001), {}}},
        {"seven bytes", {{0xCF, 0xFA, 0xED, 0xFE, 7, 0, 0}, {}}},
        {"empty", {{}, {}}},
        {"ELF", {{0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}}},
    };
    int i = 0;
    for (const auto& [label, image] : cases) {
        // Each case gets its own file, so no earlier image is overwritten while it may still be
        // read.
        std::string path = write("image" + std::to_string(i++), image.first);
        EXPECT_EQ(machOArchitectures(path), image.second) << label;
    }
    // A directory, a path that does not exist and /bin/true all give an empty list, the same
    // answer as an unrecognised file.
    EXPECT_EQ(machOArchitectures(dir.path().toStdString()), Names{});
    EXPECT_EQ(machOArchitectures(dir.filePath("missing").toStdString()), Names{});
    EXPECT_EQ(machOArchitectures("/bin/true"), Names{});
}

// Only a regular file is read: a FIFO at the path is refused without waiting
// for a writer. The test holds a writer with a Mach-O header in the pipe, so
// a reader that does not refuse it returns that header instead of hanging.
TEST_F(MachOTest, FifoIsNotRead) {
    const std::string path = dir.filePath("fifo").toStdString();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Opening the FIFO read-write and non-blocking returns at once without a second party. This
    // descriptor is the writer that keeps data waiting in the pipe.
    const int writer = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    auto header = thinImage(0xFEEDFACF, 0x01000007);
    // A full 4096-byte block, asserted to be written whole, so a reader that did open the FIFO
    // would find a complete header naming x86_64.
    header.resize(4096, 0);
    ASSERT_EQ(::write(writer, header.data(), header.size()), ssize_t(header.size()));
    // An empty list can only mean the FIFO was refused, since the data in the pipe would otherwise
    // produce a name.
    EXPECT_EQ(machOArchitectures(path), Names{});
    ::close(writer);
}

// details() over made-up sources.
class DetailsTest : public ::testing::Test {
  protected:
    static constexpr std::int32_t pid = 500;
    // Microseconds since the epoch; the launch date derived from it is compared at that precision.
    static constexpr std::uint64_t start = 1'700'000'000'250'000;

    // Stores a process record with parent pid 1 and uid 501, plus names for the parent and the
    // user, so details() can fill ppid, parentName, uid and userName. It sets no path, process
    // name or application record.
    void daemonRecord() {
        sources.records[pid] = ProcessRecord{pid, 1, 501, start};
        sources.names[1] = "init";
        sources.users[501] = "alice";
    }

    FakeProcessSources sources;
};

TEST_F(DetailsTest, DaemonWithoutApplicationRecord) {
    daemonRecord();
    sources.paths[pid] = "/opt/daemon/bin/daemond";
    sources.names[pid] = "daemond";

    // The fallback name passed in loses to the process name from the sources.
    auto d = details(pid, "Ignored", sources);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->pid, pid);
    EXPECT_EQ(d->name, "daemond");
    EXPECT_EQ(d->executablePath, "/opt/daemon/bin/daemond");
    EXPECT_FALSE(d->hasAppRecord);
    EXPECT_FALSE(d->isRegularApp);
    EXPECT_EQ(d->activationPolicy, std::nullopt);
    EXPECT_EQ(d->bundlePath, std::nullopt);
    EXPECT_EQ(d->startMicros, start);
    ASSERT_TRUE(d->launchDate);
    // With no application record, the launch date is derived from startMicros with the same
    // microsecond count.
    EXPECT_EQ(
        std::chrono::duration_cast<std::chrono::microseconds>(d->launchDate->time_since_epoch()).count(),
        std::int64_t(start));
    EXPECT_EQ(d->ppid, 1);
    EXPECT_EQ(d->parentName, "init");
    EXPECT_EQ(d->uid, 501u);
    EXPECT_EQ(d->userName, "alice");
    // translated is false rather than unknown whenever a process record exists.
    EXPECT_EQ(d->translated, false);
    // A process record with no architecture code gives the architecture this program was built
    // for, flagged as inferred.
    EXPECT_EQ(d->runningArchitecture, ProcessMetadataService::buildArchitecture());
    EXPECT_TRUE(d->architectureInferred);
    EXPECT_EQ(d->signing, std::nullopt);
    EXPECT_FALSE(d->isSystem);
}

// With no process record only the path exists. The name falls back to "PID 500", and everything
// the record would supply stays empty, the inferred architecture included.
TEST_F(DetailsTest, RecordDeniedButPathReadable) {
    sources.paths[pid] = "/opt/other/bin/tool";
    auto d = details(pid, std::nullopt, sources);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name, "PID 500");
    EXPECT_EQ(d->startMicros, std::nullopt);
    EXPECT_EQ(d->ppid, std::nullopt);
    EXPECT_EQ(d->uid, std::nullopt);
    EXPECT_EQ(d->userName, std::nullopt);
    EXPECT_EQ(d->translated, std::nullopt);
    EXPECT_EQ(d->launchDate, std::nullopt);
    EXPECT_EQ(d->runningArchitecture, std::nullopt);
    EXPECT_FALSE(d->architectureInferred);
}

TEST_F(DetailsTest, GoneProcessHasNoDetails) {
    // Without a path, a record or an application record, details() returns nothing even when a
    // fallback name is given.
    EXPECT_FALSE(details(pid, "Name", sources));
}

// An application record alone keeps details() answering. The name is chosen as localizedName, then
// the process name, then the fallback, then "PID <pid>".
TEST_F(DetailsTest, NameFallbacks) {
    sources.applications[pid] = ApplicationRecord{};
    EXPECT_EQ(details(pid, std::nullopt, sources)->name, "PID 500");
    EXPECT_EQ(details(pid, "Fallback", sources)->name, "Fallback");
    sources.names[pid] = "procname";
    EXPECT_EQ(details(pid, "Fallback", sources)->name, "procname");
    sources.applications[pid].localizedName = "Localized";
    EXPECT_EQ(details(pid, "Fallback", sources)->name, "Localized");
}

TEST_F(DetailsTest, BundleFoundFromTheExecutable) {
    daemonRecord();
    sources.paths[pid] = "/Applications/X.app/Contents/MacOS/X";
    Dictionary info{{"CFBundleShortVersionString", Value("4.1")},
                    {"CFBundleVersion", Value(Number::integer(41))}};
    // Stored under the location bundleURL derives from the executable path; that is where
    // details() finds it.
    sources.bundles["/Applications/X.app"] = BundleRecord{"org.example.X", info, {0x01000007, 0x0100000C}};

    auto d = details(pid, std::nullopt, sources);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bundlePath, "/Applications/X.app");
    EXPECT_EQ(d->bundleIdentifier, "org.example.X");
    // The version is read from CFBundleShortVersionString.
    EXPECT_EQ(d->version, "4.1");
    // Only text counts.
    EXPECT_EQ(d->build, std::nullopt);
    // The binary architectures come from the bundle record's codes, in their order, not from a
    // header read.
    EXPECT_EQ(d->binaryArchitectures, (Names{"x86_64", "arm64"}));
    EXPECT_FALSE(d->hasAppRecord);
}

TEST_F(DetailsTest, ApplicationRecord) {
    daemonRecord();
    sources.paths[pid] = "/ignored/when/the/app/has/one";
    auto launched = std::chrono::system_clock::time_point(std::chrono::seconds(1'600'000'000));
    // The fields in order: localized name, identifier, bundle path, executable path, activation
    // policy 0, architecture code 0x0100000C (arm64) and launch date. The record's executable path
    // wins over sources.paths.
    sources.applications[pid] = ApplicationRecord{"Editor",
                                                  "org.example.Editor",
                                                  "/Apps/Editor.app",
                                                  "/Apps/Editor.app/Contents/MacOS/Editor",
                                                  0,
                                                  0x0100000C,
                                                  launched};
    Dictionary info{{"CFBundleIdentifier", Value("org.example.FromBundle")},
                    {"CFBundleVersion", Value("77")}};
    // The bundle's own identifier loses to the application record's, but its CFBundleVersion
    // string still supplies the build.
    sources.bundles["/Apps/Editor.app"] = BundleRecord{"org.example.FromBundle", info, {0x01000007}};

    auto d = details(pid, std::nullopt, sources);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->hasAppRecord);
    EXPECT_TRUE(d->isRegularApp);
    EXPECT_EQ(d->activationPolicy, "Regular (taskbar app)");
    EXPECT_EQ(d->name, "Editor");
    EXPECT_EQ(d->executablePath, "/Apps/Editor.app/Contents/MacOS/Editor");
    EXPECT_EQ(d->bundlePath, "/Apps/Editor.app");
    EXPECT_EQ(d->bundleIdentifier, "org.example.Editor");
    EXPECT_EQ(d->build, "77");
    EXPECT_EQ(d->launchDate, launched);
    // The launch date comes from the application record, while startMicros still comes from the
    // process record.
    EXPECT_EQ(d->startMicros, start);
    EXPECT_EQ(d->runningArchitecture, "arm64");
    EXPECT_FALSE(d->architectureInferred);
    EXPECT_EQ(d->binaryArchitectures, Names{"x86_64"});

    // An unknown policy and architecture code.
    sources.applications[pid].activationPolicy = 7;
    // 12345 has no name, so the running architecture falls back to the build architecture and is
    // marked inferred, as if there were no code.
    sources.applications[pid].executableArchitecture = 12345;
    d = details(pid, std::nullopt, sources);
    EXPECT_EQ(d->activationPolicy, "Unknown (7)");
    EXPECT_FALSE(d->isRegularApp);
    EXPECT_EQ(d->runningArchitecture, ProcessMetadataService::buildArchitecture());
    EXPECT_TRUE(d->architectureInferred);

    // Without a process record nothing is inferred.
    sources.records.clear();
    // Inference needs the process record, so the architecture is now empty; the launch date from
    // the application record is unaffected.
    d = details(pid, std::nullopt, sources);
    EXPECT_EQ(d->runningArchitecture, std::nullopt);
    EXPECT_EQ(d->launchDate, launched);
}

TEST_F(DetailsTest, BinaryArchitectureSources) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A universal image at the executable path for the header reader.
    std::string executable = dir.filePath("Tool.app/Contents/MacOS/Tool").toStdString();
    std::string location = dir.filePath("Tool.app").toStdString();
    fs::create_directories(fs::path(executable).parent_path());
    {
        // A fat image listing arm64 then x86_64, which the header fallback should report in that
        // order.
        auto image = fatImage({0x0100000C, 0x01000007});
        std::ofstream(executable, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    }
    sources.paths[pid] = executable;

    // The bundle's PowerPC codes are kept, unlike ppc in a fat header. Empty lists, or lists of
    // only unnamed codes, fall back to reading the executable's header. Mixed lists keep just the
    // named codes.
    const std::pair<const char*, std::pair<std::vector<std::int32_t>, Names>> cases[] = {
        {"both PowerPC codes", {{18, 0x01000012}, {"ppc", "ppc"}}},
        {"empty list falls back to the header", {{}, {"arm64", "x86_64"}}},
        {"only unknown codes fall back", {{99, 0x0200000C}, {"arm64", "x86_64"}}},
        {"unknown codes are skipped", {{99, 7}, {"i386"}}},
    };
    for (const auto& [label, c] : cases) {
        sources.bundles[location] = BundleRecord{std::nullopt, {}, c.first};
        EXPECT_EQ(details(pid, std::nullopt, sources)->binaryArchitectures, c.second) << label;
    }

    // No bundle at all: the header reader alone.
    sources.bundles.clear();
    EXPECT_EQ(details(pid, std::nullopt, sources)->binaryArchitectures, (Names{"arm64", "x86_64"}));

    // Without a bundle location, the executable itself is opened.
    sources.paths[pid] = "/opt/plain/tool";
    // No bundle location is derived from this path, so the bundle lookup is keyed by the
    // executable path itself, and its codes answer although no file exists there.
    sources.bundles["/opt/plain/tool"] = BundleRecord{std::nullopt, {}, {0x01000007}};
    auto d = details(pid, std::nullopt, sources);
    EXPECT_EQ(d->bundlePath, std::nullopt);
    EXPECT_EQ(d->binaryArchitectures, Names{"x86_64"});
}

TEST_F(DetailsTest, ArchitecturesOfTheRunningImage) {
    // A desktop entry whose program is a wrapper script (no header at all) or
    // a launcher such as env (the launcher's header): the image the process
    // runs tells.
    daemonRecord();
    ApplicationRecord record;
    record.localizedName = "Office";
    record.bundlePath = "/usr/share/applications/office.desktop";
    record.executablePath = "/usr/lib/office/program/soffice.bin";
    sources.applications[pid] = record;
    const std::pair<const char*, std::vector<std::int32_t>> entries[] = {
        {"wrapper script", {}},
        {"launcher of another machine", {0x0100000C}},
    };
    for (const auto& [label, entryCodes] : entries) {
        sources.bundles[*record.bundlePath] = BundleRecord{"office.desktop", {}, entryCodes};
        // The architectures recorded for the running image of the pid take precedence over the
        // entry's codes in both cases.
        sources.imageArchitectures[pid] = {0x01000007};
        EXPECT_EQ(details(pid, std::nullopt, sources)->binaryArchitectures, Names{"x86_64"}) << label;
        // An image that cannot be read leaves the entry's program to tell.
        sources.imageArchitectures.erase(pid);
        Names fromEntry;
        for (std::int32_t code : entryCodes)
            fromEntry.push_back(*architectureName(code));
        EXPECT_EQ(details(pid, std::nullopt, sources)->binaryArchitectures, fromEntry) << label;
    }
}

TEST_F(DetailsTest, SystemProcesses) {
    daemonRecord();
    // Path and name are judged together. Finder under /System/Library/CoreServices and anything
    // under /usr/sbin count as system, and Mail under /System/Applications does not. A Dock.app
    // under /Applications does, but a lower-case dock in a home directory does not.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder", "Finder", true},
        {"/usr/sbin/thing", "thing", true},
        {"/System/Applications/Mail.app/Contents/MacOS/Mail", "Mail", false},
        {"/Applications/Dock.app/Contents/MacOS/Dock", "Dock", true},
        {"/Applications/Tool.app/Contents/MacOS/Tool", "Tool", false},
        {"/home/u/bin/dock", "dock", false},
    };
    for (const auto& [path, name, system] : cases) {
        sources.paths[pid] = path;
        sources.names[pid] = name;
        EXPECT_EQ(details(pid, std::nullopt, sources)->isSystem, system) << path;
    }
}

TEST_F(DetailsTest, PanelNamedByItsDesktopEntry) {
    daemonRecord();
    // Under the Linux desktop profile, the display name comes from the application record and
    // processName keeps the name from the sources. The protection reason quotes the display name.
    sources.profile = SystemProfile::linuxDesktop();
    ApplicationRecord record;
    record.localizedName = "Panel";
    record.bundleIdentifier = "xfce4-panel.desktop";
    record.executablePath = "/opt/xfce/bin/panel";
    sources.applications[pid] = record;
    sources.names[pid] = "xfce4-panel";
    auto d = details(pid, std::string("Xfce4-panel"), sources);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name, "Panel");
    EXPECT_EQ(d->processName, "xfce4-panel");
    EXPECT_TRUE(d->isSystem);
    EXPECT_EQ(ProtectionPolicy::evaluate(d->facts()).reason(),
              "Panel is a critical system component. Quitting it could log you out or make your computer "
              "unresponsive.");
}

TEST(ProcessDetailsFacts, CarriesThisProgramsIdentity) {
    ProcessDetails d;
    d.pid = 42;
    d.name = "Tool";
    d.executablePath = "/opt/tool";
    d.uid = 501;
    // facts() copies the process fields and adds the uid of the user running this program and this
    // program's own pid.
    ProcessFacts facts = d.facts();
    EXPECT_EQ(facts.pid, 42);
    EXPECT_EQ(facts.name, "Tool");
    EXPECT_EQ(facts.executablePath, "/opt/tool");
    EXPECT_EQ(facts.uid, 501u);
    EXPECT_EQ(facts.currentUID, getuid());
    EXPECT_EQ(facts.ownPID, getpid());
}

TEST(ProcessDetailsLive, RunningChild) {
    // ChildProcess starts /bin/sleep from this process, which is why the parent pid below is
    // getpid().
    ChildProcess child("/bin/sleep");
    ASSERT_GT(child.pid(), 0);
    auto d = details(child.pid(), "Fallback");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name, "sleep");
    // The expected path has symlinks resolved, as the recorded executable path does.
    EXPECT_EQ(d->executablePath, fs::canonical("/bin/sleep").string());
    EXPECT_FALSE(d->hasAppRecord);
    EXPECT_EQ(d->activationPolicy, std::nullopt);
    EXPECT_EQ(d->ppid, getpid());
    EXPECT_EQ(d->parentName, LibProc::name(getpid()));
    EXPECT_EQ(d->uid, getuid());
    passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    // The user name must match the password database entry for the current uid.
    EXPECT_EQ(d->userName, std::string(user->pw_name));
    ASSERT_TRUE(d->startMicros);
    ASSERT_TRUE(d->launchDate);
    EXPECT_LE(*d->launchDate, std::chrono::system_clock::now());
    EXPECT_EQ(d->runningArchitecture, ProcessMetadataService::buildArchitecture());
    EXPECT_TRUE(d->architectureInferred);
    // Read from the ELF header of the executable itself.
    EXPECT_EQ(d->binaryArchitectures, Names{ProcessMetadataService::buildArchitecture()});
    EXPECT_EQ(d->translated, false);
    EXPECT_EQ(d->signing, std::nullopt);

    // identity() passes through the bundle identifier it is given and agrees with details() on
    // start time and executable path.
    auto identity = LibProc::identity(child.pid(), "org.example.given");
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->startMicros, d->startMicros);
    EXPECT_EQ(identity->executablePath, d->executablePath);
    EXPECT_EQ(identity->bundleIdentifier, "org.example.given");

    // The pid is kept before stop(); both lookups must then find nothing for it.
    pid_t gone = child.pid();
    child.stop();
    EXPECT_FALSE(details(gone, "Fallback"));
    EXPECT_FALSE(LibProc::identity(gone, std::nullopt));
}

TEST(LibProcIdentity, PidsThatNoProcessHas) {
    // Pids 0 and -1 must give no identity even with a bundle identifier.
    for (std::int32_t pid : {0, -1})
        EXPECT_FALSE(LibProc::identity(pid, "x")) << pid;
}

} // namespace
} // namespace paneprobe
