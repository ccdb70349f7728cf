/*
 * Turns what is known about one window into short Insight records for the user, and converts
 * Insight kinds to and from their raw names for JSON. InsightEngine::insights classifies the
 * window once through WindowClassifier::traits. It then runs its checks in the order of
 * Insight::Kind, and each check appends at most one insight, so the result follows kind order and
 * no kind appears twice. Equality and std::hash compare the two texts through textEqual and
 * textHash, so equal insights hash alike.
 */
#include "core/Insight.h"

#include "core/DuplicateDetector.h"
#include "core/EnumTable.h"
#include "core/FixedPoint.h"
#include "core/Rect.h"
#include "core/TextCompare.h"

#include <functional>
#include <nlohmann/json.hpp>

namespace paneprobe {

namespace {

Insight make(Insight::Kind kind, std::string message, std::string symbol) {
    return Insight{kind, std::move(message), std::move(symbol)};
}

// The window's twin group among the windows of its own process.
std::optional<std::vector<WindowInfo>> twins(const InsightContext& context) {
    // Only windows of the same process are candidates, so two applications' windows with identical
    // bounds never count as twins here.
    std::vector<WindowInfo> same;
    for (const WindowInfo& w : context.allWindows) {
        if (w.ownerPID == context.window.ownerPID) {
            same.push_back(w);
        }
    }
    // The window is matched by id, so it must itself be in allWindows. If it is not there, or it
    // belongs to no group, the result is absent. The group returned includes the window itself.
    for (auto& group : DuplicateDetector::duplicateGroups(same)) {
        for (const WindowInfo& member : group) {
            if (member.id == context.window.id) {
                return std::move(group);
            }
        }
    }
    return std::nullopt;
}

} // namespace

namespace {

struct KindName {
    Insight::Kind value;
    std::string_view raw;
};

// Each kind's raw name is its case name. rowOf and valueOfRaw search this table in both
// directions, so a new kind needs a row here and a larger array size.
constexpr std::array<KindName, 10> kindNames{{
    {Insight::Kind::identicalBounds, "identicalBounds"},
    {Insight::Kind::overlapAtPoint, "overlapAtPoint"},
    {Insight::Kind::noTitle, "noTitle"},
    {Insight::Kind::small, "small"},
    {Insight::Kind::coversDisplay, "coversDisplay"},
    {Insight::Kind::beyondDisplays, "beyondDisplays"},
    {Insight::Kind::transparent, "transparent"},
    {Insight::Kind::backgroundOwner, "backgroundOwner"},
    {Insight::Kind::unusualLevel, "unusualLevel"},
    {Insight::Kind::offScreen, "offScreen"},
}};

} // namespace

std::string_view rawValue(Insight::Kind kind) {
    return rowOf(kindNames, kind).raw;
}

std::optional<Insight::Kind> insightKindFromRawValue(std::string_view raw) {
    return valueOfRaw(kindNames, raw);
}

std::string_view Insight::id() const {
    return rawValue(kind);
}

bool Insight::operator==(const Insight& other) const {
    return kind == other.kind && textEqual(message, other.message) && textEqual(symbol, other.symbol);
}

void to_json(nlohmann::json& j, Insight::Kind kind) {
    j = std::string(rawValue(kind));
}

void from_json(const nlohmann::json& j, Insight::Kind& kind) {
    // If the JSON value is not a string, get_ref throws a type_error before any name is looked up.
    auto parsed = insightKindFromRawValue(j.get_ref<const std::string&>());
    if (!parsed) {
        throw nlohmann::json::other_error::create(501, "unknown insight kind", &j);
    }
    kind = *parsed;
}

void to_json(nlohmann::json& j, const Insight& insight) {
    j = nlohmann::json{{"kind", insight.kind}, {"message", insight.message}, {"symbol", insight.symbol}};
}

void from_json(const nlohmann::json& j, Insight& insight) {
    // at throws when a key is missing. The fields are set one by one, so a throw partway through
    // leaves the earlier fields already changed.
    insight.kind = j.at("kind").get<Insight::Kind>();
    insight.message = j.at("message").get<std::string>();
    insight.symbol = j.at("symbol").get<std::string>();
}

namespace InsightEngine {

std::vector<Insight> insights(const InsightContext& context, const PlatformWording& wording) {
    using K = Insight::Kind;
    const WindowInfo& window = context.window;
    // The traits are computed once and shared by the checks below. beyondDisplays comes from
    // Geometry and offScreen from the window's own flag instead.
    const WindowTraits traits = WindowClassifier::traits(window, context.owner, context.displays);
    const Rect& bounds = window.bounds;
    std::vector<Insight> out;

    if (auto group = twins(context)) {
        // A group of 2 reads "Two windows from ...", and a group of 3 reads "3 windows from ...".
        // The coordinates quoted are this window's, which its twins share.
        std::string count = group->size() == 2 ? "Two" : std::to_string(group->size());
        out.push_back(make(K::identicalBounds,
                           count + " windows from " + context.ownerName +
                               " occupy identical screen coordinates (" + bounds.originText() + ", " +
                               bounds.sizeText() + ").",
                           "square.on.square"));
    }

    // A count of 1 or less adds nothing, and so does a missing count when there was no point
    // inspection.
    if (context.windowsAtPoint && *context.windowsAtPoint > 1) {
        out.push_back(
            make(K::overlapAtPoint,
                 std::to_string(*context.windowsAtPoint) +
                     " windows overlap at the inspected point. Bounds overlap does not mean every window "
                     "is visible or receives clicks there.",
                 "square.3.layers.3d"));
    }

    // When titles are reported, the generic sentence is used. Otherwise the platform's
    // noTitleInsight replaces it.
    if (traits.contains(WindowTraits::untitled)) {
        out.push_back(
            make(K::noTitle,
                 context.titlesAvailable
                     ? "This window has no title. Many panels and helper windows are untitled on purpose."
                     : wording.noTitleInsight,
                 "textformat.alt"));
    }

    if (traits.contains(WindowTraits::small)) {
        // fill puts the size text in place of the %1 in smallInsight.
        out.push_back(make(K::small, fill(wording.smallInsight, {bounds.sizeText()}),
                           "arrow.down.right.and.arrow.up.left"));
    }

    if (traits.contains(WindowTraits::coversDisplay)) {
        out.push_back(
            make(K::coversDisplay, "This window covers an entire display.", "rectangle.inset.filled"));
    }

    if (Geometry::extendsBeyondDisplays(bounds, context.displays)) {
        out.push_back(make(K::beyondDisplays, "This window extends beyond the available display area.",
                           "arrow.up.left.and.arrow.down.right"));
    }

    // Both branches use the kind transparent, and full transparency takes precedence, so at most
    // one transparency insight is added.
    if (traits.contains(WindowTraits::transparent)) {
        out.push_back(
            make(K::transparent,
                 "This window is fully transparent (alpha 0): it may be invisible even when on screen.",
                 "circle.dotted"));
    } else if (traits.contains(WindowTraits::nearlyTransparent)) {
        out.push_back(make(K::transparent,
                           "This window is nearly transparent (alpha " + fixedPoint(window.alpha, 2) + ").",
                           "circle.dotted"));
    }

    // This applies only to on-screen windows that are not the desktop, so a background owner's
    // hidden or desktop windows add nothing here.
    if (traits.contains(WindowTraits::backgroundOwner) && window.isOnScreen &&
        !traits.contains(WindowTraits::desktop)) {
        out.push_back(make(K::backgroundOwner, wording.backgroundInsight, "eye.slash"));
    }

    if (traits.contains(WindowTraits::unusualLevel)) {
        out.push_back(make(K::unusualLevel,
                           "This window uses an unusual window layer (" + std::to_string(window.layer) + ").",
                           "square.stack.3d.up"));
    }

    // Driven only by the window's own isOnScreen flag, not by its traits.
    if (!window.isOnScreen) {
        out.push_back(make(K::offScreen, wording.offScreenInsight, "rectangle.dashed"));
    }

    return out;
}

} // namespace InsightEngine

} // namespace paneprobe

// Mixes the kind's integer value with textHash of message and symbol, the same fields that
// operator== compares.
std::size_t std::hash<paneprobe::Insight>::operator()(const paneprobe::Insight& insight) const noexcept {
    std::size_t seed = std::hash<int>{}(static_cast<int>(insight.kind));
    paneprobe::hashCombine(seed, paneprobe::textHash(insight.message));
    paneprobe::hashCombine(seed, paneprobe::textHash(insight.symbol));
    return seed;
}
