/*
 * Checks how DuplicateDetector turns a window's owner and bounds into a key, how windows that
 * share a key are counted and grouped, and which windows overlap a given one. The helpers build
 * bare WindowInfo records and reduce result groups to id lists, so each expectation also checks
 * the order of the groups and of their members.
 */
#include "core/DuplicateDetector.h"

#include <gtest/gtest.h>

using namespace paneprobe;

namespace {

// The owner defaults to 100, which is why every expected key below starts with 100.
WindowInfo window(std::uint32_t id, Rect bounds, std::int64_t stackIndex, std::int32_t pid = 100) {
    WindowInfo w;
    w.id = id;
    w.ownerPID = pid;
    w.bounds = bounds;
    w.stackIndex = stackIndex;
    return w;
}

// Keeps both the order of the groups and the order inside each group, so a comparison against
// these lists fails on a reordering as well as on a wrong member.
std::vector<std::vector<std::uint32_t>> idGroups(const std::vector<std::vector<WindowInfo>>& groups) {
    std::vector<std::vector<std::uint32_t>> ids;
    for (const auto& g : groups) {
        ids.emplace_back();
        for (const auto& w : g) {
            ids.back().push_back(w.id);
        }
    }
    return ids;
}

} // namespace

TEST(DuplicateDetector, KeysInRoundedHalfPoints) {
    using Key = DuplicateDetector::Key;
    struct Case {
        Rect bounds;
        std::optional<Key> expected;
    };
    // A key is the owner, then origin and size doubled and rounded half away from zero: 100.25
    // doubles to 200.5 and is kept as 201, -100.25 gives -201, while 100.2 doubles to 200.4 and is
    // kept as 200. A negative size is standardized first, so (500, 400, -400, -300) keys like
    // (100, 100, 400, 300). Zero width or height has no key, and neither has a value whose double
    // leaves the 64-bit range, as -5e18 does at -1e19.
    const Case cases[] = {
        {Rect(100, 100, 400, 300), Key{100, 200, 200, 800, 600}},
        {Rect(100.2, 100.1, 400, 300), Key{100, 200, 200, 800, 600}},
        {Rect(100.25, 100, 400, 300), Key{100, 201, 200, 800, 600}},
        {Rect(-100.25, -0.2, 400, 300), Key{100, -201, 0, 800, 600}},
        {Rect(500, 400, -400, -300), Key{100, 200, 200, 800, 600}},
        {Rect(0, 0, 400, 0), std::nullopt},
        {Rect(0, 0, 0, 300), std::nullopt},
        {Rect(0, 0, 1e300, 10), std::nullopt}, // beyond 64-bit half points
        {Rect(-5e18, 0, 10, 10), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DuplicateDetector::key(window(1, c.bounds, 0)), c.expected)
            << c.bounds.originText() << " " << c.bounds.sizeText();
    }
}

TEST(DuplicateDetector, CountsAndGroups) {
    struct Case {
        const char* name;
        std::vector<WindowInfo> windows;
        std::unordered_map<std::uint32_t, std::int64_t> counts;
        std::vector<std::vector<std::uint32_t>> groups;
    };
    // Counts cover only keyed windows, each mapped to the size of its key's set. Groups keep only
    // sets of two or more, with members sorted by stack index (8 at 1, 9 at 2, 7 at 4) and groups
    // sorted by their lowest index, so {3, 4} at 2 comes before {1, 2} at 5.
    const Case cases[] = {
        {"rounding to the same half point",
         {window(1, Rect(100, 100, 400, 300), 0), window(2, Rect(100.2, 100.1, 400, 300), 1)},
         {{1, 2}, {2, 2}},
         {{1, 2}}},
        {"100.2 and 100.25 differ",
         {window(1, Rect(100.2, 100, 400, 300), 0), window(2, Rect(100.25, 100, 400, 300), 1)},
         {{1, 1}, {2, 1}},
         {}},
        {"different processes are not twins",
         {window(1, Rect(0, 0, 400, 300), 0, 1), window(2, Rect(0, 0, 400, 300), 1, 2)},
         {{1, 1}, {2, 1}},
         {}},
        {"zero height has no entry",
         {window(1, Rect(0, 0, 400, 0), 0), window(2, Rect(0, 0, 400, 0), 1),
          window(3, Rect(0, 0, 400, 300), 2)},
         {{3, 1}},
         {}},
        {"three twins in stack order",
         {window(7, Rect(0, 0, 400, 300), 4), window(8, Rect(0, 0, 400, 300), 1),
          window(9, Rect(0, 0, 400, 300), 2)},
         {{7, 3}, {8, 3}, {9, 3}},
         {{8, 9, 7}}},
        {"front-most group first",
         {window(1, Rect(0, 0, 10, 10), 5), window(2, Rect(0, 0, 10, 10), 6),
          window(3, Rect(50, 50, 10, 10), 2), window(4, Rect(50, 50, 10, 10), 3),
          window(5, Rect(90, 90, 10, 10), 0)},
         {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 1}},
         {{3, 4}, {1, 2}}},
        {"empty", {}, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DuplicateDetector::duplicateCounts(c.windows), c.counts) << c.name;
        EXPECT_EQ(idGroups(DuplicateDetector::duplicateGroups(c.windows)), c.groups) << c.name;
    }
}

TEST(DuplicateDetector, Overlapping) {
    const WindowInfo subject = window(1, Rect(0, 0, 100, 100), 0);
    // The expected ids show that the entry equal to the subject is left out, edges that only touch
    // do not count, a zero-width rectangle overlaps nothing, and the owner is not compared.
    const std::vector<WindowInfo> others{
        window(1, Rect(0, 0, 100, 100), 0),       // itself
        window(2, Rect(100, 0, 50, 50), 1),       // touches the right edge
        window(3, Rect(0, 100, 50, 50), 2),       // touches the bottom edge
        window(4, Rect(90, 90, 50, 50), 3, 9),    // overlaps, other owner
        window(5, Rect(200, 200, 10, 10), 4),     // disjoint
        window(6, Rect(150, 150, -100, -100), 5), // overlaps after standardizing
        window(7, Rect(10, 10, 0, 50), 6),        // zero width inside
    };
    std::vector<std::uint32_t> ids;
    for (const auto& w : DuplicateDetector::overlapping(subject, others)) {
        ids.push_back(w.id);
    }
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{4, 6}));
}
