/*
 * Tests for DiagnosticReport and ReportRenderer. Reports built by the helpers are rendered as
 * plain text, Markdown and JSON, and the exact output is compared. This covers section grouping,
 * escaping, number formatting and the header wording chosen through the report's PlatformWording
 * pointer. Further cases cover JSON round trips and encoding failures, redaction via applying, ISO
 * 8601 writing and parsing, and the ReportFormat raw values. Most rendering tests depend on
 * sampleReport, whose sections are out of order and whose strings hold the characters the
 * renderers treat specially.
 */
#include "core/DiagnosticReport.h"
#include "core/PlatformWording.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace paneprobe;
using namespace std::chrono;
using Section = DetailProperty::Section;
using Source = DetailProperty::Source;
using Sensitivity = DetailProperty::Sensitivity;

namespace {

// Thin wrapper over the DetailProperty constructor, with note and sensitivity defaulted and
// advanced always false.
DetailProperty property(std::string key, std::string label, std::optional<std::string> value, Source source,
                        Section section, std::optional<std::string> note = std::nullopt,
                        Sensitivity sensitivity = Sensitivity::none) {
    return DetailProperty(std::move(key), std::move(label), std::move(value), source, section,
                          std::move(note), sensitivity, false);
}

// Every rendering expects second 07, not 08, so the 900 ms must be truncated and not rounded.
system_clock::time_point sampleDate() {
    return sys_days{2026y / 3 / 4} + 5h + 6min + 7s + 900ms; // the fraction is dropped
}

// Made on the original platform, whose wording the renderings are tested in.
DiagnosticReport emptyReport(bool redacted = false) {
    // Positional fields, in order: generator, time, system string, subject, then empty properties,
    // insights and neighbours, the redacted flag, and the wording pointer. The system string goes
    // into the field named macOS whichever platform it describes.
    return DiagnosticReport{
        "Paneprobe 1.0 (7)",      sampleDate(), "Debian 12", "Editor — window 42", {}, {}, {}, redacted,
        &PlatformWording::macOS()};
}

// Sections deliberately out of order, with the characters the renderings escape.
DiagnosticReport sampleReport() {
    DiagnosticReport r = emptyReport();
    r.properties = {
        property("display.name", "Display", "Built-in", Source::reported, Section::display),
        property("window.title", "Title", "a|b`c\\d", Source::reported, Section::window, "hidden note",
                 Sensitivity::title),
        property("app.name", "Name|x\\y", "Editor", Source::inferred, Section::application, "from WM_CLASS"),
        property("process.uid", "User", std::nullopt, Source::reported, Section::process, "no access",
                 Sensitivity::user),
        property("window.layer", "Layer", "0", Source::reported, Section::window),
    };
    r.insights = {"Two windows share these bounds.", "Line one\nline | two"};
    // Neighbour fields, in order: window id, PID, owner, bounds, layer, alpha, category. The
    // second entry has a large negative layer and alpha 0.25 to exercise number formatting.
    r.windowsAtPoint = {
        {42, 500, "Editor", "X=0, Y=0, 800 × 600", 0, 1.0, "Normal window"},
        {7, 1, "Desk|top", "X=0, Y=0, 1920 × 1080", -2147483623, 0.25, "Desktop"},
    };
    return r;
}

} // namespace

// Text groups properties in Section order and keeps input order within a section, so Title comes
// before Layer. A section with no properties, such as Code signing here, gets no heading. The
// notes of the inferred and unavailable properties are printed, but the reported title's note is
// not. Text escapes nothing, and each insight is printed as given, embedded newline included.
TEST(ReportRenderer, TextOfAFullReport) {
    EXPECT_EQ(ReportRenderer::text(sampleReport()),
              "Paneprobe diagnostic report – Editor — window 42\n"
              "Generated: 2026-03-04T05:06:07Z by Paneprobe 1.0 (7) on macOS "
              "Debian 12\n"
              "\n"
              "[Window]\n"
              "Title: a|b`c\\d\n"
              "Layer: 0\n"
              "\n"
              "[Application]\n"
              "Name|x\\y: Editor (inferred) – from WM_CLASS\n"
              "\n"
              "[Process]\n"
              "User: Unavailable – no access\n"
              "\n"
              "[Display]\n"
              "Display: Built-in\n"
              "\n"
              "[Observations]\n"
              "- Two windows share these bounds.\n"
              "- Line one\nline | two\n"
              "\n"
              "[Windows at the inspected point, front to back]\n"
              "- #42 Editor (PID 500) X=0, Y=0, 800 × 600, layer 0, alpha "
              "1.0, Normal window\n"
              "- #7 Desk|top (PID 1) X=0, Y=0, 1920 × 1080, layer "
              "-2147483623, alpha 0.25, Desktop\n");
}

