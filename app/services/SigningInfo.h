#pragma once

#include <optional>
#include <string>

namespace paneprobe {

// Code-signing summary of a process or executable. Linux has no code
// signing, so nothing produces one here (ProcessMetadataService::signing).
struct SigningInfo {
    std::optional<std::string> identifier;
    std::optional<std::string> teamIdentifier;
    // Subject summary of the first certificate of the chain.
    std::optional<std::string> authority;
    bool isPlatformBinary = false;
    bool isAdHoc = false;
    std::string status;

    bool operator==(const SigningInfo&) const = default;
};

} // namespace paneprobe
