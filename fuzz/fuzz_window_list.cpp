// Builds window lists of arbitrary shape from the input and checks that the
// parser keeps only well-formed records, numbered without gaps.
#include "core/CandidateRanker.h"
#include "core/DuplicateDetector.h"
#include "core/WindowInfoParser.h"

#include <cmath>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <limits>
#include <string>
#include <vector>

using namespace paneprobe;

namespace {

// Keys the window parser looks for. anyDictionary draws from these most of the time, so random
// dictionaries hit real fields, the four bounds keys included.
const char* const knownKeys[] = {
    "kCGWindowNumber",
    "kCGWindowOwnerPID",
    "kCGWindowOwnerName",
    "kCGWindowName",
    "kCGWindowBounds",
    "kCGWindowLayer",
    "kCGWindowAlpha",
    "kCGWindowIsOnscreen",
    "kCGWindowMemoryUsage",
    "kCGWindowSharingState",
    "kCGWindowStoreType",
    "kCGWindowBackingLocationVideoMemory",
    "X",
    "Y",
    "Width",
    "Height",
};

// Picks edge values a parser must guard against: NaN, both infinities, negative zero, the largest
// double, the smallest denormal, a negative value, or a power of two from 2^0 to 2^70, which
// straddles the 32- and 64-bit integer limits. Otherwise any double.
double anyDouble(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
    case 0:
        return std::numeric_limits<double>::quiet_NaN();
    case 1:
        return std::numeric_limits<double>::infinity();
    case 2:
        return -std::numeric_limits<double>::infinity();
    case 3:
        return -0.0;
    case 4:
        return std::numeric_limits<double>::max();
    case 5:
        return std::numeric_limits<double>::denorm_min();
    case 6:
        return -in.ConsumeFloatingPointInRange<double>(0, 1e6);
    case 7:
        return std::ldexp(1.0, in.ConsumeIntegralInRange<int>(0, 70)); // around the integer limits
    default:
        return in.ConsumeFloatingPoint<double>();
    }
}

// Favours integers from 2^32 − 2 to 2^32 + 1, the smallest int64 and −1, which probe the range
// checks on window numbers and pids.
std::int64_t anyInteger(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
        return (std::int64_t{1} << 32) - 1 + in.ConsumeIntegralInRange<int>(-1, 2);
    case 1:
        return std::numeric_limits<std::int64_t>::min();
    case 2:
        return -1;
    default:
        return in.ConsumeIntegral<std::int64_t>();
    }
}

Value anyValue(FuzzedDataProvider& in, int depth);

// Half the time a value of the kind the parser expects under the key.
Value valueFor(FuzzedDataProvider& in, const std::string& key, int depth) {
    // The other half is a random value of any kind, one level deeper.
    if (in.ConsumeBool()) {
        return anyValue(in, depth + 1);
    }
    if (key == "kCGWindowName" || key == "kCGWindowOwnerName") {
        return in.ConsumeRandomLengthString(16);
    }
    if (key == "kCGWindowAlpha") {
        // Alpha runs from −0.2 to 1.2 in steps of 0.1, so values just outside [0, 1] appear.
        return Number::real(in.ConsumeIntegralInRange<int>(-2, 12) / 10.0);
    }
    if (key == "kCGWindowIsOnscreen" || key == "kCGWindowBackingLocationVideoMemory") {
        return Number::boolean(in.ConsumeBool());
    }
    if (key == "X" || key == "Y" || key == "Width" || key == "Height") {
        // Coordinates run from −68 to 2167.5 in steps of 8.5, so negatives and fractions both
        // occur.
        return Number::real(in.ConsumeIntegralInRange<int>(-8, 255) * 8.5);
    }
    return Number::integer(in.ConsumeIntegralInRange<std::int64_t>(-3, 1000));
}

// Draws up to 4 entries from the known keys when bounds-shaped, otherwise up to 6, with about one
// key in four random text. A repeated key replaces the earlier value, so the dictionary may end up
// smaller than count.
Dictionary anyDictionary(FuzzedDataProvider& in, int depth) {
    Dictionary d;
    // Bounds-shaped most of the time, so that entries survive often.
    bool boundsShaped = in.ConsumeBool();
    int count = in.ConsumeIntegralInRange<int>(0, boundsShaped ? 4 : 6);
    for (int i = 0; i < count; ++i) {
        std::string key = boundsShaped || in.ConsumeIntegralInRange<int>(0, 3) != 0
                              ? knownKeys[in.ConsumeIntegralInRange<std::size_t>(0, std::size(knownKeys) - 1)]
                              : in.ConsumeRandomLengthString(24);
        Value value = valueFor(in, key, depth);
        d.insert_or_assign(std::move(key), std::move(value));
    }
    return d;
}

// Below depth 3 all twelve kinds can occur, dictionaries and arrays included; from depth 3 on only
// the ten scalars, which bounds the recursion. Cases 0–2 wrap the value in Number, while 3–9 hand
// Value a raw C++ type, so the parser meets both representations.
Value anyValue(FuzzedDataProvider& in, int depth) {
    int kinds = depth < 3 ? 12 : 10;
    switch (in.ConsumeIntegralInRange<int>(0, kinds - 1)) {
    case 0:
        return Number::integer(anyInteger(in));
    case 1:
        return Number::real(anyDouble(in));
    case 2:
        return Number::boolean(in.ConsumeBool());
    case 3:
        return anyInteger(in);
    case 4:
        return in.ConsumeIntegral<std::int32_t>();
    case 5:
        return in.ConsumeIntegral<std::uint32_t>();
    case 6:
        return anyDouble(in);
    case 7:
        return static_cast<float>(anyDouble(in));
    case 8:
        return in.ConsumeBool();
    case 9:
        return in.ConsumeRandomLengthString(32);
    case 10:
        return anyDictionary(in, depth);
    default: {
        Array a;
        int count = in.ConsumeIntegralInRange<int>(0, 3);
        for (int i = 0; i < count; ++i) {
            a.push_back(anyValue(in, depth + 1));
        }
        return a;
    }
    }
}