// Inside a value's backticks, a pipe becomes \| and a backtick becomes an apostrophe, so the code
// span cannot close early. A backslash there stays single. In a label, the pipe is escaped and the
// backslash is doubled. An absent value shows as plain Unavailable, and the Source column appends
// the note after a dash except for the reported title. The insight's newline becomes a space.
TEST(ReportRenderer, MarkdownOfAFullReport) {
    EXPECT_EQ(ReportRenderer::markdown(sampleReport()),
              "# Paneprobe diagnostic report – Editor — window 42\n"
              "\n"
              "Generated 2026-03-04T05:06:07Z by Paneprobe 1.0 (7) on macOS Debian 12.\n"
              "\n"
              "## Window\n"
              "\n"
              "| Property | Value | Source |\n"
              "|---|---|---|\n"
              "| Title | `a\\|b'c\\d` | reported |\n"
              "| Layer | `0` | reported |\n"
              "\n"
              "## Application\n"
              "\n"
              "| Property | Value | Source |\n"
              "|---|---|---|\n"
              "| Name\\|x\\\\y | `Editor` | inferred – from WM_CLASS |\n"
              "\n"
              "## Process\n"
              "\n"
              "| Property | Value | Source |\n"
              "|---|---|---|\n"
              "| User | Unavailable | unavailable – no access |\n"
              "\n"
              "## Display\n"
              "\n"
              "| Property | Value | Source |\n"
              "|---|---|---|\n"
              "| Display | `Built-in` | reported |\n"
              "\n"
              "## Observations\n"
              "\n"
              "- Two windows share these bounds.\n"
              "- Line one line \\| two\n"
              "\n"
              "## Windows at the inspected point (front to back)\n"
              "\n"
              "| Window ID | Owner | PID | Bounds | Layer | Alpha | Category |\n"
              "|---|---|---|---|---|---|---|\n"
              "| 42 | Editor | 500 | X=0, Y=0, 800 × 600 | 0 | 1.0 | Normal window |\n"
              "| 7 | Desk\\|top | 1 | X=0, Y=0, 1920 × 1080 | -2147483623 | 0.25 | Desktop |\n");
}

// With nothing but the header fields, each format prints only its header. The redacted flag adds a
// single line to both. render dispatches to the matching function for every format.
TEST(ReportRenderer, EmptyReports) {
    struct Case {
        bool redacted;
        const char* text;
        const char* markdown;
    };
    const Case cases[] = {
        {false,
         "Paneprobe diagnostic report – Editor — window 42\n"
         "Generated: 2026-03-04T05:06:07Z by Paneprobe 1.0 (7) on macOS Debian 12\n",
         "# Paneprobe diagnostic report – Editor — window 42\n\n"
         "Generated 2026-03-04T05:06:07Z by Paneprobe 1.0 (7) on macOS Debian 12.\n"},
        {true,
         "Paneprobe diagnostic report – Editor — window 42\n"
         "Generated: 2026-03-04T05:06:07Z by Paneprobe 1.0 (7) on macOS Debian 12\n"
         "Personal information redacted.\n",
         "# Paneprobe diagnostic report – Editor — window 42\n\n"
         "Generated 2026-03-04T05:06:07Z by Paneprobe 1.0 (7) on macOS Debian 12.\n"
         "Personal information redacted.\n"},
    };
    for (const auto& c : cases) {
        DiagnosticReport r = emptyReport(c.redacted);
        EXPECT_EQ(ReportRenderer::text(r), c.text);
        EXPECT_EQ(ReportRenderer::markdown(r), c.markdown);
        EXPECT_EQ(ReportRenderer::render(r, ReportFormat::text), c.text);
        EXPECT_EQ(ReportRenderer::render(r, ReportFormat::markdown), c.markdown);
        EXPECT_EQ(ReportRenderer::render(r, ReportFormat::json), ReportRenderer::json(r));
    }
}

// Header fields are escaped like table cells: a newline becomes a space, a pipe becomes \|, and a
// backslash is doubled.
TEST(ReportRenderer, MarkdownEscaping) {
    DiagnosticReport r = emptyReport();
    r.subject = "two\nlines | and \\ slash";
    r.generator = "gen|erator";
    r.macOS = "14\\5";
    std::string md = ReportRenderer::markdown(r);
    EXPECT_EQ(md, "# Paneprobe diagnostic report – two lines \\| and \\\\ slash\n\n"
                  "Generated 2026-03-04T05:06:07Z by gen\\|erator on macOS 14\\\\5.\n");

    // Every kind of line break keeps a row on one line.
    r = emptyReport();
    // CRLF, a lone CR and a lone LF each become exactly one space, so "a\r\nb" yields "a b", not
    // "a  b".
    r.properties = {property("k", "a\r\nb\rc", "x\r\ny\rz\nw", Source::inferred, Section::window, "n\r\no")};
    EXPECT_NE(ReportRenderer::markdown(r).find("| a b c | `x y z w` | inferred – n o |\n"),
              std::string::npos);
}

