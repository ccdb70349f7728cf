/*
 * Gathers what can be learnt about a pid into one ProcessDetails. The default Sources methods read
 * the live system: running-application records, /proc (only when the X server's pids belong to our
 * pid space), bundles on disk and the user database. details() merges these sources in a fixed
 * order of precedence, with the application record first, then /proc, then bundle facts, then the
 * caller's fallback. bundleURL derives a bundle folder from an executable laid out as
 * Contents/MacOS. Tests hand in their own Sources, and system() shares one live instance.
 */
#include "app/services/ProcessMetadataService.h"

#include "app/services/Wording.h"

#include "core/ProtectionPolicy.h"
#include "platform/applications/RunningApplication.h"
#include "platform/desktop/Bundle.h"
#include "platform/desktop/SystemComponents.h"
#include "platform/process/ExecutableArchitecture.h"
#include "platform/x11/XConnection.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

namespace paneprobe::ProcessMetadataService {

namespace {

// Gives the text stored under `key` in the bundle's info dictionary, or absent when there is no
// bundle, the key is missing or the value is not text.
std::optional<std::string> infoText(const std::optional<BundleRecord>& bundle, std::string_view key) {
    if (!bundle)
        return std::nullopt;
    const Value* value = find(bundle->info, key);
    if (!value || !value->text())
        return std::nullopt;
    return *value->text();
}

// Adds nothing to Sources, so every method of the instance system() returns is the base default
// that reads the live system.
class SystemSources final : public Sources {};

// The X server's pids name processes of this pid space only when it reports
// our own connection under our own pid; otherwise /proc holds strangers.
bool pidsAreOurs() {
    return XConnection::forThisThread().pidsAreOurs();
}

} // namespace

namespace {

// Copies the running application's facts into a plain record, widening the activation policy to
// int64 so that policyText can take it as it is.
ApplicationRecord recordOf(const RunningApplication& app) {
    return ApplicationRecord{app.localizedName(),
                             app.bundleIdentifier(),
                             app.bundleURL(),
                             app.executableURL(),
                             static_cast<std::int64_t>(app.activationPolicy()),
                             app.executableArchitecture(),
                             app.launchDate()};
}

} // namespace

std::optional<ApplicationRecord> Sources::application(std::int32_t pid) const {
    auto app = RunningApplications::withProcessIdentifier(pid);
    if (!app)
        return std::nullopt;
    return recordOf(*app);
}

std::map<std::int32_t, ApplicationRecord>
Sources::applicationRecords(const std::vector<std::int32_t>& pids) const {
    std::map<std::int32_t, ApplicationRecord> records;
    // A pid without an application record is simply missing from the map, and emplace keeps the
    // first record if a pid appears twice.
    for (const auto& [pid, app] : RunningApplications::withProcessIdentifiers(pids))
        records.emplace(pid, recordOf(app));
    return records;
}

std::optional<ProcessRecord> Sources::bsdInfo(std::int32_t pid) const {
    // This read, and each /proc-based read below, answers absent or empty when pidsAreOurs fails,
    // so details then rests on the application record and the bundle.
    if (!pidsAreOurs())
        return std::nullopt;
    return ProcFs::record(pid);
}

std::optional<std::uint64_t> Sources::startMicros(std::int32_t pid) const {
    if (!pidsAreOurs())
        return std::nullopt;
    return ProcFs::startMicros(pid);
}

std::optional<std::string> Sources::path(std::int32_t pid) const {
    if (!pidsAreOurs())
        return std::nullopt;
    return ProcFs::executablePath(pid);
}

std::optional<std::string> Sources::name(std::int32_t pid) const {
    if (!pidsAreOurs())
        return std::nullopt;
    return ProcFs::name(pid);
}

std::vector<std::int32_t> Sources::processArchitectures(std::int32_t pid) const {
    if (!pidsAreOurs())
        return {};
    return ExecutableArchitecture::ofProcess(pid);
}

std::optional<BundleRecord> Sources::bundle(const std::string& location) const {
    // A location that Bundle::open cannot open yields no record, and callers treat it as having no
    // bundle.
    auto bundle = Bundle::open(location);
    if (!bundle)
        return std::nullopt;
    return BundleRecord{bundle->bundleIdentifier(), bundle->infoDictionary(),
                        bundle->executableArchitectures()};
}

std::optional<std::string> Sources::userName(std::uint32_t uid) const {
    return UserDatabase::userName(uid);
}

SystemProfile Sources::systemProfile() const {
    return SystemComponents::profile(XConnection::forThisThread());
}

bool isSystemComponent(std::int32_t pid, const std::optional<std::string>& executablePath,
                       const std::vector<std::string_view>& names, const SystemProfile& profile) {
    // Four tests are tried in order, and the first hit wins: a critical pid of the session, a
    // system path (an absent path is tested as the empty string), any critical name, then
    // hasCriticalName on the executable path alone.
    if (std::find(profile.criticalPids.begin(), profile.criticalPids.end(), pid) !=
        profile.criticalPids.end())
        return true;
    if (ProtectionPolicy::isSystemPath(executablePath.value_or(""), profile))
        return true;
    if (std::any_of(names.begin(), names.end(),
                    [&](std::string_view name) { return ProtectionPolicy::isCriticalName(name, profile); }))
        return true;
    return ProtectionPolicy::hasCriticalName({}, std::nullopt, executablePath, profile);
}

const Sources& Sources::system() {
    // This function-local static is built once, on the first call, with initialization the
    // language makes thread-safe, and every default argument of details shares it.
    static const SystemSources sources;
    return sources;
}

std::optional<ProcessDetails> details(std::int32_t pid, const std::optional<std::string>& fallbackName,
                                      const Sources& sources) {
    // These two sources and the executable path decide whether the pid is known at all: an exited
    // pid with no application record has none of the three, so the result is absent.
    auto app = sources.application(pid);
    auto bsd = sources.bsdInfo(pid);

    std::optional<std::string> executablePath;
    // The application record's executable path wins over the one /proc reports.
    if (app && app->executablePath)
        executablePath = app->executablePath;
    else
        executablePath = sources.path(pid);
    if (!app && !bsd && !executablePath)
        return std::nullopt;

    ProcessDetails d;
    d.pid = pid;
    d.executablePath = executablePath;
    d.processName = sources.name(pid);
    // The display name comes from the localized application name, then the /proc name, then the
    // caller's fallback, and last "PID 42" for pid 42.
    if (app && app->localizedName)
        d.name = *app->localizedName;
    else if (d.processName)
        d.name = *d.processName;
    else if (fallbackName)
        d.name = *fallbackName;
    else
        d.name = "PID " + std::to_string(pid);

    std::optional<std::string> location;
    // Example: with no application bundle path, "/opt/X.app/Contents/MacOS/x" gives the location
    // "/opt/X.app". The single bundle opened here serves the identifier, version, build and
    // architectures below.
    if (app && app->bundlePath)
        location = app->bundlePath;
    else if (executablePath)
        location = bundleURL(*executablePath);
    d.bundlePath = location;
    std::optional<BundleRecord> bundle;
    if (location)
        bundle = sources.bundle(*location);

    // The application record's identifier is preferred, and the bundle's is used only when the
    // record has none.
    d.bundleIdentifier = app ? app->bundleIdentifier : std::nullopt;
    if (!d.bundleIdentifier && bundle)
        d.bundleIdentifier = bundle->bundleIdentifier;
    d.version = infoText(bundle, "CFBundleShortVersionString");
    d.build = infoText(bundle, "CFBundleVersion");

    if (app) {
        d.hasAppRecord = true;
        d.activationPolicy = policyText(app->activationPolicy);
        // Policy 0 counts as a regular application, matching case 0 of policyText.
        d.isRegularApp = app->activationPolicy == 0;
        d.launchDate = app->launchDate;
    }

    if (bsd) {
        d.startMicros = bsd->startMicros;
        // Without an application launch date, the /proc start time is read as microseconds since
        // the system_clock epoch; 1000000 gives one second past it.
        if (!d.launchDate) {
            d.launchDate = std::chrono::system_clock::time_point(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::microseconds(bsd->startMicros)));
        }
        d.ppid = bsd->ppid;
        // The parent's name comes from the same name source, so it is absent under the same
        // conditions as the process name.
        d.parentName = sources.name(bsd->ppid);
        d.uid = bsd->uid;
        d.userName = sources.userName(bsd->uid);
        // Linux runs no translated processes.
        d.translated = false;
    }

