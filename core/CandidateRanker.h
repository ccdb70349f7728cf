#pragma once

#include "core/PlatformWording.h"

#include "core/Geometry.h"
#include "core/Rect.h"
#include "core/WindowClassifier.h"
#include "core/WindowInfo.h"

#include <array>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace paneprobe {

// Which kinds of windows the user wants offered as targets.
struct CandidateFilter {
    bool includeSystem = false;
    bool includeTransparent = false;
    bool includeDesktop = false;

    static const CandidateFilter all;

    bool operator==(const CandidateFilter&) const = default;
};

inline constexpr CandidateFilter CandidateFilter::all{true, true, true};

// All three keys are required when decoding.
void to_json(nlohmann::json& j, const CandidateFilter& filter);
void from_json(const nlohmann::json& j, CandidateFilter& filter);

enum class RankingPreference { balanced, frontmost, smallest };

inline constexpr std::array<RankingPreference, 3> allRankingPreferences{
    RankingPreference::balanced, RankingPreference::frontmost, RankingPreference::smallest};

std::string_view rawValue(RankingPreference preference);
std::string_view label(RankingPreference preference);
// Absent for any text that is not a raw value.
std::optional<RankingPreference> rankingPreferenceFromRawValue(std::string_view raw);

// Coded by raw value; decoding an unknown text throws.
void to_json(nlohmann::json& j, RankingPreference preference);
void from_json(const nlohmann::json& j, RankingPreference& preference);

// One window under the ranked point.
struct Candidate {
    WindowInfo window;
    WindowTraits traits;
    WindowCategory category = WindowCategory::regular;
    // 0 = front-most among the windows under the point.
    std::int64_t depth = 0;
    // Higher is better; serves only to choose the suggestion.
    double score = 0;
    // Explanations of the score, in the order they arose.
    std::vector<std::string> reasons;
    // Size of its identical-bounds group under the point; 1 when alone.
    std::int64_t duplicateCount = 1;
    bool hiddenByFilter = false;

    // Memberwise; reasons compare as texts (canonical equivalence).
    bool operator==(const Candidate& other) const;
};

struct CandidateResult {
    // Every window under the point, front to back, hidden ones included.
    std::vector<Candidate> candidates;
    // Absent when no candidate is visible.
    std::optional<std::int64_t> suggestedIndex;
    Point point;

    std::vector<Candidate> visible() const;
    std::int64_t hiddenCount() const;
    std::optional<Candidate> suggested() const;

    bool operator==(const CandidateResult&) const = default;
};

namespace CandidateRanker {

// Lists the windows whose bounds contain `point` front to back, scores and
// classifies each, marks the ones the filter hides and suggests the visible
// one with the best score (the front-most on ties). A pid missing from
// `owners` counts as neither system nor background.
CandidateResult rank(const std::vector<WindowInfo>& windows, Point point,
                     const std::vector<DisplayInfo>& displays,
                     const std::unordered_map<std::int32_t, OwnerTraits>& owners, CandidateFilter filter,
                     RankingPreference preference,
                     const PlatformWording& wording = PlatformWording::linuxDesktop());

// The score of one window and the reasons behind it.
std::pair<double, std::vector<std::string>>
score(const WindowInfo& window, WindowTraits traits, std::int64_t depth,
      const std::vector<DisplayInfo>& displays, RankingPreference preference,
      const PlatformWording& wording = PlatformWording::linuxDesktop());

} // namespace CandidateRanker

} // namespace paneprobe

template <> struct std::hash<paneprobe::Candidate> {
    std::size_t operator()(const paneprobe::Candidate& candidate) const noexcept;
};
