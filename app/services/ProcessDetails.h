#pragma once

#include "app/services/SigningInfo.h"
#include "core/ProtectionPolicy.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace paneprobe {

// Everything learnt about one live process (ProcessMetadataService::details).
struct ProcessDetails {
    std::int32_t pid = 0;
    std::string name;
    // The kernel's name of the process (/proc/<pid>/comm).
    std::optional<std::string> processName;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> bundlePath;
    std::optional<std::string> executablePath;
    // The bundle's CFBundleShortVersionString and CFBundleVersion.
    std::optional<std::string> version;
    std::optional<std::string> build;
    // ProcessMetadataService::policyText of the application record's policy.
    std::optional<std::string> activationPolicy;
    bool hasAppRecord = false;
    bool isRegularApp = false;
    std::optional<std::chrono::system_clock::time_point> launchDate;
    // Microseconds since 1970; the identity key of the re-checks.
    std::optional<std::uint64_t> startMicros;
    std::optional<std::int32_t> ppid;
    std::optional<std::string> parentName;
    std::optional<std::uint32_t> uid;
    std::optional<std::string> userName;
    std::optional<bool> translated;
    // "i386", "ppc", "x86_64" or "arm64".
    std::optional<std::string> runningArchitecture;
    bool architectureInferred = false;
    // Architectures the executable file contains, in file order.
    std::vector<std::string> binaryArchitectures;
    std::optional<SigningInfo> signing;
    bool isSystem = false;
    // The window the process was inspected for: the process actions check
    // that the process holds that window's connection.
    std::optional<std::uint32_t> window;

    // The protection policy's input: pid, name, executable path, uid and
    // process name, with this program's real user id and pid.
    ProcessFacts facts() const;
};

} // namespace paneprobe