// Whole numbers get one decimal and anything else gets two after rounding. The choice is made
// before rounding, so 0.999 becomes "1.00", not "1.0", while 0.994 becomes "0.99". 1e6 prints in
// full, without an exponent.
TEST(ReportRenderer, AlphaText) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{1, "1.0"},      {0, "0.0"},      {0.5, "0.50"},     {0.3, "0.30"},
                          {0.25, "0.25"},  {2.5, "2.50"},   {-1, "-1.0"},      {0.999, "1.00"},
                          {0.996, "1.00"}, {0.994, "0.99"}, {1e6, "1000000.0"}};
    for (const auto& c : cases)
        EXPECT_EQ(ReportRenderer::fmt(c.value), c.text) << c.value;
}

// JSON ends with a newline and leaves forward slashes unescaped. Top-level keys sit at two-space
// indent in alphabetical order, and the loop checks that each key appears after the previous one.
TEST(ReportRenderer, Json) {
    DiagnosticReport r = sampleReport();
    r.properties.push_back(
        property("process.path", "Path", "/usr/bin/x", Source::reported, Section::process));
    std::string out = ReportRenderer::json(r);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), '\n');
    EXPECT_NE(out.find("\"/usr/bin/x\""), std::string::npos); // slashes not escaped

    const char* keys[] = {"\"generatedAt\"", "\"generator\"", "\"insights\"", "\"macOS\"",
                          "\"properties\"",  "\"redacted\"",  "\"subject\"",  "\"windowsAtPoint\""};
    std::size_t previous = 0;
    for (const char* key : keys) {
        std::size_t at = out.find(std::string("\n  ") + key);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, previous) << key;
        previous = at;
    }

    // The time is written in whole seconds and alpha as a number. properties[3] is the user
    // property, which has no value. It keeps seven members because value is left out rather than
    // written as null.
    auto parsed = nlohmann::json::parse(out);
    EXPECT_EQ(parsed.at("generatedAt"), "2026-03-04T05:06:07Z");
    EXPECT_EQ(parsed.at("windowsAtPoint").at(1).at("alpha"), 0.25);
    EXPECT_EQ(parsed.at("windowsAtPoint").at(0).at("layer"), 0);
    EXPECT_EQ(parsed.at("properties").at(3).size(), 7u); // no value
    EXPECT_FALSE(parsed.at("properties").at(3).contains("value"));

    // Reading it back and writing again gives the same bytes.
    auto reread = parsed.get<DiagnosticReport>();
    EXPECT_EQ(reread.generatedAt, floor<seconds>(r.generatedAt));
    EXPECT_EQ(reread.properties, r.properties);
    EXPECT_EQ(reread.windowsAtPoint, r.windowsAtPoint);
    EXPECT_EQ(ReportRenderer::json(reread), out);
}

// A report made here names the distribution and kernel, under its own key,
// and reads back as made here; one of the original platform reads as its own.
TEST(ReportRenderer, SystemOfEachPlatform) {
    // With this wording, the header prints the system string directly after "on", without the
    // platform word the macOS wording adds. JSON stores it under "system".
    DiagnosticReport here = emptyReport();
    here.wording = &PlatformWording::linuxDesktop();
    here.macOS = "Debian GNU/Linux 12 (bookworm), kernel 6.1.0";
    const std::string on = " by Paneprobe 1.0 (7) on Debian GNU/Linux 12 (bookworm), kernel 6.1.0";
    EXPECT_NE(ReportRenderer::text(here).find("Generated: 2026-03-04T05:06:07Z" + on + "\n"),
              std::string::npos);
    EXPECT_NE(ReportRenderer::markdown(here).find("Generated 2026-03-04T05:06:07Z" + on + ".\n"),
              std::string::npos);

    const auto json = nlohmann::json::parse(ReportRenderer::json(here));
    EXPECT_EQ(json.at("system"), here.macOS);
    EXPECT_FALSE(json.contains("macOS"));
    for (const DiagnosticReport& report : {here, emptyReport()}) {
        const auto reread = nlohmann::json::parse(ReportRenderer::json(report)).get<DiagnosticReport>();
        // Compares pointers, so reading must pick one of the shared PlatformWording instances
        // based on which key is present.
        EXPECT_EQ(reread.wording, report.wording);
        EXPECT_EQ(reread.macOS, report.macOS);
        EXPECT_EQ(ReportRenderer::text(reread), ReportRenderer::text(report));
    }
}