    // The running architecture is the code the application record reports, when that code has a
    // name. Otherwise, with a /proc record, the build architecture is assumed and marked inferred.
    // With neither, it stays unset.
    if (auto reported = app ? architectureName(app->executableArchitecture) : std::nullopt) {
        d.runningArchitecture = reported;
    } else if (bsd) {
        d.runningArchitecture = buildArchitecture();
        d.architectureInferred = true;
    }

    // The image the process runs, when it can be read: a desktop entry's
    // program may be a wrapper script or a launcher such as env.
    if (bsd) {
        // Codes without a name are dropped.
        for (std::int32_t code : sources.processArchitectures(pid)) {
            if (auto name = architectureName(code))
                d.binaryArchitectures.push_back(*name);
        }
    }
    // These fallbacks run only when the process image gave nothing. With a location, the bundle
    // already opened is reused even when it is absent, so a failed bundle open never leads to
    // opening the executable file itself as a bundle.
    if (executablePath && d.binaryArchitectures.empty()) {
        // The bundle of step 4 when there is a location, else the file itself.
        std::optional<BundleRecord> binary = location ? bundle : sources.bundle(*executablePath);
        if (binary) {
            for (std::int32_t code : binary->executableArchitectures) {
                if (auto name = architectureName(code))
                    d.binaryArchitectures.push_back(*name);
            }
        }
        if (d.binaryArchitectures.empty())
            d.binaryArchitectures = machOArchitectures(*executablePath);
    }

