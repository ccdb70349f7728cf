#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace paneprobe {

// What identifies a running process beyond its pid, which the system reuses.
struct ProcessIdentity {
    std::int32_t pid = 0;
    // Microseconds since 1970.
    std::optional<std::uint64_t> startMicros;
    std::optional<std::string> executablePath;
    std::optional<std::string> bundleIdentifier;

    // An absent field differs from any present value.
    bool operator==(const ProcessIdentity& other) const;
};

// JSON members named as the fields; absent optionals are left out.
void to_json(nlohmann::json& j, const ProcessIdentity& identity);
void from_json(const nlohmann::json& j, ProcessIdentity& identity);

// Outcome of re-checking a process just before acting on it.
class IdentityCheck {
  public:
    enum class Kind { replaced, unverifiable, same, exited };

    static IdentityCheck replaced(std::string detail) {
        return IdentityCheck(Kind::replaced, std::move(detail));
    }
    static IdentityCheck unverifiable(std::string detail) {
        return IdentityCheck(Kind::unverifiable, std::move(detail));
    }
    static IdentityCheck same() { return IdentityCheck(Kind::same, {}); }
    static IdentityCheck exited() { return IdentityCheck(Kind::exited, {}); }

    Kind kind() const { return kind_; }
    // The payload of `replaced` and `unverifiable`; empty otherwise.
    const std::string& detail() const { return detail_; }

    bool isSame() const { return kind_ == Kind::same; }
    // The sentence shown to the user.
    std::string explanation() const;

    bool operator==(const IdentityCheck& other) const;

  private:
    IdentityCheck(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
    Kind kind_;
    std::string detail_;
};

namespace IdentityValidator {

// Is the live process (absent when none has that pid) still the inspected one?
IdentityCheck check(const ProcessIdentity& expected, const std::optional<ProcessIdentity>& current);

} // namespace IdentityValidator

} // namespace paneprobe

template <> struct std::hash<paneprobe::ProcessIdentity> {
    std::size_t operator()(const paneprobe::ProcessIdentity& identity) const noexcept;
};
