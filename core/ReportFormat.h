#pragma once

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

constexpr std::string_view rawValue(ReportFormat format) {
    switch (format) {
    case ReportFormat::text:
        return "text";
    case ReportFormat::markdown:
        return "markdown";
    case ReportFormat::json:
        return "json";
    }
    return "text";
}

// Absent for any text that is not exactly one of the raw values.
constexpr std::optional<ReportFormat> reportFormatFromRawValue(std::string_view raw) {
    for (ReportFormat format : allReportFormats) {
        if (rawValue(format) == raw) return format;
    }
    return std::nullopt;
}

constexpr std::string_view label(ReportFormat format) {
    switch (format) {
    case ReportFormat::text:
        return "Plain text";
    case ReportFormat::markdown:
        return "Markdown";
    case ReportFormat::json:
        return "JSON";
    }
    return "Plain text";
}

constexpr std::string_view fileExtension(ReportFormat format) {
    switch (format) {
    case ReportFormat::text:
        return "txt";
    case ReportFormat::markdown:
        return "md";
    case ReportFormat::json:
        return "json";
    }
    return "txt";
}

inline void to_json(nlohmann::json& j, ReportFormat format) { j = std::string(rawValue(format)); }

// Decoding fails (nlohmann's own exception) unless the value is one of the raw values.
inline void from_json(const nlohmann::json& j, ReportFormat& format) {
    auto parsed = reportFormatFromRawValue(j.get_ref<const std::string&>());
    if (!parsed) throw nlohmann::json::other_error::create(501, "unknown report format", &j);
    format = *parsed;
}

} // namespace paneprobe