    d.signing = signing(pid, executablePath);
    // Both the display name and the process name are checked against the critical names.
    std::vector<std::string_view> names{d.name};
    if (d.processName)
        names.push_back(*d.processName);
    // signing() here always answers absent, so isSystem rests on isSystemComponent alone.
    d.isSystem = isSystemComponent(pid, executablePath, names, sources.systemProfile()) ||
                 (d.signing && d.signing->isPlatformBinary);
    return d;
}

std::optional<std::string> bundleURL(const std::string& forExecutable) {
    namespace fs = std::filesystem;
    // Walking up from "/a/X.app/Contents/MacOS/x" gives MacOS, then Contents, then X.app.
    fs::path executable(forExecutable);
    fs::path macos = executable.parent_path();
    fs::path contents = macos.parent_path();
    fs::path bundle = contents.parent_path();
    // The executable must have a name of its own and each level must exist
    // as a component, so that "/" never counts as a parent of itself.
    if (!executable.has_filename() || macos == executable || contents == macos || bundle == contents)
        return std::nullopt;
    // The names are compared exactly, so "macos" or "contents" is rejected.
    if (macos.filename() != "MacOS" || contents.filename() != "Contents")
        return std::nullopt;
    static constexpr std::array<std::string_view, 5> extensions{".app", ".appex", ".xpc", ".framework",
                                                                ".bundle"};
    // extension() of "X.app" is ".app" and is compared exactly, so ".App" fails; "Foo.tar.app"
    // passes, because only the last extension counts.
    std::string extension = bundle.extension().string();
    for (auto allowed : extensions) {
        if (extension == allowed)
            return bundle.string();
    }
    return std::nullopt;
}

std::string policyText(std::int64_t activationPolicy) {
    // Values outside 0 to 2 show the raw number, so 7 gives "Unknown (7)".
    switch (activationPolicy) {
    case 0:
        return Wording::table().regularPolicy;
    case 1:
        return Wording::table().accessoryPolicy;
    case 2:
        return "Background only";
    default:
        return "Unknown (" + std::to_string(activationPolicy) + ")";
    }
}

std::optional<std::string> architectureName(std::int64_t code) {
    return ExecutableArchitecture::name(code);
}

std::vector<std::string> machOArchitectures(const std::string& path) {
    std::vector<std::string> names;
    for (std::int32_t code : ExecutableArchitecture::ofMachOFile(path))
        names.push_back(*ExecutableArchitecture::name(code));
    return names;
}

std::optional<SigningInfo> signing(std::int32_t, const std::optional<std::string>&) {
    // Both parameters are ignored, and every caller gets no signing information.
    return std::nullopt;
}

} // namespace paneprobe::ProcessMetadataService
