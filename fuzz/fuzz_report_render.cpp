// Renders reports made of arbitrary texts (malformed UTF-8, "|", line breaks,
// backslashes) and checks that the JSON is valid or exactly "{}", and that no
// Markdown table row gains or loses a cell.
#include "core/DiagnosticReport.h"
#include "core/TextCompare.h"

#include <cmath>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>
#include <sstream>

using namespace paneprobe;

namespace {

// Aborts instead of returning, so the fuzzer records any broken property as a crash, together with
// the input that caused it.
void require(bool condition) {
    if (!condition)
        std::abort();
}

// Caps each string at 64 bytes, so one field cannot swallow the whole input; the bytes are
// arbitrary and may be malformed UTF-8.
std::string text(FuzzedDataProvider& data) {
    return data.ConsumeRandomLengthString(64);
}

// A true bool yields nothing, so absent values and notes are exercised alongside present ones,
// empty strings included.
std::optional<std::string> optionalText(FuzzedDataProvider& data) {
    if (data.ConsumeBool())
        return std::nullopt;
    return text(data);
}

// Builds a report whose every field comes from the input. allValid is cleared as soon as any
// string fails isValidUtf8 or an alpha is not finite; it is only ever and-ed down, so the caller
// must pass it in as true.
DiagnosticReport makeReport(FuzzedDataProvider& data, bool& allValid) {
    auto take = [&](std::string value) {
        allValid = allValid && isValidUtf8(value);
        return value;
    };
    auto takeOptional = [&](std::optional<std::string> value) {
        if (value)
            take(*value);
        return value;
    };
    // The shape comes first, so that even short inputs reach every part.
    int propertyCount = data.ConsumeIntegralInRange(0, 6);
    int insightCount = data.ConsumeIntegralInRange(0, 3);
    int neighbourCount = data.ConsumeIntegralInRange(0, 3);

    DiagnosticReport report;
    report.redacted = data.ConsumeBool();
    for (int n = 0; n < propertyCount; ++n) {
        // Each enum is made by casting an integer from a fixed range, so the renderer sees every
        // value in that range.
        auto source = static_cast<DetailProperty::Source>(data.ConsumeIntegralInRange(0, 2));
        auto section = static_cast<DetailProperty::Section>(data.ConsumeIntegralInRange(0, 4));
        auto sensitivity = static_cast<DetailProperty::Sensitivity>(data.ConsumeIntegralInRange(0, 3));
        bool advanced = data.ConsumeBool();
        std::string key = take(text(data));
        std::string label = take(text(data));
        auto value = takeOptional(optionalText(data));
        auto note = takeOptional(optionalText(data));
        report.properties.emplace_back(key, label, value, source, section, note, sensitivity, advanced);
    }
    for (int n = 0; n < insightCount; ++n)
        report.insights.push_back(take(text(data)));
    for (int n = 0; n < neighbourCount; ++n) {
        DiagnosticReport::Neighbour neighbour;
        neighbour.owner = take(text(data));
        neighbour.bounds = take(text(data));
        neighbour.category = take(text(data));
        neighbour.windowID = data.ConsumeIntegral<std::uint32_t>();
        neighbour.pid = data.ConsumeIntegral<std::int32_t>();
        neighbour.layer = data.ConsumeIntegral<std::int64_t>();
        // Half the time any double across the type's range, otherwise a probability between 0 and
        // 1.
        neighbour.alpha =
            data.ConsumeBool() ? data.ConsumeFloatingPoint<double>() : data.ConsumeProbability<double>();
        allValid = allValid && std::isfinite(neighbour.alpha);
        report.windowsAtPoint.push_back(neighbour);
    }
    report.subject = take(text(data));
    report.generator = take(text(data));
    report.macOS = take(text(data));
    // ±8,000,000,000 seconds is roughly ±250 years around the epoch, so negative and far-future
    // stamps reach the date formatting.
    report.generatedAt = std::chrono::system_clock::time_point(
        std::chrono::seconds(data.ConsumeIntegralInRange<std::int64_t>(-8'000'000'000LL, 8'000'000'000LL)));
    return report;
}

// Exactly "{}" is allowed only when some input text or alpha was not encodable. Any other output
// must end in a newline, be valid UTF-8 and parse as a JSON object. With roundTrip set, decoding
// it into a report and rendering again must reproduce it byte for byte, and a decoding exception
// counts as a failure.
void checkJson(const DiagnosticReport& report, bool encodable, bool roundTrip) {
    std::string out = ReportRenderer::json(report);
    if (out == "{}") {
        require(!encodable);
        return;
    }
    require(!out.empty() && out.back() == '\n');
    require(isValidUtf8(out));
    // Parses with exceptions off, so malformed output shows up as a discarded value, which the
    // next line checks.
    auto parsed = nlohmann::json::parse(out, nullptr, false);
    require(!parsed.is_discarded() && parsed.is_object());
    if (!roundTrip)
        return;
    // What was written reads back.
    try {
        require(ReportRenderer::json(parsed.get<DiagnosticReport>()) == out);
    } catch (const nlohmann::json::exception&) {
        std::abort();
    }
}

// A "|" right after a backslash is escaped in a table row; every other one
// separates cells, so each row must have exactly one more than its columns.
std::size_t unescapedPipes(const std::string& line) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '|' && (i == 0 || line[i - 1] != '\\'))
            ++count;
    }
    return count;
}

// Tracks which table the current line belongs to. A known header sets the expected count of
// unescaped pipes: 4 for "| a | b | c |", 8 for seven columns. Every later line starting with "|"
// must match that count, and any other non-empty line ends the table. A "|" line outside a known
// table fails, as does any carriage return, which would show a line break leaking out of a value.
void checkMarkdown(const DiagnosticReport& report) {
    std::istringstream lines(ReportRenderer::markdown(report));
    std::size_t expected = 0;
    for (std::string line; std::getline(lines, line);) {
        require(line.find('\r') == std::string::npos);
        if (line == "| Property | Value | Source |")
            expected = 4;
        if (line == "| Window ID | Owner | PID | Bounds | Layer | Alpha | Category |")
            expected = 8;
        if (line.starts_with("|")) {
            require(expected != 0 && unescapedPipes(line) == expected);
        } else if (!line.empty()) {
            expected = 0;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    // The report is consumed first, then the redaction options and the home, user and full-name
    // texts, so one input drives both.
    FuzzedDataProvider data(bytes, size);
    bool allValid = true;
    DiagnosticReport report = makeReport(data, allValid);

    RedactionOptions options{data.ConsumeBool(), data.ConsumeBool(), data.ConsumeBool()};
    std::string home = text(data), user = text(data);
    auto fullName = optionalText(data);
    Redactor redactor(options, home, user, fullName);

    // The plain and the redacted report each go through every renderer; the text and line output
    // is only run for crashes, not checked.
    for (const DiagnosticReport& r : {report, report.applying(redactor)}) {
        (void)ReportRenderer::text(r);
        (void)ReportRenderer::lines(r.properties);
        checkMarkdown(r);
    }
    // Redaction only ever puts well-formed text in place of well-formed text.
    checkJson(report, allValid, true);
    // Reuses allValid from the unredacted input, since redaction must not change whether the
    // report is encodable.
    checkJson(report.applying(redactor), allValid, false);
    return 0;
}
