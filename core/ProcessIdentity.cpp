/*
 * Compares, serializes and re-checks process identities so that an action aimed at a pid can be
 * refused once that pid names another process. to_json writes only the optional fields that are
 * present, and from_json reads the same member names back. IdentityValidator::check compares an
 * inspected identity with the live one in a fixed order and returns an IdentityCheck, whose
 * explanation() gives the sentence for the user. The std::hash specialization mixes the same four
 * fields that operator== compares.
 */
#include "core/ProcessIdentity.h"

#include "core/JsonNumbers.h"
#include "core/TextCompare.h"

#include <nlohmann/json.hpp>

namespace paneprobe {

bool ProcessIdentity::operator==(const ProcessIdentity& other) const {
    return pid == other.pid && startMicros == other.startMicros &&
           optionalTextEqual(executablePath, other.executablePath) &&
           optionalTextEqual(bundleIdentifier, other.bundleIdentifier);
}

void to_json(nlohmann::json& j, const ProcessIdentity& identity) {
    j = nlohmann::json::object();
    j["pid"] = identity.pid;
    if (identity.startMicros)
        j["startMicros"] = *identity.startMicros;
    if (identity.executablePath)
        j["executablePath"] = *identity.executablePath;
    if (identity.bundleIdentifier)
        j["bundleIdentifier"] = *identity.bundleIdentifier;
}

void from_json(const nlohmann::json& j, ProcessIdentity& identity) {
    // Reading into a local copy and moving it in only at the end means a throwing read, such as
    // at() on a missing "pid", leaves `identity` as it was.
    ProcessIdentity read;
    read.pid = checkedJsonInteger<std::int32_t>(j.at("pid"));
    if (const auto* v = optionalJsonField(j, "startMicros"))
        read.startMicros = checkedJsonInteger<std::uint64_t>(*v);
    if (const auto* v = optionalJsonField(j, "executablePath"))
        read.executablePath = v->get<std::string>();
    if (const auto* v = optionalJsonField(j, "bundleIdentifier"))
        read.bundleIdentifier = v->get<std::string>();
    identity = std::move(read);
}

std::string IdentityCheck::explanation() const {
    switch (kind_) {
    case Kind::replaced:
        return "The process ID now belongs to a different process (" + detail_ +
               "). Inspect the window again.";
    case Kind::unverifiable:
        return "Paneprobe could not confirm the process identity (" + detail_ +
               "), so the action was not performed.";
    case Kind::same:
        return "The process is the one you inspected.";
    // `exited` falls through to the final return, which also answers for any value outside the
    // four enumerators.
    case Kind::exited:
        break;
    }
    return "The process has already exited.";
}

bool IdentityCheck::operator==(const IdentityCheck& other) const {
    // The detail text takes part, so two `replaced` verdicts with different reasons compare
    // unequal.
    return kind_ == other.kind_ && textEqual(detail_, other.detail_);
}

namespace IdentityValidator {

// The order decides which verdict wins. Example: expected {pid 42, start 100}, current {pid 42,
// start 200, no path} gives "different start time", because the start time is compared before the
// path's absence is noticed. A missing start time or path yields `unverifiable` only after the
// earlier fields matched.
IdentityCheck check(const ProcessIdentity& expected, const std::optional<ProcessIdentity>& current) {
    if (!current)
        return IdentityCheck::exited();
    if (current->pid != expected.pid)
        return IdentityCheck::replaced("different PID");
    if (!expected.startMicros || !current->startMicros)
        return IdentityCheck::unverifiable("start time unavailable");
    if (*expected.startMicros != *current->startMicros)
        return IdentityCheck::replaced("different start time");
    if (!expected.executablePath || !current->executablePath) {
        return IdentityCheck::unverifiable("executable path unavailable");
    }
    if (!textEqual(*expected.executablePath, *current->executablePath)) {
        return IdentityCheck::replaced("different executable");
    }
    // A bundle identifier missing on either side is no evidence of a change.
    if (expected.bundleIdentifier && current->bundleIdentifier &&
        !textEqual(*expected.bundleIdentifier, *current->bundleIdentifier)) {
        return IdentityCheck::replaced("different bundle identifier");
    }
    return IdentityCheck::same();
}

} // namespace IdentityValidator

} // namespace paneprobe

std::size_t
std::hash<paneprobe::ProcessIdentity>::operator()(const paneprobe::ProcessIdentity& identity) const noexcept {
    using paneprobe::hashCombine;
    using paneprobe::textHash;
    std::size_t seed = std::hash<std::int32_t>{}(identity.pid);
    // The +1 keeps a present value whose hash is 0 from feeding the same number as an absent
    // field, which contributes 0.
    hashCombine(seed, identity.startMicros ? std::hash<std::uint64_t>{}(*identity.startMicros) + 1 : 0);
    hashCombine(seed, identity.executablePath ? textHash(*identity.executablePath) + 1 : 0);
    hashCombine(seed, identity.bundleIdentifier ? textHash(*identity.bundleIdentifier) + 1 : 0);
    return seed;
}
