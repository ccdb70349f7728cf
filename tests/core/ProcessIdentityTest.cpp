/*
 * Tests the process identity record and the validator that decides whether a live process is still
 * the one recorded earlier. The first table pins down how the validator weighs each field: a
 * missing live process, equal records, then pid, start time, executable path and bundle
 * identifier, each with its absent and differing cases. When several fields differ, the earliest
 * mismatch gives the result. The other tests fix the user-facing explanations, equality and
 * hashing over every field with canonically equivalent paths treated as one, and a JSON form that
 * leaves absent fields out.
 */
#include "core/ProcessIdentity.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unordered_set>

using namespace paneprobe;

namespace {

// Builds a record with every optional field present. The pid parameter lets a test vary it while
// start time, path and bundle identifier stay fixed.
ProcessIdentity full(std::int32_t pid = 42) {
    return {pid, 1'700'000'000'000'000ULL, "/Applications/Editor.app/Contents/MacOS/Editor",
            "com.example.editor"};
}

} // namespace

TEST(IdentityValidator, FirstMatchingRuleWins) {
    struct Case {
        const char* name;
        ProcessIdentity expected;
        std::optional<ProcessIdentity> current;
        IdentityCheck result;
    };
    // Copies the fully populated record and applies one edit, so each case differs from full()
    // only in the fields its lambda touches.
    auto with = [](auto change) {
        ProcessIdentity identity = full();
        change(identity);
        return identity;
    };
    // An absent bundle identifier on either side still gives same. An absent start time or path
    // gives unverifiable. So the bundle identifier is the only field whose absence does not count
    // against a match.
    const Case cases[] = {
        {"no live process", full(), std::nullopt, IdentityCheck::exited()},
        {"identical", full(), full(), IdentityCheck::same()},
        {"both bundle ids absent", with([](auto& i) { i.bundleIdentifier.reset(); }),
         with([](auto& i) { i.bundleIdentifier.reset(); }), IdentityCheck::same()},
        {"live bundle id absent", full(), with([](auto& i) { i.bundleIdentifier.reset(); }),
         IdentityCheck::same()},
        {"recorded bundle id absent", with([](auto& i) { i.bundleIdentifier.reset(); }), full(),
         IdentityCheck::same()},
        {"different pid, all else absent", ProcessIdentity{7, {}, {}, {}}, ProcessIdentity{8, {}, {}, {}},
         IdentityCheck::replaced("different PID")},
        {"live start time absent", full(), with([](auto& i) { i.startMicros.reset(); }),
         IdentityCheck::unverifiable("start time unavailable")},
        {"recorded start time absent", with([](auto& i) { i.startMicros.reset(); }), full(),
         IdentityCheck::unverifiable("start time unavailable")},
        {"start time differs", full(), with([](auto& i) { *i.startMicros += 1; }),
         IdentityCheck::replaced("different start time")},
        {"start time differs before path is looked at", full(), with([](auto& i) {
             *i.startMicros += 1;
             // Dropping the path alone would give unverifiable. The expected replaced result shows
             // that the start-time mismatch is reported before the path is considered.
             i.executablePath.reset();
         }),
         IdentityCheck::replaced("different start time")},
        {"one path absent", full(), with([](auto& i) { i.executablePath.reset(); }),
         IdentityCheck::unverifiable("executable path unavailable")},
        {"path differs", full(), with([](auto& i) { i.executablePath = "/tmp/Editor"; }),
         IdentityCheck::replaced("different executable")},
        {"path differs in case only", full(),
         with([](auto& i) { i.executablePath = "/applications/Editor.app/Contents/MacOS/Editor"; }),
         IdentityCheck::replaced("different executable")},
        {"path canonically equivalent", with([](auto& i) { i.executablePath = "/Apps/Caf\u00e9"; }),
         with([](auto& i) { i.executablePath = "/Apps/Cafe\u0301"; }), IdentityCheck::same()},
        {"path differs in malformed bytes", with([](auto& i) { i.executablePath = "/x/\xff"; }),
         with([](auto& i) { i.executablePath = "/x/\xfe"; }),
         IdentityCheck::replaced("different executable")},
        {"bundle ids differ", full(), with([](auto& i) { i.bundleIdentifier = "com.example.other"; }),
         IdentityCheck::replaced("different bundle identifier")},
    };
    // IdentityCheck equality includes the reason text, as the EXPECT_NE checks below show. A
    // correct verdict with a different reason therefore still fails the row.
    for (const auto& c : cases) {
        EXPECT_EQ(IdentityValidator::check(c.expected, c.current), c.result) << c.name;
    }
}