// Traps rather than aborting; either way the fuzzer keeps the input that failed.
void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Array list;
    std::vector<Dictionary> dictionaries;
    // Up to 24 entries. Only the dictionaries among them are also kept in dictionaries, for the
    // record-by-record comparison below.
    int entries = in.ConsumeIntegralInRange<int>(0, 24);
    for (int i = 0; i < entries; ++i) {
        // One entry in sixteen is a random value at depth 2, which need not be a dictionary.
        if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
            list.push_back(anyValue(in, 2)); // not necessarily a dictionary
            continue;
        }
        Dictionary d = anyDictionary(in, 0);
        // Mostly supply the three essentials, usually well-formed and cheap in
        // input bytes, so that short inputs already yield several records.
        if (in.ConsumeBool()) {
            // Three records in four get in-range numbers, pids and bounds; the rest get arbitrary
            // values under the same keys.
            bool plausible = in.ConsumeIntegralInRange<int>(0, 3) != 0;
            d.insert_or_assign("kCGWindowNumber",
                               plausible
                                   ? Value(Number::integer(in.ConsumeIntegralInRange<std::int64_t>(0, 255)))
                                   : anyValue(in, 3));
            d.insert_or_assign("kCGWindowOwnerPID",
                               plausible ? Value(in.ConsumeIntegralInRange<std::int32_t>(100, 103))
                                         : anyValue(in, 3));
            Dictionary bounds;
            for (const char* key : {"X", "Y", "Width", "Height"}) {
                // Each bounds key is dropped one time in sixteen, so incomplete bounds are tested.
                if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
                    continue;
                }
                if (!plausible) {
                    bounds.insert_or_assign(key, in.ConsumeBool() ? Value(anyDouble(in)) : anyValue(in, 3));
                } else {
                    bounds.insert_or_assign(key, Number::real(in.ConsumeIntegralInRange<int>(0, 255) * 8.5));
                }
            }
            d.insert_or_assign("kCGWindowBounds", bounds);
            if (plausible && in.ConsumeBool()) {
                d.insert_or_assign("kCGWindowName", in.ConsumeRandomLengthString(12));
            }
        }
        list.push_back(d);
        dictionaries.push_back(std::move(d));
    }

    // parseList also sees the non-dictionary entries, so its result may be shorter than
    // dictionaries but never longer.
    std::vector<WindowInfo> windows = WindowInfoParser::parseList(list);
    check(windows.size() <= dictionaries.size());
    std::size_t next = 0;
    for (const Dictionary& d : dictionaries) {
        // Re-parses each dictionary to learn which ones parseList should have kept. Accepted
        // records must appear in the same order with stack indexes 0, 1, 2 and no gaps: if the
        // second and fourth of four dictionaries fail, windows[0] and windows[1] come from the
        // first and third.
        auto parsed = WindowInfoParser::parse(d, static_cast<std::int64_t>(next));
        if (!parsed) {
            continue;
        }
        check(next < windows.size());
        const WindowInfo& w = windows[next];
        check(w.stackIndex == static_cast<std::int64_t>(next));
        check(w.id == parsed->id);
        // The window number must read as an integer in [0, 2^32) and equal the id once converted
        // to uint32.
        auto number = WindowInfoParser::intValue(find(d, "kCGWindowNumber"));
        check(number && *number >= 0 && *number < (std::int64_t{1} << 32) &&
              static_cast<std::uint32_t>(*number) == w.id);
        const Rect& b = w.bounds;
        check(std::isfinite(b.origin.x) && std::isfinite(b.origin.y) && std::isfinite(b.size.width) &&
              std::isfinite(b.size.height));
        check(b.size.width >= 0 && b.size.height >= 0);
        check(w.area() >= 0 || std::isnan(w.area()));
        if (auto title = w.displayTitle()) {
            // A display title, when present, is non-empty and no longer than the raw title it
            // comes from.
            check(!title->empty() && w.title && title->size() <= w.title->size());
        }
        ++next;
    }
    check(next == windows.size());
    // Passing only the dictionaries must give the same count, which shows the non-dictionary
    // entries were skipped and nothing else.
    check(WindowInfoParser::parseList(dictionaries).size() == windows.size());

    // The parsed list feeds the ranker and the twin detector as is.
    Point point{in.ConsumeFloatingPoint<double>(), in.ConsumeFloatingPoint<double>()};
    // One 1920×1080 display at the origin; the point is arbitrary, so it often lies outside it.
    std::vector<DisplayInfo> displays{DisplayInfo{1, "Main", Rect(0, 0, 1920, 1080), 2, true}};
    CandidateResult result = CandidateRanker::rank(
        windows, point, displays, {}, CandidateFilter{false, false, false}, RankingPreference::balanced);
    for (const Candidate& c : result.candidates) {
        // Every candidate must contain the point, count at least itself as a duplicate and carry a
        // reason.
        check(Geometry::contains(c.window.bounds, point) && c.duplicateCount >= 1 && !c.reasons.empty());
    }
    for (const auto& [id, count] : DuplicateDetector::duplicateCounts(windows)) {
        check(count >= 1);
    }
    return 0;
}
