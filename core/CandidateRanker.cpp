/*
 * Ranks the windows that lie under a screen point and suggests one of them as the inspection
 * target. rank keeps the windows whose bounds contain the point and orders them by stackIndex, so
 * that depth 0 is the front-most. For each one it gets the twin count, classifies it through
 * WindowClassifier, scores it with score and checks it against the CandidateFilter. It then picks
 * the visible candidate with the highest score. The file also holds the JSON coding of the filter
 * and the ranking preference, and the equality and hashing of Candidate.
 */
#include "core/CandidateRanker.h"

#include "core/DuplicateDetector.h"
#include "core/EnumTable.h"
#include "core/FixedPoint.h"
#include "core/Hashing.h"
#include "core/TextCompare.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>

namespace paneprobe {

void to_json(nlohmann::json& j, const CandidateFilter& filter) {
    j = nlohmann::json{{"includeSystem", filter.includeSystem},
                       {"includeTransparent", filter.includeTransparent},
                       {"includeDesktop", filter.includeDesktop}};
}

void from_json(const nlohmann::json& j, CandidateFilter& filter) {
    // Decodes into a local and assigns only at the end, so a missing key or a non-boolean member
    // throws from at() or get() and leaves `filter` as it was.
    CandidateFilter decoded;
    decoded.includeSystem = j.at("includeSystem").get<bool>();
    decoded.includeTransparent = j.at("includeTransparent").get<bool>();
    decoded.includeDesktop = j.at("includeDesktop").get<bool>();
    filter = decoded;
}

namespace {

// Each row pairs a preference with its raw value (the JSON form) and its user-facing label; the
// three lookups below all read this table.
constexpr std::array<EnumNames<RankingPreference>, 3> rankingPreferenceNames{{
    {RankingPreference::balanced, "balanced", "Balanced (recommended)"},
    {RankingPreference::frontmost, "frontmost", "Front-most window"},
    {RankingPreference::smallest, "smallest", "Smallest window"},
}};

} // namespace

std::string_view rawValue(RankingPreference preference) {
    return rowOf(rankingPreferenceNames, preference).raw;
}

std::string_view label(RankingPreference preference) {
    return rowOf(rankingPreferenceNames, preference).label;
}

std::optional<RankingPreference> rankingPreferenceFromRawValue(std::string_view raw) {
    return valueOfRaw(rankingPreferenceNames, raw);
}

void to_json(nlohmann::json& j, RankingPreference preference) {
    j = std::string(rawValue(preference));
}

void from_json(const nlohmann::json& j, RankingPreference& preference) {
    // get<std::string>() already throws for a non-string, and an unknown text throws error 501
    // here, so `preference` is only written on success.
    auto parsed = rankingPreferenceFromRawValue(j.get<std::string>());
    if (!parsed) {
        throw nlohmann::json::other_error::create(501, "unknown ranking preference", &j);
    }
    preference = *parsed;
}

bool Candidate::operator==(const Candidate& o) const {
    // std::equal with both ranges treats reason lists of different lengths as unequal, and
    // comparing the score with == makes a NaN score unequal even to itself.
    return window == o.window && traits == o.traits && category == o.category && depth == o.depth &&
           score == o.score &&
           std::equal(reasons.begin(), reasons.end(), o.reasons.begin(), o.reasons.end(),
                      [](const std::string& a, const std::string& b) { return textEqual(a, b); }) &&
           duplicateCount == o.duplicateCount && hiddenByFilter == o.hiddenByFilter;
}

std::vector<Candidate> CandidateResult::visible() const {
    // Copies the unhidden candidates in front-to-back order, so indexes into this list do not
    // match suggestedIndex, which indexes `candidates`.
    std::vector<Candidate> result;
    for (const Candidate& c : candidates) {
        if (!c.hiddenByFilter) {
            result.push_back(c);
        }
    }
    return result;
}

std::int64_t CandidateResult::hiddenCount() const {
    return static_cast<std::int64_t>(std::count_if(candidates.begin(), candidates.end(),
                                                   [](const Candidate& c) { return c.hiddenByFilter; }));
}

std::optional<Candidate> CandidateResult::suggested() const {
    // Guards against an index that is negative or past the end, so a hand-built result cannot
    // index out of range; the candidate comes back as a copy.
    if (!suggestedIndex || *suggestedIndex < 0 ||
        static_cast<std::uint64_t>(*suggestedIndex) >= candidates.size()) {
        return std::nullopt;
    }
    return candidates[static_cast<std::size_t>(*suggestedIndex)];
}

namespace CandidateRanker {

namespace {

const char* const desktopReason = "Desktop element (wallpaper or desktop icons)";
const char* const transparentReason = "Fully transparent (alpha 0)";

std::string nearlyTransparentReason(double alpha) {
    // The alpha goes through fixedPoint with two places, so the reason shows a short fixed-width
    // number and not the full double.
    return "Nearly transparent (alpha " + fixedPoint(alpha, 2) + ")";
}

// Depth 1 with atThisPoint gives "Behind 1 other window at this point"; depth 3 without it gives
// "Behind 3 other windows".
std::string behindReason(std::int64_t depth, bool atThisPoint) {
    std::string text = "Behind " + std::to_string(depth) + " other window";
    if (depth != 1) {
        text += "s";
    }
    if (atThisPoint) {
        text += " at this point";
    }
    return text;
}

// Twin-group size of each window under the point, 1 for a window without a
// key. Window ids are unique in a snapshot, so sizes by position are sizes by
// id; a list that repeats an id goes through the id-keyed map instead.
std::vector<std::int64_t> twinCounts(const std::vector<const WindowInfo*>& under) {
    std::vector<std::uint32_t> ids;
    ids.reserve(under.size());
    for (const WindowInfo* w : under) {
        ids.push_back(w->id);
    }
    // Once sorted, any repeated id sits next to its twin, so adjacent_find detects a repeat in O(n
    // log n).
    std::sort(ids.begin(), ids.end());
    std::vector<std::int64_t> counts(under.size(), 1);
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) {
        // duplicateCounts takes whole records, so the pointed-to windows are copied; a window
        // whose id has no entry in the map keeps the count of 1.
        std::vector<WindowInfo> windows;
        for (const WindowInfo* w : under) {
            windows.push_back(*w);
        }
        auto byId = DuplicateDetector::duplicateCounts(windows);
        for (std::size_t i = 0; i < under.size(); ++i) {
            auto found = byId.find(under[i]->id);
            if (found != byId.end()) {
                counts[i] = found->second;
            }
        }
        return counts;
    }
    // groupSizes is indexed by position like `under`; a size of 0 or less is kept at 1, so each
    // count is at least 1.
    std::vector<std::int64_t> sizes = DuplicateDetector::groupSizes(under);
    for (std::size_t i = 0; i < under.size(); ++i) {
        if (sizes[i] > 0) {
            counts[i] = sizes[i];
        }
    }
    return counts;
}

} // namespace

std::pair<double, std::vector<std::string>> score(const WindowInfo& window, WindowTraits traits,
                                                  std::int64_t depth,
                                                  const std::vector<DisplayInfo>& displays,
                                                  RankingPreference preference,
                                                  const PlatformWording& wording) {
    // Base score from transparency and desktop membership: opaque 100 (desktop 20), nearly
    // transparent 60 (desktop -20), fully transparent 40 (desktop -40). The flags are tested in
    // that order, so a window that is both transparent and nearly transparent takes the
    // transparent branch.
    double total = 0;
    std::vector<std::string> reasons;
    reasons.reserve(4);
    const double area = window.area();

    bool desktop = traits.contains(WindowTraits::desktop);
    bool transparent = traits.contains(WindowTraits::transparent);
    bool nearlyTransparent = traits.contains(WindowTraits::nearlyTransparent);
    if (desktop) {
        reasons.emplace_back(desktopReason);
    }
    if (transparent) {
        total = desktop ? -40 : 40;
        reasons.emplace_back(transparentReason);
    } else if (nearlyTransparent) {
        total = desktop ? -20 : 60;
        reasons.push_back(nearlyTransparentReason(window.alpha));
    } else {
        total = desktop ? 20 : 100;
    }

    // An area under 4 (for example a 1×3 window) costs 50, whatever the preference.
    if (area < 4) {
        total -= 50;
        reasons.emplace_back("Zero or near-zero size");
    }

    switch (preference) {
    case RankingPreference::balanced: {
        if (traits.contains(WindowTraits::system)) {
            total -= 25;
            reasons.emplace_back(wording.systemOwnerReason);
        }
        if (traits.contains(WindowTraits::coversDisplay)) {
            // A full-display window on layer 0 costs 10 and on any other layer 30; `large` costs
            // 12 only when the window does not cover the whole display.
            total -= window.layer == 0 ? 10 : 30;
            reasons.emplace_back("Covers the whole display");
        } else if (traits.contains(WindowTraits::large)) {
            total -= 12;
            reasons.emplace_back("Covers most of the display");
        }
        // When no display is found for the bounds, the size bonus is skipped and nothing else
        // changes.
        if (auto index = Geometry::displayIndexFor(window.bounds, displays)) {
            const Rect& frame = displays[*index].frame;
            double frameArea = frame.width() * frame.height();
            // A display with zero area is skipped, which avoids dividing by zero.
            if (frameArea > 0) {
                double ratio = area / frameArea;
                // Worked case: a 100×100 window on a 1000×1000 display gives ratio 0.01 and a
                // bonus of 10. The bonus reaches 1 only when the ratio is at most about 0.63, and
                // it is capped at 15 from a ratio of 0.001 down. The 1e-6 floor keeps log10 finite
                // for a zero area.
                double bonus = -5 * std::log10(std::max(1e-6, ratio));
                if (bonus >= 1) {
                    total += std::min(bonus, 15.0);
                    reasons.emplace_back("Smaller than its display (specific target)");
                }
            }
        }
        // Balanced costs 4 per window in front, so in the example above, at depth 2, the total is
        // 100 + 10 - 8 = 102.
        if (depth > 0) {
            total -= 4 * static_cast<double>(depth);
            reasons.push_back(behindReason(depth, true));
        }
        break;
    }
    case RankingPreference::frontmost:
        if (traits.contains(WindowTraits::system)) {
            total -= 25;
            reasons.emplace_back(wording.systemOwnerReason);
        }
        if (depth > 0) {
            // Front-most weighs depth five times as much as balanced, at 20 per window in front,
            // and gives no size bonus and no coverage penalty.
            total -= 20 * static_cast<double>(depth);
            reasons.push_back(behindReason(depth, true));
        }
        break;
    case RankingPreference::smallest: {
        // Smallest subtracts 10·log10(area): 10000 px² costs 40 and 100 px² costs 20. Areas under
        // 1 clamp to 1, which costs nothing and also keeps the log finite.
        double a = std::max(1.0, area);
        total -= 10 * std::log10(a);
        // Printed from the truncated double, so even an area beyond the
        // 64-bit range prints its integral digits.
        reasons.push_back(fill(wording.areaReason, {fixedPoint(std::trunc(a), 0)}));
        if (depth > 0) {
            // Depth only breaks near ties here, at half a point per window in front, and the
            // reason leaves out "at this point".
            total -= 0.5 * static_cast<double>(depth);
            reasons.push_back(behindReason(depth, false));
        }
        break;
    }
    }

    // Reached only when nothing above added a reason. One example is an opaque, non-system window
    // at depth 0 under balanced whose size gets no bonus.
    if (reasons.empty()) {
        reasons.emplace_back("Front-most window at this point");
    }
    return {total, std::move(reasons)};
}

CandidateResult rank(const std::vector<WindowInfo>& windows, Point point,
                     const std::vector<DisplayInfo>& displays,
                     const std::unordered_map<std::int32_t, OwnerTraits>& owners, CandidateFilter filter,
                     RankingPreference preference, const PlatformWording& wording) {
    // Sort pointers rather than records: most windows are not under the point
    // and each record is copied once, into its candidate.
    std::vector<const WindowInfo*> under;
    // Containment is tested on every window before sorting, so the sort and the twin count only
    // see the windows under the point.
    for (const WindowInfo& w : windows) {
        if (Geometry::contains(w.bounds, point)) {
            under.push_back(&w);
        }
    }
    // stable_sort keeps the input order of windows with equal stackIndex, so their relative depth
    // follows the order of `windows`.
    std::stable_sort(under.begin(), under.end(),
                     [](const WindowInfo* a, const WindowInfo* b) { return a->stackIndex < b->stackIndex; });
    // counts[i] lines up with under[i], and therefore with the candidate at depth i.
    std::vector<std::int64_t> counts = twinCounts(under);

    CandidateResult result;
    result.point = point;
    result.candidates.reserve(under.size());
    for (std::size_t i = 0; i < under.size(); ++i) {
        Candidate c;
        c.window = *under[i];
        c.depth = static_cast<std::int64_t>(i);
        // A pid missing from `owners` gets a default OwnerTraits.
        auto owner = owners.find(c.window.ownerPID);
        c.traits = WindowClassifier::traits(c.window, owner != owners.end() ? owner->second : OwnerTraits{},
                                            displays);
        // Hidden candidates are scored and classified as well, so the UI can still list them with
        // their reasons.
        std::tie(c.score, c.reasons) = score(c.window, c.traits, c.depth, displays, preference, wording);
        c.category = WindowClassifier::category(c.traits, c.window.layer);
        c.duplicateCount = counts[i];
        // Hidden when any excluded trait is present: a desktop window that is also system is
        // hidden if either includeDesktop or includeSystem is off.
        c.hiddenByFilter = (c.traits.contains(WindowTraits::desktop) && !filter.includeDesktop) ||
                           (c.traits.contains(WindowTraits::system) && !filter.includeSystem) ||
                           (c.traits.contains(WindowTraits::transparent) && !filter.includeTransparent);
        result.candidates.push_back(std::move(c));
    }

    std::optional<std::size_t> chosen;
    // Walks from the front, and a later candidate replaces the choice only when its score is
    // higher by more than 1e-9. For example, scores of 80 and 80.0000000001 keep the first one.
    for (std::size_t i = 0; i < result.candidates.size(); ++i) {
        const Candidate& c = result.candidates[i];
        if (c.hiddenByFilter) {
            continue;
        }
        // Equal scores keep the front-most candidate.
        if (!chosen || c.score > result.candidates[*chosen].score + 1e-9) {
            chosen = i;
        }
    }
    // When every candidate is hidden, or none is under the point, suggestedIndex stays absent and
    // suggested() returns nothing.
    if (chosen) {
        result.suggestedIndex = static_cast<std::int64_t>(*chosen);
    }
    return result;
}

} // namespace CandidateRanker

} // namespace paneprobe

std::size_t std::hash<paneprobe::Candidate>::operator()(const paneprobe::Candidate& c) const noexcept {
    using namespace paneprobe;
    // Mixes the same members that operator== compares, in declaration order; reasons go through
    // textHash and the score through hashDouble.
    std::size_t seed = std::hash<WindowInfo>{}(c.window);
    hashCombine(seed, std::hash<WindowTraits>{}(c.traits));
    hashCombine(seed, std::hash<WindowCategory>{}(c.category));
    hashCombine(seed, std::hash<std::int64_t>{}(c.depth));
    hashCombine(seed, hashDouble(c.score));
    for (const std::string& r : c.reasons) {
        hashCombine(seed, textHash(r));
    }
    hashCombine(seed, std::hash<std::int64_t>{}(c.duplicateCount));
    hashCombine(seed, std::hash<bool>{}(c.hiddenByFilter));
    return seed;
}
