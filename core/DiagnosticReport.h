#pragma once

#include "core/PlatformWording.h"

#include "core/DetailProperty.h"
#include "core/Redactor.h"
#include "core/ReportFormat.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace paneprobe {

// Everything the window detail knows about one inspected window, in a form
// that can be copied, saved and sent to somebody else.
struct DiagnosticReport {
    // A window that lay under the inspected point.
    struct Neighbour {
        std::uint32_t windowID = 0;
        std::int32_t pid = 0;
        std::string owner;
        // Origin text, ", ", size text.
        std::string bounds;
        std::int64_t layer = 0;
        double alpha = 1;
        // The category's display label.
        std::string category;

        bool operator==(const Neighbour& other) const;
    };

    std::string generator;
    std::chrono::system_clock::time_point generatedAt;
    std::string macOS;
    std::string subject;
    // All are rendered, advanced or not.
    std::vector<DetailProperty> properties;
    std::vector<std::string> insights;
    // Front to back.
    std::vector<Neighbour> windowsAtPoint;
    bool redacted = false;
    // The platform it was made on, which names the system version.
    const PlatformWording* wording = &PlatformWording::linuxDesktop();

    // The copy with personal data removed; unchanged when the redactor has no
    // option switched on.
    DiagnosticReport applying(const Redactor& redactor) const;
};

// ISO 8601 internet date-time in UTC without fractional seconds, e.g. 2026-03-04T05:06:07Z.
std::string iso8601(std::chrono::system_clock::time_point date);
// Reads what iso8601 writes ("Z" or a "+hh:mm"/"-hh:mm" offset); absent otherwise.
std::optional<std::chrono::system_clock::time_point> parseIso8601(std::string_view text);

// Members named as the fields, all required when reading; generatedAt as an ISO 8601 text.
void to_json(nlohmann::json& j, const DiagnosticReport::Neighbour& neighbour);
void from_json(const nlohmann::json& j, DiagnosticReport::Neighbour& neighbour);
void to_json(nlohmann::json& j, const DiagnosticReport& report);
void from_json(const nlohmann::json& j, DiagnosticReport& report);

// The renderings of a report. None of them throws.
namespace ReportRenderer {

std::string render(const DiagnosticReport& report, ReportFormat format);
std::string text(const DiagnosticReport& report);
std::string markdown(const DiagnosticReport& report);
// Key-sorted, pretty-printed JSON plus a line feed; "{}" when it cannot be encoded.
std::string json(const DiagnosticReport& report);
// "label: value" per property, " (inferred)" after inferred values.
std::string lines(const std::vector<DetailProperty>& properties);
// The alpha text: one decimal for whole numbers, two otherwise.
std::string fmt(double value);

} // namespace ReportRenderer

} // namespace paneprobe

template <> struct std::hash<paneprobe::DiagnosticReport::Neighbour> {
    std::size_t operator()(const paneprobe::DiagnosticReport::Neighbour& neighbour) const noexcept;
};