// Invalid UTF-8 in any string field, or a NaN or infinite alpha, turns the whole output into "{}".
// None of these cases throws.
TEST(ReportRenderer, JsonThatCannotBeEncodedIsAnEmptyObject) {
    std::vector<std::pair<const char*, DiagnosticReport>> cases;
    auto add = [&](const char* name, auto change) {
        DiagnosticReport r = sampleReport();
        change(r);
        cases.emplace_back(name, r);
    };
    add("subject", [](auto& r) { r.subject = "bad \xff byte"; });
    add("insight", [](auto& r) { r.insights.push_back("\xc3"); });
    add("property value", [](auto& r) { r.properties[0].value = "\xed\xa0\x80"; });  // a surrogate
    add("neighbour owner", [](auto& r) { r.windowsAtPoint[0].owner = "\xc0\xaf"; }); // overlong "/"
    add("NaN alpha", [](auto& r) { r.windowsAtPoint[1].alpha = std::nan(""); });
    add("infinite alpha", [](auto& r) { r.windowsAtPoint[1].alpha = HUGE_VAL; });
    for (const auto& [name, report] : cases)
        EXPECT_EQ(ReportRenderer::json(report), "{}") << name;
}

// lines joins the properties with newlines, with no trailing newline, no section headings and no
// notes. Only inferred values are marked. An empty list gives an empty string.
TEST(ReportRenderer, Lines) {
    EXPECT_EQ(ReportRenderer::lines({}), "");
    EXPECT_EQ(
        ReportRenderer::lines({property("a", "Name", "Editor", Source::reported, Section::application, "n"),
                               property("b", "Kind", "Regular", Source::inferred, Section::application, "m"),
                               property("c", "User", std::nullopt, Source::reported, Section::process)}),
        "Name: Editor\nKind: Regular (inferred)\nUser: Unavailable");
}

TEST(DiagnosticReport, Applying) {
    DiagnosticReport r = emptyReport();
    r.generator = "Paneprobe for sam";
    r.macOS = "sam OS";
    r.subject = "sam's Editor — window 42";
    r.properties = {property("window.title", "Title", "Notes of sam", Source::reported, Section::window,
                             "sam", Sensitivity::title),
                    property("process.path", "Path", "/home/sam/bin/ed", Source::reported, Section::process)};
    r.insights = {"Owned by Sam Roe"};
    r.windowsAtPoint = {{1, 2, "sam", "X=0, Y=0, sam", 0, 1, "sam"}};

    // With every option off, the output is byte-identical and the redacted flag stays false.
    Redactor off(RedactionOptions::none(), "/home/sam", "sam", "Sam Roe");
    DiagnosticReport same = r.applying(off);
    EXPECT_FALSE(same.redacted);
    EXPECT_EQ(ReportRenderer::json(same), ReportRenderer::json(r));

    // With all options on, the generator, system string and time are kept. The user name is
    // replaced in the subject, the insight and the neighbour owner. The title value becomes a
    // placeholder and the home prefix of the path becomes "~". The note, bounds and category keep
    // the name.
    DiagnosticReport redacted = r.applying(Redactor({true, true, true}, "/home/sam", "sam", "Sam Roe"));
    EXPECT_TRUE(redacted.redacted);
    EXPECT_EQ(redacted.generator, "Paneprobe for sam");
    EXPECT_EQ(redacted.macOS, "sam OS");
    EXPECT_EQ(redacted.generatedAt, r.generatedAt);
    EXPECT_EQ(redacted.subject, "[user]'s Editor — window 42");
    EXPECT_EQ(redacted.properties[0].value, "[redacted title]");
    EXPECT_EQ(redacted.properties[0].note, "sam");
    EXPECT_EQ(redacted.properties[1].value, "~/bin/ed");
    EXPECT_EQ(redacted.insights, std::vector<std::string>{"Owned by [user]"});
    EXPECT_EQ(redacted.windowsAtPoint[0],
              (DiagnosticReport::Neighbour{1, 2, "[user]", "X=0, Y=0, sam", 0, 1, "sam"}));

    // Any option on marks the report, even when nothing in it changed.
    DiagnosticReport untouched = emptyReport().applying(Redactor({false, false, true}, "/nowhere", "nobody"));
    EXPECT_TRUE(untouched.redacted);
    EXPECT_EQ(untouched.subject, emptyReport().subject);
}

