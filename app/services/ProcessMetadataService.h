#pragma once

#include "app/services/ProcessDetails.h"
#include "app/services/SigningInfo.h"
#include "core/SystemProfile.h"
#include "core/Value.h"
#include "platform/process/ProcFs.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paneprobe {

// What can be learnt about a process from its pid. Stateless; every function
// may run on any thread.
namespace ProcessMetadataService {

// The facts of an application record that the descriptions use.
struct ApplicationRecord {
    std::optional<std::string> localizedName;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> bundlePath;
    std::optional<std::string> executablePath;
    // The platform's activation-policy value (0 regular, 1 accessory, 2 prohibited).
    std::int64_t activationPolicy = 0;
    // Executable-architecture code; 0 when unknown.
    std::int32_t executableArchitecture = 0;
    std::optional<std::chrono::system_clock::time_point> launchDate;
};

// The facts of a bundle opened at a location.
struct BundleRecord {
    std::optional<std::string> bundleIdentifier;
    Dictionary info;
    std::vector<std::int32_t> executableArchitectures;
};

// Where the descriptions come from. system() reads the live system; tests
// hand in their own.
class Sources {
  public:
    virtual ~Sources() = default;
    virtual std::optional<ApplicationRecord> application(std::int32_t pid) const;
    // The records of several pids at once (one read of the window list);
    // pids without a record are missing.
    virtual std::map<std::int32_t, ApplicationRecord>
    applicationRecords(const std::vector<std::int32_t>& pids) const;
    virtual std::optional<ProcessRecord> bsdInfo(std::int32_t pid) const;
    // The start time of bsdInfo alone, read more cheaply.
    virtual std::optional<std::uint64_t> startMicros(std::int32_t pid) const;
    virtual std::optional<std::string> path(std::int32_t pid) const;
    virtual std::optional<std::string> name(std::int32_t pid) const;
    // Architecture codes of the image the process runs; empty when unreadable.
    virtual std::vector<std::int32_t> processArchitectures(std::int32_t pid) const;
    virtual std::optional<BundleRecord> bundle(const std::string& location) const;
    virtual std::optional<std::string> userName(std::uint32_t uid) const;
    // What counts as part of the system: the Linux desktop's tables and the
    // running session's window manager and compositor.
    virtual SystemProfile systemProfile() const;

    static const Sources& system();
};

// Absent only when the process has no application record, no process
// record and no executable path (it has exited).
std::optional<ProcessDetails> details(std::int32_t pid, const std::optional<std::string>& fallbackName,
                                      const Sources& sources = Sources::system());

// The bundle of an executable at "<bundle>/Contents/MacOS/<executable>",
// where the bundle has the extension app, appex, xpc, framework or bundle.
std::optional<std::string> bundleURL(const std::string& forExecutable);

// The regular and accessory texts of the platform, "Background only" or
// "Unknown (<n>)".
std::string policyText(std::int64_t activationPolicy);

// The architecture this program was built for; a process that reports none
// is taken to run it.
constexpr const char* buildArchitecture() {
#if defined(__aarch64__)
    return "arm64";
#elif defined(__i386__)
    return "i386";
#else
    return "x86_64";
#endif
}

// The name of an executable-architecture code; absent for codes without one.
std::optional<std::string> architectureName(std::int64_t code);

// Architectures named in a Mach-O header (thin or universal) in the file's
// first 4096 bytes; empty for anything else.
std::vector<std::string> machOArchitectures(const std::string& path);

// Whether the process belongs to the system by the profile: its executable
// lies in a system folder, one of its names or the executable's file name is
// critical, or it is one of the session's running components.
bool isSystemComponent(std::int32_t pid, const std::optional<std::string>& executablePath,
                       const std::vector<std::string_view>& names, const SystemProfile& profile);

// Linux has no code signing: always absent.
std::optional<SigningInfo> signing(std::int32_t pid, const std::optional<std::string>& path);

} // namespace ProcessMetadataService

} // namespace paneprobe
