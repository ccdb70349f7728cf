/*
 * Builds one row of the results list for a ranked window candidate, and keeps the row's texts in
 * static helpers that the constructor and the accessible name both use. The constructor puts an
 * icon beside a vertical stack of three parts: a title row, a geometry line and a badge row. These
 * are filled from title(), geometryText() and badges(). spokenText() joins the same pieces, so a
 * screen reader says what the row shows, and helpText() supplies the tooltip.
 */
#include "app/inspection/CandidateRow.h"

#include "app/inspection/InspectionInfoView.h"
#include "app/ui/AppIcon.h"
#include "app/ui/Badge.h"
#include "app/ui/Brand.h"
#include "app/ui/ElidedLabel.h"
#include "app/ui/QtText.h"
#include "app/ui/ScreenReader.h"
#include "app/ui/Symbols.h"
#include "app/ui/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace paneprobe {
namespace {

// Secondary and accent take their colours from the palette, so they follow the theme; orange and
// purple are fixed colours.
QColor tintColor(CandidateRow::BadgeSpec::Tint tint, const QPalette& palette) {
    using Tint = CandidateRow::BadgeSpec::Tint;
    switch (tint) {
    case Tint::secondary:
        return TextStyles::secondary(palette);
    case Tint::accent:
        return Brand::accent(palette);
    case Tint::orange:
        return Brand::highlight(HighlightColor::orange);
    case Tint::purple:
        return QColor(175, 82, 222);
    }
    // Reached only for a value outside the enum's cases, which falls back to the secondary text
    // colour.
    return TextStyles::secondary(palette);
}

} // namespace

