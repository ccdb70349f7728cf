#pragma once

#include "core/DetailProperty.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace paneprobe {

// Which kinds of personal data to remove from reports and exports.
struct RedactionOptions {
    bool windowTitles = false;
    bool userNames = false;
    bool homePaths = false;

    static constexpr RedactionOptions none() { return {}; }
    bool isActive() const { return windowTitles || userNames || homePaths; }

    bool operator==(const RedactionOptions&) const = default;
};

// Members "windowTitles", "userNames", "homePaths", all required when reading.
void to_json(nlohmann::json& j, const RedactionOptions& options);
void from_json(const nlohmann::json& j, RedactionOptions& options);

// Rewrites texts and detail properties so that the chosen personal data is gone.
struct Redactor {
    static constexpr std::string_view titlePlaceholder = "[redacted title]";
    static constexpr std::string_view userPlaceholder = "[user]";

    // One trailing "/" of the home directory is dropped, so "/" becomes empty.
    Redactor(RedactionOptions options, std::string homeDirectory, std::string userName,
             std::optional<std::string> fullUserName = std::nullopt);

    RedactionOptions options;
    std::string homeDirectory;
    std::string userName;
    std::optional<std::string> fullUserName;

    // The home path becomes "~", then the full and the short user name become
    // "[user]", as the options say.
    std::string redact(std::string_view text) const;
    // Only the value changes: a window title becomes "[redacted title]",
    // anything else passes through the text rule.
    DetailProperty redact(const DetailProperty& property) const;
};

} // namespace paneprobe
