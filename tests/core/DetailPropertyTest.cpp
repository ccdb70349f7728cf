/*
 * Unit tests for DetailProperty. They check how the constructor settles the stored source, how the
 * enum raw strings map in both directions, and that equality and hashing cover every field. They
 * also check conversion to and from JSON. The make helper fixes every field except value, source
 * and note.
 */
#include "core/DetailProperty.h"

#include <gtest/gtest.h>
#include <unordered_set>

using namespace paneprobe;
using Section = DetailProperty::Section;
using Source = DetailProperty::Source;
using Sensitivity = DetailProperty::Sensitivity;

namespace {

// Every case gets the same key, label, section and sensitivity, so a case differs only in what it
// tests.
DetailProperty make(std::optional<std::string> value, Source source,
                    std::optional<std::string> note = std::nullopt) {
    return DetailProperty("window.title", "Title", std::move(value), source, Section::window, std::move(note),
                          Sensitivity::title, false);
}

} // namespace

// With no value, the constructor stores unavailable whatever source was passed. With a value, it
// keeps the passed source. An empty string counts as a value, so it keeps reported and displays as
// empty, not as "Unavailable".
TEST(DetailProperty, AbsentValueIsAlwaysUnavailable) {
    struct Case {
        const char* name;
        std::optional<std::string> value;
        Source passed;
        Source stored;
        const char* display;
    };
    const Case cases[] = {
        {"absent, reported", std::nullopt, Source::reported, Source::unavailable, "Unavailable"},
        {"absent, inferred", std::nullopt, Source::inferred, Source::unavailable, "Unavailable"},
        {"present, unavailable", "x", Source::unavailable, Source::unavailable, "x"},
        {"present, inferred", "x", Source::inferred, Source::inferred, "x"},
        {"empty is a value", "", Source::reported, Source::reported, ""},
    };
    for (const auto& c : cases) {
        DetailProperty p = make(c.value, c.passed);
        EXPECT_EQ(p.source, c.stored) << c.name;
        // displayValue falls back to "Unavailable" only when the value is absent. The "x" case
        // with source unavailable still shows "x".
        EXPECT_EQ(p.displayValue(), c.display) << c.name;
    }
}

// Section raw values are the display titles, in allSections order. Parsing is exact and
// case-sensitive, so "signing" and "User" both give nullopt.
TEST(DetailProperty, RawValues) {
    std::vector<std::string_view> titles;
    for (auto section : DetailProperty::allSections)
        titles.push_back(rawValue(section));
    EXPECT_EQ(titles,
              (std::vector<std::string_view>{"Window", "Application", "Process", "Code signing", "Display"}));
    EXPECT_EQ(DetailProperty::sectionFromRawValue("Code signing"), Section::signing);
    EXPECT_EQ(DetailProperty::sectionFromRawValue("signing"), std::nullopt);
    EXPECT_EQ(DetailProperty::sourceFromRawValue("inferred"), Source::inferred);
    EXPECT_EQ(DetailProperty::sensitivityFromRawValue("user"), Sensitivity::user);
    EXPECT_EQ(DetailProperty::sensitivityFromRawValue("User"), std::nullopt);
}

// Each entry differs from base in exactly one field. If equality skips a field, the failure
// message names that field.
TEST(DetailProperty, EqualityAndHashCoverEveryField) {
    DetailProperty base("process.path", "Path", "/usr/bin/x", Source::reported, Section::process, "note",
                        Sensitivity::path, false);
    std::vector<std::pair<const char*, DetailProperty>> changed;
    auto add = [&](const char* name, auto change) {
        DetailProperty p = base;
        change(p);
        changed.emplace_back(name, p);
    };
    add("key", [](auto& p) { p.key = "process.other"; });
    add("label", [](auto& p) { p.label = "path"; });
    add("value", [](auto& p) { p.value.reset(); });
    add("source", [](auto& p) { p.source = Source::inferred; });
    add("section", [](auto& p) { p.section = Section::application; });
    add("note", [](auto& p) { p.note.reset(); });
    add("sensitivity", [](auto& p) { p.sensitivity = Sensitivity::none; });
    add("advanced", [](auto& p) { p.advanced = true; });
    for (const auto& [name, p] : changed)
        EXPECT_NE(p, base) << name;

    // The two strings spell the same name, one with a precomposed letter and one with a combining
    // accent. They must compare equal and hash alike, or the set lookup misses.
    DetailProperty composed = base, decomposed = base;
    composed.value = "/Users/Ren\u00e9";
    decomposed.value = "/Users/Rene\u0301";
    EXPECT_EQ(composed, decomposed);
    std::unordered_set<DetailProperty> set{composed};
    EXPECT_TRUE(set.contains(decomposed));
    EXPECT_EQ(base.id(), "process.path");
}

// A property without value or note writes neither member, which leaves six. ordered_json keeps
// insertion order, so the dump also fixes the member order. The source is already unavailable from
// the constructor.
TEST(DetailProperty, JsonForm) {
    DetailProperty bare("signing.team", "Team", std::nullopt, Source::reported, Section::signing,
                        std::nullopt, Sensitivity::none, true);
    nlohmann::ordered_json ordered = bare;
    EXPECT_EQ(ordered.dump(),
              R"({"key":"signing.team","label":"Team","source":"unavailable","section":"Code signing",)"
              R"("sensitivity":"none","advanced":true})");
    EXPECT_EQ(ordered.size(), 6u);

    DetailProperty full("window.title", "Title", "Notes", Source::inferred, Section::window, "from the name",
                        Sensitivity::title, false);
    nlohmann::json j = full;
    EXPECT_EQ(j.get<DetailProperty>(), full);
    EXPECT_EQ(j.at("value"), "Notes");
    EXPECT_EQ(j.at("note"), "from the name");

    // Stored data is read as it stands: no value, yet reported.
    auto read = nlohmann::json::parse(R"({"key":"k","label":"L","source":"reported","section":"Display",)"
                                      R"("sensitivity":"path","advanced":false})")
                    .get<DetailProperty>();
    EXPECT_EQ(read.source, Source::reported);
    EXPECT_EQ(read.value, std::nullopt);
    EXPECT_EQ(read.section, Section::display);
}

// Each input breaks one rule: key missing, unknown source, section in lower case, unknown
// sensitivity, advanced missing, advanced given as a number. Each must throw instead of taking a
// default.
TEST(DetailProperty, JsonReadingRejectsMissingAndUnknownMembers) {
    const char* inputs[] = {
        R"({"label":"L","source":"reported","section":"Display","sensitivity":"none","advanced":false})",
        R"({"key":"k","label":"L","source":"told","section":"Display","sensitivity":"none","advanced":false})",
        R"({"key":"k","label":"L","source":"reported","section":"display","sensitivity":"none","advanced":false})",
        R"({"key":"k","label":"L","source":"reported","section":"Display","sensitivity":"secret","advanced":false})",
        R"({"key":"k","label":"L","source":"reported","section":"Display","sensitivity":"none"})",
        R"({"key":"k","label":"L","source":"reported","section":"Display","sensitivity":"none","advanced":1})",
    };
    for (const char* input : inputs) {
        EXPECT_THROW(nlohmann::json::parse(input).get<DetailProperty>(), nlohmann::json::exception) << input;
    }
}