CandidateRow::CandidateRow(Candidate candidate, bool suggested, QWidget* parent)
    : QWidget(parent), candidate_(std::move(candidate)), suggested_(suggested) {
    // One element for assistive technologies: the name below says it all.
    ScreenReader::combineChildren(this);
    // The tooltip is the ranking's reasons, one per line, passed through shownText with
    // kToolTipLines.
    setToolTip(shownText(helpText(candidate_), kToolTipLines));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(10);

    auto* icon = new QLabel(this);
    icon->setFixedSize(28, 28);
    icon->setScaledContents(true);
    // The icon is looked up by the owner's process id. The pixmap is requested at the widget's
    // device pixel ratio, so it stays sharp on scaled displays while the label fits it into 28 ×
    // 28.
    icon->setPixmap(
        appIcon(candidate_.window.ownerPID, std::nullopt).pixmap(QSize(28, 28), devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* stack = new QVBoxLayout();
    stack->setSpacing(3);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(6);
    // Cut at the width the row leaves it.
    auto* name = new ElidedLabel(title(candidate_), Qt::ElideRight, this);
    name->setObjectName(QStringLiteral("title"));
    QFont font = TextStyles::font(TextStyle::body);
    font.setWeight(QFont::Medium);
    name->setFont(font);
    titleRow->addWidget(name);
    if (suggested_) {
        auto* badge = new Badge(QStringLiteral("Suggested"), QStringLiteral("star.fill"),
                                Brand::accent(palette()), this);
        badge->setObjectName(QStringLiteral("suggested"));
        titleRow->addWidget(badge);
    }
    // The stretch keeps the title and the Suggested badge together at the left instead of
    // spreading them across the row.
    titleRow->addStretch(1);
    stack->addLayout(titleRow);

    // The row takes the width the list gives it: the geometry line is cut
    // like the title, and badges that do not fit are cut off at the edge.
    auto* geometry = new ElidedLabel(geometryText(candidate_), Qt::ElideRight, this);
    geometry->setObjectName(QStringLiteral("geometry"));
    TextStyles::apply(geometry, TextStyles::monospaced(TextStyle::caption), TextStyles::secondary(palette()));
    stack->addWidget(geometry);

    auto* badgeBox = new QWidget(this);
    // The Ignored horizontal policy lets the box be narrower than its badges, so the list's width
    // decides and badges past the edge are clipped instead of widening the row.
    badgeBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* badgeRow = new QHBoxLayout(badgeBox);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->setSpacing(4);
    for (const BadgeSpec& spec : badges(candidate_))
        badgeRow->addWidget(new Badge(spec.text, spec.symbol, tintColor(spec.tint, palette()), badgeBox));
    badgeRow->addStretch(1);
    stack->addWidget(badgeBox);
    // Stretch factor 1 gives the text stack all the width left over after the icon.
    row->addLayout(stack, 1);

    setAccessibleName(spokenText(candidate_, suggested_));
}

// Joins the parts with commas in the order the row shows them, for example "Editor, Suggested,
// Window 42 · 800 × 600 at 10, 20" followed by the badge texts.
QString CandidateRow::spokenText(const Candidate& candidate, bool suggested) {
    QStringList spoken{title(candidate)};
    if (suggested)
        spoken << QStringLiteral("Suggested");
    spoken << geometryText(candidate);
    for (const BadgeSpec& spec : badges(candidate))
        spoken << spec.text;
    return spoken.join(QStringLiteral(", "));
}

QString CandidateRow::title(const Candidate& candidate) {
    const auto& name = candidate.window.ownerName;
    // A window with no owner name falls back to its process id text.
    return name ? qtText(*name) : qtText(candidate.window.pidText());
}

QString CandidateRow::geometryText(const Candidate& candidate) {
    const Rect& bounds = candidate.window.bounds;
    // Coordinates are truncated toward zero, not rounded: a minX of 10.9 shows as 10, and -3.7
    // shows as -3.
    return QStringLiteral("Window %1 · %2 at %3, %4")
        .arg(QString::number(candidate.window.id), qtText(bounds.sizeText()),
             QString::number(static_cast<long long>(std::trunc(bounds.minX()))),
             QString::number(static_cast<long long>(std::trunc(bounds.minY()))));
}

std::vector<CandidateRow::BadgeSpec> CandidateRow::badges(const Candidate& candidate) {
    using Tint = BadgeSpec::Tint;
    std::vector<BadgeSpec> list;
    // The category badge is always first, so the list is never empty.
    list.push_back({QString::fromUtf8(label(candidate.category).data()),
                    QString::fromUtf8(categorySymbol(candidate.category).data()), Tint::secondary});
    // A count of 1 means no twin, so this badge appears only from two identical windows on, for
    // example "×3 identical".
    if (candidate.duplicateCount >= 2)
        list.push_back(
            {QStringLiteral("×%1 identical").arg(candidate.duplicateCount), std::nullopt, Tint::orange});
    // The two transparency badges exclude each other, and a fully transparent window gets only
    // "Transparent".
    if (candidate.traits.contains(WindowTraits::transparent))
        list.push_back({QStringLiteral("Transparent"), std::nullopt, Tint::purple});
    else if (candidate.traits.contains(WindowTraits::nearlyTransparent))
        list.push_back({QStringLiteral("Nearly transparent"), std::nullopt, Tint::purple});
    // System windows get no "Background app" badge even when their owner runs in the background.
    if (candidate.traits.contains(WindowTraits::backgroundOwner) &&
        !candidate.traits.contains(WindowTraits::system))
        list.push_back({QStringLiteral("Background app"), std::nullopt, Tint::secondary});
    if (candidate.hiddenByFilter)
        list.push_back({QStringLiteral("Filtered"), std::nullopt, Tint::secondary});
    return list;
}

QString CandidateRow::helpText(const Candidate& candidate) {
    QStringList reasons;
    // Each reason goes through qtShownText; a candidate with no reasons gives an empty help text.
    for (const std::string& reason : candidate.reasons)
        reasons << qtShownText(reason);
    return reasons.join(QLatin1Char('\n'));
}

} // namespace paneprobe
