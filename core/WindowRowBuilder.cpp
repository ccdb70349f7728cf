#include "core/WindowRowBuilder.h"

#include "core/DuplicateDetector.h"
#include "core/TextCompare.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>

namespace paneprobe {

bool WindowRow::operator==(const WindowRow& other) const {
    return window == other.window && textEqual(appName, other.appName) &&
           optionalTextEqual(bundleIdentifier, other.bundleIdentifier) &&
           optionalTextEqual(executablePath, other.executablePath) && traits == other.traits &&
           category == other.category && duplicateCount == other.duplicateCount &&
           overlapCount == other.overlapCount && ownerStartMicros == other.ownerStartMicros;
}

namespace WindowRowBuilder {

namespace {

// Windows below this layer sit on the desktop and never count as overlapping.
constexpr std::int64_t lowestVisibleLayer = -2147483602;

// A window's bounds reduced to what the overlap test reads.
struct Edges {
    std::uint32_t id;
    double minX;
    double minY;
    double maxX;
    double maxY;
};

Edges edges(const WindowInfo& window) {
    Rect r = window.bounds.standardized();
    return Edges{window.id, r.origin.x, r.origin.y, r.origin.x + r.size.width, r.origin.y + r.size.height};
}

// Width and height above 0; false for a NaN edge.
bool hasArea(const Edges& e) {
    return e.maxX > e.minX && e.maxY > e.minY;
}

// The intersection has width > 0 and height > 0. Compared edge by edge, so
// that a NaN edge never overlaps, whichever side it is on.
bool overlaps(const Edges& a, const Edges& b) {
    return hasArea(a) && hasArea(b) && a.minX < b.maxX && b.minX < a.maxX && a.minY < b.maxY &&
           b.minY < a.maxY;
}

// A Fenwick tree of counts over the ranks 0 … n-1.
class RankCounts {
  public:
    explicit RankCounts(std::size_t n) : tree_(n + 1, 0) {}
    void add(std::size_t rank) {
        for (std::size_t i = rank + 1; i < tree_.size(); i += i & (~i + 1)) {
            ++tree_[i];
        }
    }
    // The entries of a rank below `rank`.
    std::int64_t below(std::size_t rank) const {
        std::int64_t count = 0;
        for (std::size_t i = rank; i > 0; i -= i & (~i + 1)) {
            count += tree_[i];
        }
        return count;
    }

  private:
    std::vector<std::int64_t> tree_;
};

// The values in ascending order, each with its index.
std::vector<std::pair<double, std::size_t>> ascending(const std::vector<double>& values) {
    std::vector<std::pair<double, std::size_t>> sorted;
    sorted.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        sorted.emplace_back(values[i], i);
    }
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// One edge of every window, sorted, with each window's place in that order.
// Equal edges may take their places in any order: the counts below read
// them by value, before or after all of them.
struct RankedEdge {
    std::vector<double> sorted;
    std::vector<std::size_t> rank;

    explicit RankedEdge(const std::vector<double>& values) : rank(values.size()) {
        sorted.reserve(values.size());
        for (const auto& [value, index] : ascending(values)) {
            rank[index] = sorted.size();
            sorted.push_back(value);
        }
    }
    // How many edges are below the value, and how many at most the value.
    std::size_t below(double value) const {
        return static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), value) -
                                        sorted.begin());
    }
    std::size_t atMost(double value) const {
        return static_cast<std::size_t>(std::upper_bound(sorted.begin(), sorted.end(), value) -
                                        sorted.begin());
    }
};

template <class Edge> std::vector<double> edgeValues(const std::vector<Edges>& of, Edge edge) {
    std::vector<double> values;
    values.reserve(of.size());
    for (const Edges& e : of) {
        values.push_back(edge(e));
    }
    return values;
}

// The indices of the rectangles in ascending order of one edge.
template <class Edge> std::vector<std::size_t> orderOf(const std::vector<Edges>& of, Edge edge) {
    std::vector<std::size_t> order;
    order.reserve(of.size());
    for (const auto& entry : ascending(edgeValues(of, edge))) {
        order.push_back(entry.second);
    }
    return order;
}

