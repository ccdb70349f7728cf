/*
 * Builds the diagnostic report's redacted copy, JSON form and human-readable renderings. applying
 * returns a copy with personal text passed through the Redactor. iso8601 and parseIso8601 carry
 * generatedAt as UTC text, and the JSON coders use them together with the platform-specific key
 * for the system version. ReportRenderer turns a report into plain text, Markdown table or
 * indented JSON. Both text and Markdown group properties by section in allSections order and
 * escape or flatten cell text, so one value cannot break the layout.
 */
#include "core/DiagnosticReport.h"

#include "core/FixedPoint.h"
#include "core/JsonNumbers.h"
#include "core/TextCompare.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace paneprobe {

bool DiagnosticReport::Neighbour::operator==(const Neighbour& other) const {
    // Texts compare through textEqual and alpha compares with ==, so a NaN alpha makes two
    // neighbours unequal.
    return windowID == other.windowID && pid == other.pid && textEqual(owner, other.owner) &&
           textEqual(bounds, other.bounds) && layer == other.layer && alpha == other.alpha &&
           textEqual(category, other.category);
}

DiagnosticReport DiagnosticReport::applying(const Redactor& redactor) const {
    // With an inactive redactor the copy is returned unchanged, including its existing `redacted`
    // flag.
    if (!redactor.options.isActive())
        return *this;
    DiagnosticReport copy = *this;
    for (auto& property : copy.properties)
        property = redactor.redact(property);
    // Redacts the properties, subject, insights and neighbour owners; bounds and category are left
    // untouched.
    copy.subject = redactor.redact(subject);
    for (auto& insight : copy.insights)
        insight = redactor.redact(insight);
    for (auto& neighbour : copy.windowsAtPoint)
        neighbour.owner = redactor.redact(neighbour.owner);
    copy.redacted = true;
    return copy;
}