TEST(IdentityCheck, ExplanationsAndIsSame) {
    struct Case {
        IdentityCheck check;
        const char* explanation;
        bool isSame;
    };
    // The reason given to replaced or unverifiable is placed in parentheses inside a fixed
    // sentence. same and exited take no reason.
    const Case cases[] = {
        {IdentityCheck::replaced("different PID"),
         "The process ID now belongs to a different process (different PID). Inspect the window again.",
         false},
        {IdentityCheck::unverifiable("start time unavailable"),
         "Paneprobe could not confirm the process identity (start time unavailable), so the action was not "
         "performed.",
         false},
        {IdentityCheck::same(), "The process is the one you inspected.", true},
        {IdentityCheck::exited(), "The process has already exited.", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.check.explanation(), c.explanation);
        // Only same reports isSame. exited, replaced and unverifiable all report false.
        EXPECT_EQ(c.check.isSame(), c.isSame) << c.explanation;
    }
    // Equality compares both kind and reason. The same kind with different reasons is unequal, and
    // so is the same reason under different kinds.
    EXPECT_NE(IdentityCheck::replaced("a"), IdentityCheck::replaced("b"));
    EXPECT_NE(IdentityCheck::replaced("a"), IdentityCheck::unverifiable("a"));
}

TEST(ProcessIdentity, EqualityAndHashCoverEveryField) {
    std::hash<ProcessIdentity> hash;
    ProcessIdentity base = full();
    EXPECT_EQ(base, full());
    EXPECT_EQ(hash(base), hash(full()));

    // An absent optional is unequal to a present one. Record equality does not treat absence as a
    // wildcard the way the validator does for bundle identifiers.
    ProcessIdentity absent = base;
    absent.startMicros.reset();
    EXPECT_NE(base, absent);
    absent = base;
    absent.bundleIdentifier.reset();
    EXPECT_NE(base, absent);
    ProcessIdentity other = base;
    other.pid = 43;
    EXPECT_NE(base, other);

    // The two paths differ only in composed versus decomposed spelling yet compare equal. The hash
    // has to agree with this equality, which the unordered_set lookup below relies on.
    ProcessIdentity composed{1, 2, "/a/Caf\u00e9", {}};
    ProcessIdentity decomposed{1, 2, "/a/Cafe\u0301", {}};
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(hash(composed), hash(decomposed));
    std::unordered_set<ProcessIdentity> set{composed};
    EXPECT_TRUE(set.contains(decomposed));
}

TEST(ProcessIdentity, JsonLeavesOutAbsentFieldsAndRoundTrips) {
    ProcessIdentity sparse{9, {}, "/usr/bin/x", {}};
    // Absent optionals are omitted instead of written as null, so only pid and executablePath
    // appear.
    nlohmann::json j = sparse;
    EXPECT_EQ(j, nlohmann::json::parse(R"({"pid": 9, "executablePath": "/usr/bin/x"})"));
    EXPECT_EQ(j.get<ProcessIdentity>(), sparse);
    EXPECT_EQ(nlohmann::json(full()).get<ProcessIdentity>(), full());
    // pid is required. An object without it throws even when other fields are present.
    EXPECT_THROW(nlohmann::json::parse(R"({"startMicros": 1})").get<ProcessIdentity>(),
                 nlohmann::json::exception);
    // 4294967296 is 2^32, too large for the int32 pid. Conversion throws instead of wrapping.
    EXPECT_THROW(nlohmann::json::parse(R"({"pid": 4294967296})").get<ProcessIdentity>(),
                 nlohmann::json::exception);
}