// For each query, the number of windows in `visible` whose bounds overlap it
// with positive area and whose id differs from its own, in O(n log n)
// instead of a test per pair.
//
// With both rectangles of positive size, p overlaps q unless p lies wholly
// right of q (R: p.minX >= q.maxX), left of it (L: p.maxX <= q.minX), below
// it (B: p.minY >= q.maxY) or above it (A: p.maxY <= q.minY). R and L never
// hold together, nor B and A, so by inclusion and exclusion the overlapping
// ones number n - R - L - B - A + RB + RA + LB + LA. B and A are counted in
// the sorted edges; the other terms in two sweeps, one taking the windows in
// by descending left edge as the queries' right edges descend, the other by
// ascending right edge as the queries' left edges ascend, with the windows
// taken in kept in Fenwick trees over the ranks of their top and bottom
// edges. Every step only compares edges, so the counts are exact.
std::vector<std::int64_t> overlapCounts(const std::vector<Edges>& visible,
                                        const std::vector<Edges>& queries) {
    std::vector<Edges> points;
    for (const Edges& e : visible) {
        if (hasArea(e)) { // a NaN edge or an empty side overlaps nothing
            points.push_back(e);
        }
    }
    const std::size_t n = points.size();
    const RankedEdge tops(edgeValues(points, [](const Edges& e) { return e.minY; }));
    const RankedEdge bottoms(edgeValues(points, [](const Edges& e) { return e.maxY; }));

    // The queries of positive size, which the exclusions need, with the
    // number of windows whose top edge is above the query's bottom edge
    // (n - B) and of those whose bottom edge is at most its top edge (A).
    struct Query {
        std::size_t index;
        Edges edges;
        std::size_t topsAbove;
        std::size_t bottomsAtMost;
        std::int64_t inside;
    };
    std::vector<Query> asked;
    std::vector<Edges> askedEdges;
    for (std::size_t q = 0; q < queries.size(); ++q) {
        if (hasArea(queries[q])) {
            const Edges& e = queries[q];
            const std::size_t topsAbove = tops.below(e.maxY);
            const std::size_t bottomsAtMost = bottoms.atMost(e.minY);
            asked.push_back(
                {q, e, topsAbove, bottomsAtMost,
                 static_cast<std::int64_t>(topsAbove) - static_cast<std::int64_t>(bottomsAtMost)});
            askedEdges.push_back(e);
        }
    }

    // One sweep: `enters(p, q)` holds for the windows wholly on one side of
    // q, and stays true for every window before p in `pointOrder` as the
    // queries go on in `queryOrder`.
    auto sweep = [&](const std::vector<std::size_t>& pointOrder, const std::vector<std::size_t>& queryOrder,
                     auto enters) {
        RankCounts topsIn(n), bottomsIn(n);
        std::size_t entered = 0;
        for (const std::size_t q : queryOrder) {
            Query& query = asked[q];
            for (; entered < n && enters(points[pointOrder[entered]], query.edges); ++entered) {
                topsIn.add(tops.rank[pointOrder[entered]]);
                bottomsIn.add(bottoms.rank[pointOrder[entered]]);
            }
            const std::int64_t side = static_cast<std::int64_t>(entered);
            const std::int64_t sideAndBelow = side - topsIn.below(query.topsAbove);
            const std::int64_t sideAndAbove = bottomsIn.below(query.bottomsAtMost);
            query.inside += -side + sideAndBelow + sideAndAbove;
        }
    };
    auto descending = [](std::vector<std::size_t> order) {
        std::reverse(order.begin(), order.end());
        return order;
    };
    sweep(descending(orderOf(points, [](const Edges& e) { return e.minX; })),
          descending(orderOf(askedEdges, [](const Edges& e) { return e.maxX; })),
          [](const Edges& p, const Edges& q) { return p.minX >= q.maxX; }); // R, RB, RA
    sweep(orderOf(points, [](const Edges& e) { return e.maxX; }),
          orderOf(askedEdges, [](const Edges& e) { return e.minX; }),
          [](const Edges& p, const Edges& q) { return p.maxX <= q.minX; }); // L, LB, LA

    // A query's own id (itself, when it is visible) does not count.
    std::vector<std::pair<std::uint32_t, std::size_t>> byId;
    byId.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        byId.emplace_back(points[i].id, i);
    }
    std::sort(byId.begin(), byId.end());
    std::vector<std::int64_t> counts(queries.size(), 0);
    for (Query& query : asked) {
        auto same =
            std::lower_bound(byId.begin(), byId.end(), std::make_pair(query.edges.id, std::size_t{0}));
        for (; same != byId.end() && same->first == query.edges.id; ++same) {
            query.inside -= overlaps(query.edges, points[same->second]);
        }
        counts[query.index] = query.inside;
    }
    return counts;
}

} // namespace