namespace {

void appendNumber(std::string& out, long long value, int width) {
    char buffer[24];
    // Writes the magnitude, then the sign, then zero-pads the digits only: (7, 2) gives "07" and
    // (-5, 4) gives "-0005".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value < 0 ? -value : value);
    (void)ec;
    if (value < 0)
        out += '-';
    out.append(static_cast<std::size_t>(std::max<long>(0, width - (end - buffer))), '0');
    out.append(buffer, end);
}

// Reads exactly `count` digits at `at`.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
    // The bounds check comes first, so a short text returns nullopt instead of reading past its
    // end; any non-digit, as in "12a4", also fails.
    if (at + count > text.size())
        return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

std::string iso8601(std::chrono::system_clock::time_point date) {
    using namespace std::chrono;
    // Whole seconds, rounded down also before 1970.
    auto seconds = floor<std::chrono::seconds>(date);
    auto day = floor<days>(seconds);
    year_month_day ymd{day};
    hh_mm_ss time{seconds - day};
    std::string out;
    // Each field is zero-padded to its fixed width, so the output always has the same layout,
    // ending in Z for UTC.
    appendNumber(out, static_cast<int>(ymd.year()), 4);
    out += '-';
    appendNumber(out, static_cast<unsigned>(ymd.month()), 2);
    out += '-';
    appendNumber(out, static_cast<unsigned>(ymd.day()), 2);
    out += 'T';
    appendNumber(out, time.hours().count(), 2);
    out += ':';
    appendNumber(out, time.minutes().count(), 2);
    out += ':';
    appendNumber(out, time.seconds().count(), 2);
    out += 'Z';
    return out;
}

std::optional<std::chrono::system_clock::time_point> parseIso8601(std::string_view text) {
    using namespace std::chrono;
    auto year = digits(text, 0, 4), month = digits(text, 5, 2), dayOfMonth = digits(text, 8, 2);
    auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    // The text[] reads are only reached after every digit read has succeeded, and the seconds read
    // needs at least 19 characters. That guarantees positions 4 to 16 exist. Hour 24 and second 60
    // are rejected.
    if (!year || !month || !dayOfMonth || !hour || !minute || !second || text[4] != '-' || text[7] != '-' ||
        text[10] != 'T' || text[13] != ':' || text[16] != ':' || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    year_month_day ymd{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                       std::chrono::day(static_cast<unsigned>(*dayOfMonth))};
    // ok() rejects days that the month does not have, such as the 31st of a 30-day month or the
    // 29th of February in a common year.
    if (!ymd.ok())
        return std::nullopt;
    // The length is at least 19 here, so substr does not throw. Anything after the seconds other
    // than "Z" or a ±hh:mm offset, such as fractional seconds, fails below.
    std::string_view zone = text.substr(19);
    minutes offset{0};
    if (zone != "Z") {
        auto offsetHours = digits(zone, 1, 2), offsetMinutes = digits(zone, 4, 2);
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' || !offsetHours ||
            !offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59) {
            return std::nullopt;
        }
        // A "+02:30" offset is 150 minutes and is subtracted, so 12:00 local becomes 09:30 UTC; a
        // "-" sign adds it instead.
        offset = hours(*offsetHours) + minutes(*offsetMinutes);
        if (zone[0] == '-')
            offset = -offset;
    }
    sys_seconds stamp =
        sys_days(ymd) + hours(*hour) + minutes(*minute) + std::chrono::seconds(*second) - offset;
    // The clock's own range is narrower than four-digit years.
    using Clock = system_clock;
    // The stamp must fit the clock's duration before the cast. The lower bound adds one second
    // because flooring the clock's minimum to seconds can land below it.
    if (stamp < floor<std::chrono::seconds>(Clock::time_point::min()) + std::chrono::seconds(1) ||
        stamp > floor<std::chrono::seconds>(Clock::time_point::max())) {
        return std::nullopt;
    }
    return time_point_cast<Clock::duration>(stamp);
}

void to_json(nlohmann::json& j, const DiagnosticReport::Neighbour& n) {
    j = nlohmann::json{{"windowID", n.windowID}, {"pid", n.pid},     {"owner", n.owner},
                       {"bounds", n.bounds},     {"layer", n.layer}, {"alpha", n.alpha},
                       {"category", n.category}};
}

void from_json(const nlohmann::json& j, DiagnosticReport::Neighbour& n) {
    // Decodes into a local and assigns only when every member has been read, so a throw leaves `n`
    // unchanged; each integer goes through checkedJsonInteger at its field's type.
    DiagnosticReport::Neighbour read;
    read.windowID = checkedJsonInteger<std::uint32_t>(j.at("windowID"));
    read.pid = checkedJsonInteger<std::int32_t>(j.at("pid"));
    read.owner = j.at("owner").get<std::string>();
    read.bounds = j.at("bounds").get<std::string>();
    read.layer = checkedJsonInteger<std::int64_t>(j.at("layer"));
    const auto& alpha = j.at("alpha");
    // The explicit check is needed because nlohmann's get<double>() would also accept a boolean.
    if (!alpha.is_number()) {
        throw nlohmann::json::type_error::create(302, "alpha must be a number", &alpha);
    }
    read.alpha = alpha.get<double>();
    read.category = j.at("category").get<std::string>();
    n = std::move(read);
}

void to_json(nlohmann::json& j, const DiagnosticReport& report) {
    j = nlohmann::json::object();
    j["generator"] = report.generator;
    j["generatedAt"] = iso8601(report.generatedAt);
    // The system version is stored under the key of the report's own wording, so reports from
    // different platforms use different key names.
    j[report.wording->reportSystemKey] = report.macOS;
    j["subject"] = report.subject;
    j["properties"] = nlohmann::json::array();
    // Each property goes through DetailProperty's adl_serializer, which omits an absent value or
    // note.
    for (const auto& property : report.properties)
        j["properties"].push_back(property);
    j["insights"] = report.insights;
    j["windowsAtPoint"] = nlohmann::json::array();
    for (const auto& neighbour : report.windowsAtPoint)
        j["windowsAtPoint"].push_back(neighbour);
    j["redacted"] = report.redacted;
}

void from_json(const nlohmann::json& j, DiagnosticReport& report) {
    DiagnosticReport read;
    read.generator = j.at("generator").get<std::string>();
    const auto& date = j.at("generatedAt");
    auto parsed = parseIso8601(date.get_ref<const std::string&>());
    if (!parsed)
        throw nlohmann::json::other_error::create(501, "generatedAt is not an ISO 8601 date", &date);
    read.generatedAt = *parsed;
    // The key names the platform the report was made on.
    for (const PlatformWording* wording : {&PlatformWording::linuxDesktop(), &PlatformWording::macOS()}) {
        if (j.contains(wording->reportSystemKey)) {
            read.wording = wording;
        }
    }
    read.macOS = j.at(read.wording->reportSystemKey).get<std::string>();
    read.subject = j.at("subject").get<std::string>();
    const auto& properties = j.at("properties");
    // Without this check, iterating an object would read its member values as properties.
    if (!properties.is_array())
        throw nlohmann::json::type_error::create(302, "properties must be an array", &j);
    for (const auto& property : properties)
        read.properties.push_back(property.get<DetailProperty>());
    read.insights = j.at("insights").get<std::vector<std::string>>();
    read.windowsAtPoint = j.at("windowsAtPoint").get<std::vector<DiagnosticReport::Neighbour>>();
    read.redacted = j.at("redacted").get<bool>();
    report = std::move(read);
}

namespace ReportRenderer {

namespace {

constexpr std::string_view dash = " – ";

// The sections that hold at least one property, in their fixed order, each
// with its properties in list order.
std::vector<std::pair<DetailProperty::Section, std::vector<const DetailProperty*>>>
grouped(const std::vector<DetailProperty>& properties) {
    // Holds pointers into `properties`, so the result is only valid while that vector lives and is
    // not resized.
    std::vector<std::pair<DetailProperty::Section, std::vector<const DetailProperty*>>> groups;
    for (auto section : DetailProperty::allSections) {
        std::vector<const DetailProperty*> members;
        for (const auto& property : properties) {
            if (property.section == section)
                members.push_back(&property);
        }
        if (!members.empty())
            groups.emplace_back(section, std::move(members));
    }
    return groups;
}

// Every line break (LF, CR or CRLF) becomes one blank, so a cell stays on its row.
void appendFlattened(std::string& out, char c, std::string_view text, std::size_t i) {
    // "a\r\nb" becomes "a b" because CRLF counts once, while "a\n\nb" becomes "a  b" with one
    // blank per break.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        return; // the LF adds the blank
    out += ' ';
}

// Markdown-safe text: backslashes doubled, "|" escaped, line breaks as blanks.
std::string esc(std::string_view text) {
    // Example: a|b\c becomes a\|b\\c.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '|') {
            out += "\\|";
        } else if (c == '\n' || c == '\r') {
            appendFlattened(out, c, text, i);
        } else {
            out += c;
        }
    }
    return out;
}

// A value inside a code span: backslash escapes do not apply there, but the
// table still needs its "|" escaped; a backtick would end the span.
std::string codeCell(std::string_view text) {
    // Example: x`y|z becomes `x'y\|z`. An unavailable value skips this and prints as plain
    // "Unavailable".
    std::string out = "`";
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '`') {
            out += '\'';
        } else if (c == '|') {
            out += "\\|";
        } else if (c == '\n' || c == '\r') {
            appendFlattened(out, c, text, i);
        } else {
            out += c;
        }
    }
    out += '`';
    return out;
}