// iso8601 writes UTC in whole seconds. The case just before the epoch with 500 ms prints second
// 59, so times are floored, not truncated toward zero.
TEST(DiagnosticReport, Iso8601Dates) {
    struct Case {
        system_clock::time_point date;
        const char* text;
    };
    const Case cases[] = {
        {sys_days{1970y / 1 / 1}, "1970-01-01T00:00:00Z"},
        {sys_days{1969y / 12 / 31} + 23h + 59min + 59s + 500ms, "1969-12-31T23:59:59Z"},
        {sys_days{2024y / 2 / 29} + 23h + 59min + 59s + 999ms, "2024-02-29T23:59:59Z"},
        {sys_days{2026y / 3 / 4} + 5h + 6min + 7s, "2026-03-04T05:06:07Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(iso8601(c.date), c.text);
        EXPECT_EQ(parseIso8601(c.text), floor<seconds>(c.date)) << c.text;
    }
    // The offset is subtracted to reach UTC. 06:06:07 at +01:00 gives 05:06:07, and 04:36:07 at
    // -00:30 adds half an hour to give the same instant.
    EXPECT_EQ(parseIso8601("2026-03-04T06:06:07+01:00"), sys_days{2026y / 3 / 4} + 5h + 6min + 7s);
    EXPECT_EQ(parseIso8601("2026-03-04T04:36:07-00:30"), sys_days{2026y / 3 / 4} + 5h + 6min + 7s);
    // Each string must give nullopt, never a partial result. They include a date alone, a missing
    // zone, an impossible day, hour 24, a space separator, fractional seconds, an offset without a
    // colon, and text after the zone.
    for (const char* bad : {"", "2026-03-04", "2026-03-04T05:06:07", "2026-02-30T05:06:07Z",
                            "2026-03-04T24:00:00Z", "2026-03-04 05:06:07Z", "2026-03-04T05:06:07.5Z",
                            "2026-03-04T05:06:07+0100", "9999-12-31T23:59:59Z", "2026-03-04T05:06:07Zx"}) {
        EXPECT_EQ(parseIso8601(bad), std::nullopt) << bad;
    }
}

// Removing any one top-level member, or any one member of a neighbour, must throw, since no member
// has a default. A generatedAt that does not parse also throws a json exception.
TEST(DiagnosticReport, JsonReadingRequiresEveryMember) {
    nlohmann::json full = nlohmann::json::parse(ReportRenderer::json(sampleReport()));
    for (const auto& [key, value] : full.items()) {
        nlohmann::json missing = full;
        missing.erase(key);
        EXPECT_THROW(missing.get<DiagnosticReport>(), nlohmann::json::exception) << key;
    }
    for (const auto& [key, value] : full.at("windowsAtPoint").at(0).items()) {
        nlohmann::json missing = full;
        missing["windowsAtPoint"][0].erase(key);
        EXPECT_THROW(missing.get<DiagnosticReport>(), nlohmann::json::exception) << key;
    }
    nlohmann::json badDate = full;
    badDate["generatedAt"] = "yesterday";
    EXPECT_THROW(badDate.get<DiagnosticReport>(), nlohmann::json::exception);
}

// The table must follow allReportFormats order, which the size check and the indexed loop enforce.
// Raw values parse exactly, so "Text" fails and the extension "md" is not accepted as a raw value
// in JSON.
TEST(ReportFormat, RawValuesLabelsAndExtensions) {
    struct Case {
        ReportFormat format;
        const char* raw;
        const char* label;
        const char* extension;
    };
    const Case cases[] = {{ReportFormat::text, "text", "Plain text", "txt"},
                          {ReportFormat::markdown, "markdown", "Markdown", "md"},
                          {ReportFormat::json, "json", "JSON", "json"}};
    ASSERT_EQ(std::size(cases), allReportFormats.size());
    for (std::size_t i = 0; i < allReportFormats.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(allReportFormats[i], c.format);
        EXPECT_EQ(rawValue(c.format), c.raw);
        EXPECT_EQ(label(c.format), c.label);
        EXPECT_EQ(fileExtension(c.format), c.extension);
        EXPECT_EQ(reportFormatFromRawValue(c.raw), c.format);
        EXPECT_EQ(nlohmann::json(c.format), c.raw);
        EXPECT_EQ(nlohmann::json(c.raw).get<ReportFormat>(), c.format);
    }
    EXPECT_EQ(reportFormatFromRawValue("Text"), std::nullopt);
    EXPECT_THROW(nlohmann::json("md").get<ReportFormat>(), nlohmann::json::exception);
}