std::vector<WindowRow> rows(const std::vector<WindowInfo>& windows,
                            const std::unordered_map<std::int32_t, OwnerInfo>& owners,
                            const std::vector<DisplayInfo>& displays) {
    if (windows.empty()) {
        return {};
    }
    const auto duplicates = DuplicateDetector::duplicateCounts(windows);

    std::vector<Edges> visible;
    visible.reserve(windows.size());
    for (const WindowInfo& w : windows) {
        if (w.isOnScreen && w.area() > 0 && w.layer >= lowestVisibleLayer) {
            visible.push_back(edges(w));
        }
    }

    std::vector<WindowRow> result;
    result.reserve(windows.size());
    // The rows whose overlaps are counted, and their bounds.
    std::vector<std::size_t> counted;
    std::vector<Edges> countedEdges;
    for (const WindowInfo& w : windows) {
        auto owner = owners.find(w.ownerPID);
        const OwnerInfo* info = owner == owners.end() ? nullptr : &owner->second;

        WindowRow row;
        row.window = w;
        row.traits = WindowClassifier::traits(w, info ? info->traits : OwnerTraits{}, displays);
        row.category = WindowClassifier::category(row.traits, w.layer);
        if (w.isOnScreen && !row.traits.contains(WindowTraits::desktop)) {
            counted.push_back(result.size());
            countedEdges.push_back(edges(w));
        }
        if (info) {
            row.appName = info->name;
            row.bundleIdentifier = info->bundleIdentifier;
            row.executablePath = info->executablePath;
            row.ownerStartMicros = info->startMicros;
        } else if (w.ownerName) {
            row.appName = *w.ownerName;
        } else {
            row.appName = w.pidText();
        }
        auto duplicate = duplicates.find(w.id);
        row.duplicateCount = duplicate == duplicates.end() ? 1 : duplicate->second;
        result.push_back(std::move(row));
    }
    const std::vector<std::int64_t> counts = overlapCounts(visible, countedEdges);
    for (std::size_t i = 0; i < counted.size(); ++i) {
        result[counted[i]].overlapCount = counts[i];
    }
    return result;
}

} // namespace WindowRowBuilder

} // namespace paneprobe

std::size_t std::hash<paneprobe::WindowRow>::operator()(const paneprobe::WindowRow& row) const noexcept {
    using namespace paneprobe;
    auto optionalText = [](const std::optional<std::string>& text) {
        return text ? textHash(*text) * 31 + 1 : 0;
    };
    std::size_t seed = std::hash<WindowInfo>{}(row.window);
    hashCombine(seed, textHash(row.appName));
    hashCombine(seed, optionalText(row.bundleIdentifier));
    hashCombine(seed, optionalText(row.executablePath));
    hashCombine(seed, std::hash<WindowTraits>{}(row.traits));
    hashCombine(seed, std::hash<WindowCategory>{}(row.category));
    hashCombine(seed, std::hash<std::int64_t>{}(row.duplicateCount));
    hashCombine(seed, std::hash<std::int64_t>{}(row.overlapCount));
    hashCombine(seed, std::hash<std::uint64_t>{}(row.ownerStartMicros.value_or(0)));
    return seed;
}