std::string propertyLine(const DetailProperty& property) {
    // An absent value prints as "Unavailable", and only inferred properties get the " (inferred)"
    // suffix.
    std::string line = property.label + ": " + property.displayValue();
    if (property.source == DetailProperty::Source::inferred)
        line += " (inferred)";
    return line;
}

std::string number(auto value) {
    // 24 characters are enough for any 64-bit integer, so to_chars cannot run out of room here.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return std::string(buffer, end);
}

} // namespace

std::string fmt(double value) {
    // A whole value keeps one place and any other value two, so 1 prints as "1.0" and 0.25 as
    // "0.25".
    const bool whole = std::round(value) == value;
    return fixedPoint(value, whole ? 1 : 2);
}

std::string render(const DiagnosticReport& report, ReportFormat format) {
    // A value outside the enum falls through to JSON as well.
    switch (format) {
    case ReportFormat::text:
        return text(report);
    case ReportFormat::markdown:
        return markdown(report);
    case ReportFormat::json:
        break;
    }
    return json(report);
}

std::string text(const DiagnosticReport& report) {
    std::vector<std::string> out;
    // Every line, the last included, ends in a newline, and a blank line precedes each section.
    out.push_back("Paneprobe diagnostic report – " + report.subject);
    out.push_back("Generated: " + iso8601(report.generatedAt) + " by " + report.generator + " on " +
                  fill(report.wording->systemVersion, {report.macOS}));
    if (report.redacted)
        out.push_back("Personal information redacted.");
    for (const auto& [section, members] : grouped(report.properties)) {
        out.emplace_back();
        out.push_back("[" + std::string(rawValue(section)) + "]");
        for (const DetailProperty* property : members) {
            std::string line = propertyLine(*property);
            // A note is shown only for inferred or unavailable properties; reported ones drop it.
            if (property->note && property->source != DetailProperty::Source::reported) {
                line += std::string(dash) + *property->note;
            }
            out.push_back(std::move(line));
        }
    }
    if (!report.insights.empty()) {
        out.emplace_back();
        out.push_back("[Observations]");
        for (const auto& insight : report.insights)
            out.push_back("- " + insight);
    }
    if (!report.windowsAtPoint.empty()) {
        out.emplace_back();
        out.push_back("[Windows at the inspected point, front to back]");
        for (const auto& n : report.windowsAtPoint) {
            out.push_back("- #" + number(n.windowID) + " " + n.owner + " (PID " + number(n.pid) + ") " +
                          n.bounds + ", layer " + number(n.layer) + ", alpha " + fmt(n.alpha) + ", " +
                          n.category);
        }
    }
    std::string joined;
    for (const auto& line : out)
        joined.append(line).append("\n");
    return joined;
}

