#pragma once

#include "core/CandidateRanker.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace paneprobe {

// One window under the inspected point in the results list: owner icon and
// name, the "Suggested" badge, its id, size and position, and badges for
// what sets it apart. Its tooltip lists the ranking's reasons.
class CandidateRow : public QWidget {
    Q_OBJECT

  public:
    struct BadgeSpec {
        enum class Tint { secondary, accent, orange, purple };
        QString text;
        std::optional<QString> symbol;
        Tint tint = Tint::secondary;
        bool operator==(const BadgeSpec&) const = default;
    };

    CandidateRow(Candidate candidate, bool suggested, QWidget* parent = nullptr);

    const Candidate& candidate() const { return candidate_; }
    bool suggested() const { return suggested_; }

    // The owner name, or "PID <pid>".
    static QString title(const Candidate& candidate);
    // "Window <id> · <w> × <h> at <x>, <y>".
    static QString geometryText(const Candidate& candidate);
    // The badge row, in order.
    static std::vector<BadgeSpec> badges(const Candidate& candidate);
    // What assistive technologies say for the row: the title, "Suggested",
    // the geometry line and the badges.
    static QString spokenText(const Candidate& candidate, bool suggested);
    // One reason per line.
    static QString helpText(const Candidate& candidate);

  private:
    Candidate candidate_;
    bool suggested_;
};

} // namespace paneprobe
