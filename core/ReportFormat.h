#pragma once

#include "core/EnumTable.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace paneprobe {

// The three renderings of a diagnostic report, stored by their raw values.
enum class ReportFormat { text, markdown, json };

inline constexpr std::array<ReportFormat, 3> allReportFormats{ReportFormat::text, ReportFormat::markdown,
                                                              ReportFormat::json};

struct ReportFormatNames {
    ReportFormat value;
    std::string_view raw;
    std::string_view label;
    std::string_view fileExtension;
};

inline constexpr std::array<ReportFormatNames, 3> reportFormatNames{{
    {ReportFormat::text, "text", "Plain text", "txt"},
    {ReportFormat::markdown, "markdown", "Markdown", "md"},
    {ReportFormat::json, "json", "JSON", "json"},
}};

constexpr std::string_view rawValue(ReportFormat format) {
    return rowOf(reportFormatNames, format).raw;
}

// Absent for any text that is not exactly one of the raw values.
constexpr std::optional<ReportFormat> reportFormatFromRawValue(std::string_view raw) {
    return valueOfRaw(reportFormatNames, raw);
}

constexpr std::string_view label(ReportFormat format) {
    return rowOf(reportFormatNames, format).label;
}

constexpr std::string_view fileExtension(ReportFormat format) {
    return rowOf(reportFormatNames, format).fileExtension;
}

inline void to_json(nlohmann::json& j, ReportFormat format) {
    j = std::string(rawValue(format));
}

// Decoding fails (nlohmann's own exception) unless the value is one of the raw values.
inline void from_json(const nlohmann::json& j, ReportFormat& format) {
    auto parsed = reportFormatFromRawValue(j.get_ref<const std::string&>());
    if (!parsed)
        throw nlohmann::json::other_error::create(501, "unknown report format", &j);
    format = *parsed;
}

} // namespace paneprobe