std::string markdown(const DiagnosticReport& report) {
    std::string out = "# Paneprobe diagnostic report – " + esc(report.subject) + "\n\n";
    // The filled system-version text is escaped as a whole, since the version comes from the
    // report data.
    out += "Generated " + iso8601(report.generatedAt) + " by " + esc(report.generator) + " on " +
           esc(fill(report.wording->systemVersion, {report.macOS})) + ".\n";
    if (report.redacted)
        out += "Personal information redacted.\n";
    for (const auto& [section, members] : grouped(report.properties)) {
        out += "\n## " + std::string(rawValue(section)) + "\n\n";
        out += "| Property | Value | Source |\n|---|---|---|\n";
        for (const DetailProperty* property : members) {
            std::string value = property->value ? codeCell(*property->value) : "Unavailable";
            // The Source column holds the raw value ("reported", "inferred" or "unavailable"),
            // followed by the escaped note when the source is not reported.
            std::string source(rawValue(property->source));
            if (property->source != DetailProperty::Source::reported && property->note) {
                source += std::string(dash) + esc(*property->note);
            }
            out += "| " + esc(property->label) + " | " + value + " | " + source + " |\n";
        }
    }
    if (!report.insights.empty()) {
        out += "\n## Observations\n\n";
        // Bullets are separated by newlines, and a single newline closes the list.
        for (std::size_t i = 0; i < report.insights.size(); ++i) {
            if (i > 0)
                out += '\n';
            out += "- " + esc(report.insights[i]);
        }
        out += '\n';
    }
    if (!report.windowsAtPoint.empty()) {
        out += "\n## Windows at the inspected point (front to back)\n\n";
        out += "| Window ID | Owner | PID | Bounds | Layer | Alpha | Category "
               "|\n|---|---|---|---|---|---|---|\n";
        for (const auto& n : report.windowsAtPoint) {
            out += "| " + number(n.windowID) + " | " + esc(n.owner) + " | " + number(n.pid) + " | " +
                   esc(n.bounds) + " | " + number(n.layer) + " | " + fmt(n.alpha) + " | " + esc(n.category) +
                   " |\n";
        }
    }
    return out;
}

std::string json(const DiagnosticReport& report) {
    // JSON has no NaN or infinity: such an alpha makes the report unencodable.
    bool encodable = std::all_of(report.windowsAtPoint.begin(), report.windowsAtPoint.end(),
                                 [](const auto& n) { return std::isfinite(n.alpha); });
    if (!encodable)
        return "{}";
    // Any exception during conversion or dumping, such as the strict handler's error on bad UTF-8,
    // yields "{}" like the non-finite case. Successful output is indented by two spaces and ends
    // in a newline.
    try {
        nlohmann::json j = report;
        // The strict handler throws on invalid UTF-8; slashes are never escaped.
        std::string out = j.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
        if (!isValidUtf8(out))
            return "{}";
        out += '\n';
        return out;
    } catch (...) {
        return "{}";
    }
}

std::string lines(const std::vector<DetailProperty>& properties) {
    // Lines are joined without a trailing newline, and an empty list gives an empty string.
    std::string out;
    for (std::size_t i = 0; i < properties.size(); ++i) {
        if (i > 0)
            out += '\n';
        out += propertyLine(properties[i]);
    }
    return out;
}

} // namespace ReportRenderer

} // namespace paneprobe

std::size_t std::hash<paneprobe::DiagnosticReport::Neighbour>::operator()(
    const paneprobe::DiagnosticReport::Neighbour& n) const noexcept {
    using paneprobe::hashCombine;
    using paneprobe::textHash;
    // Mixes the same members that operator== compares, with the texts going through textHash and
    // alpha through std::hash<double>.
    std::size_t seed = std::hash<std::uint32_t>{}(n.windowID);
    hashCombine(seed, std::hash<std::int32_t>{}(n.pid));
    hashCombine(seed, textHash(n.owner));
    hashCombine(seed, textHash(n.bounds));
    hashCombine(seed, std::hash<std::int64_t>{}(n.layer));
    hashCombine(seed, std::hash<double>{}(n.alpha));
    hashCombine(seed, textHash(n.category));
    return seed;
}
