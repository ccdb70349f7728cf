/*
 * Holds the inspection panel's state in a model whose setters each emit a signal, and draws that
 * state as a fixed-width panel. content() turns the model into strings. sizeHint() and
 * paintEvent() both rebuild that content and lay it out with the same fonts and spacings, so the
 * height asked for matches the height painted. infoPanelFrame places a panel of a given size
 * beside the pointer inside a screen area.
 */
#include "app/inspection/InspectionInfoView.h"

#include "app/detail/OverlayPaint.h"
#include "app/ui/Brand.h"
#include "app/ui/QtText.h"
#include "app/ui/Symbols.h"
#include "app/ui/TextStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace paneprobe {

// Every setter emits even when the value is unchanged, so the view relays or repaints on each
// render.
void InspectionHUDModel::setCandidates(std::vector<Candidate> candidates) {
    candidates_ = std::move(candidates);
    emit candidatesChanged();
}

void InspectionHUDModel::setSelectedID(std::optional<std::uint32_t> selectedID) {
    selectedID_ = selectedID;
    emit selectedIDChanged();
}

void InspectionHUDModel::setHiddenCount(std::int64_t hiddenCount) {
    hiddenCount_ = hiddenCount;
    emit hiddenCountChanged();
}

void InspectionHUDModel::setPoint(Point point) {
    point_ = point;
    emit pointChanged();
}

namespace {

// Layout metrics shared by sizeHint and paintEvent; changing one moves both the measured height
// and the drawn positions.
constexpr double kPadding = 12;
constexpr double kSpacing = 6;
constexpr double kRowPaddingV = 3;
constexpr double kRowPaddingH = 6;
constexpr double kSymbolWidth = 16;
constexpr double kRowGap = 8;

// An owner without a name is shown by its pid text.
QString ownerLabel(const WindowInfo& window) {
    if (window.ownerName) {
        return qtShownText(*window.ownerName);
    }
    return QString::fromStdString(window.pidText());
}

// For example, 12.9 gives 12 and -3.7 gives -3; NaN and infinities print 0, which also keeps the
// cast to integer defined.
QString coordinate(double value) {
    // Truncated towards zero; "-0" reads as 0.
    const double truncated = std::trunc(value);
    return QString::number(static_cast<long long>(std::isfinite(truncated) ? truncated : 0));
}

// Built afresh for each measure and each paint; titleSelected is the callout font at demi-bold
// weight.
struct Fonts {
    QFont count = TextStyles::font(TextStyle::headline);
    QFont coordinates = InspectionInfoView::coordinatesFont();
    QFont title = TextStyles::font(TextStyle::callout);
    QFont titleSelected = [] {
        QFont font = TextStyles::font(TextStyle::callout);
        font.setWeight(QFont::DemiBold);
        return font;
    }();
    QFont subtitle = TextStyles::font(TextStyle::caption);
    QFont note = TextStyles::font(TextStyle::caption);
    QFont hint = TextStyles::font(TextStyle::caption2);
};

// Rounded up to whole points so sums of line heights match between sizing and painting.
double lineHeight(const QFont& font) {
    return std::ceil(QFontMetricsF(font).height());
}

// Vertical padding around the taller of the symbol slot and the two text lines with their 1-point
// gap; e.g. with 15- and 13-point lines: 3 + max(16, 29) + 3 = 35.
double rowHeight(const Fonts& fonts) {
    return kRowPaddingV +
           std::max(kSymbolWidth, lineHeight(fonts.titleSelected) + 1 + lineHeight(fonts.subtitle)) +
           kRowPaddingV;
}

} // namespace

QFont InspectionInfoView::coordinatesFont() {
    return TextStyles::monospaced(TextStyle::caption);
}

InspectionInfoView::InspectionInfoView(InspectionHUDModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
    // The view receives no mouse events, so clicks go to what lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Candidate and hidden-count changes alter the number of lines, so they update the geometry
    // before repainting; selection and point changes only repaint.
    const auto changed = [this] {
        updateGeometry();
        update();
    };
    connect(model, &InspectionHUDModel::candidatesChanged, this, changed);
    connect(model, &InspectionHUDModel::selectedIDChanged, this, qOverload<>(&QWidget::update));
    connect(model, &InspectionHUDModel::hiddenCountChanged, this, changed);
    connect(model, &InspectionHUDModel::pointChanged, this, qOverload<>(&QWidget::update));
}

InspectionInfoView::Content InspectionInfoView::content(const InspectionHUDModel& model) {
    Content content;
    const auto& candidates = model.candidates();
    const std::size_t n = candidates.size();
    // For example, 3 candidates read "3 windows under the pointer".
    content.count = n == 0   ? QStringLiteral("No windows here")
                    : n == 1 ? QStringLiteral("1 window under the pointer")
                             : QStringLiteral("%1 windows under the pointer").arg(n);
    content.coordinates = coordinate(model.point().x) + QStringLiteral(", ") + coordinate(model.point().y);
    // Only the first maxRows candidates get rows, in the model's order.
    for (std::size_t i = 0; i < std::min(n, maxRows); ++i) {
        const Candidate& candidate = candidates[i];
        Row row;
        row.windowID = candidate.window.id;
        row.symbol = QString::fromUtf8(categorySymbol(candidate.category));
        row.title = ownerLabel(candidate.window);
        row.subtitle = QString::fromStdString(candidate.window.bounds.sizeText()) + QStringLiteral(" · ") +
                       QString::fromUtf8(label(candidate.category));
        // A duplicateCount of 0 or 1 adds nothing; 3 adds " · ×3 identical".
        if (candidate.duplicateCount >= 2) {
            row.subtitle += QStringLiteral(" · ×%1 identical").arg(candidate.duplicateCount);
        }
        // An empty selectedID matches no row.
        row.selected = model.selectedID() == candidate.window.id;
        content.rows.push_back(row);
    }
    // For example, 9 candidates give 6 rows and "+ 3 more".
    if (n > maxRows) {
        content.more = QStringLiteral("+ %1 more").arg(n - maxRows);
    }
    // Zero or a negative count adds no line.
    if (model.hiddenCount() >= 1) {
        content.hidden = QStringLiteral("%1 hidden by filters (shown in results)").arg(model.hiddenCount());
    }
    content.hint = QStringLiteral("Click or ↩ to inspect · ↑↓ or scroll to choose · Esc to cancel");
    return content;
}

QSize InspectionInfoView::sizeHint() const {
    // Once the model is destroyed the QPointer reads null, and the view asks for its width and no
    // height.
    if (!model_) {
        return QSize(width, 0);
    }
    const Content content = InspectionInfoView::content(*model_);
    const Fonts fonts;
    // Sums the same pieces paintEvent steps through, top to bottom: header, each row with its
    // spacing, the optional notes, then spacing, the 1-point divider, spacing, the hint and the
    // bottom padding.
    double height = kPadding + std::max(lineHeight(fonts.count), lineHeight(fonts.coordinates));
    height += static_cast<double>(content.rows.size()) * (kSpacing + rowHeight(fonts));
    if (content.more) {
        height += kSpacing + lineHeight(fonts.note);
    }
    if (content.hidden) {
        height += kSpacing + lineHeight(fonts.note);
    }
    height += kSpacing + 1 + kSpacing + lineHeight(fonts.hint) + kPadding;
    return QSize(width, static_cast<int>(std::ceil(height)));
}

void InspectionInfoView::paintEvent(QPaintEvent*) {
    if (!model_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool translucent = window()->testAttribute(Qt::WA_TranslucentBackground);
    // The background receives 0.94 rather than 1.0 when the hosting window has a translucent
    // background.
    OverlayPaint::panelBackground(painter, QRectF(rect()), 12, translucent ? 0.94 : 1.0, 0.6);

    const Content content = InspectionInfoView::content(*model_);
    const Fonts fonts;
    const double inner = width - 2 * kPadding;
    double y = kPadding;
    // Every text in the panel is elided to its box width and drawn on one line, vertically
    // centred.
    const auto text = [&](const QFont& font, const QColor& color, const QRectF& box, const QString& value,
                          Qt::Alignment alignment = Qt::AlignLeft) {
        painter.setFont(font);
        painter.setPen(color);
        const QString elided = QFontMetricsF(font).elidedText(value, Qt::ElideRight, box.width());
        painter.drawText(box, static_cast<int>(alignment | Qt::AlignVCenter) | Qt::TextSingleLine, elided);
    };

    // Header: the count, then the point at the trailing edge.
    const double headerHeight = std::max(lineHeight(fonts.count), lineHeight(fonts.coordinates));
    // The count's box stops 8 points short of the coordinates' measured width, so a long count
    // elides before it reaches them. The coordinates are drawn right-aligned across the whole
    // inner width.
    const double coordinatesWidth = QFontMetricsF(fonts.coordinates).horizontalAdvance(content.coordinates);
    text(fonts.count, Qt::white, QRectF(kPadding, y, inner - coordinatesWidth - 8, headerHeight),
         content.count);
    text(fonts.coordinates, OverlayPaint::white(0.6), QRectF(kPadding, y, inner, headerHeight),
         content.coordinates, Qt::AlignRight);
    y += headerHeight;

    const double rowH = rowHeight(fonts);
    for (const Row& row : content.rows) {
        y += kSpacing;
        const QRectF box(kPadding, y, inner, rowH);
        if (row.selected) {
            QPainterPath background;
            background.addRoundedRect(box, 6, 6);
            painter.fillPath(background, OverlayPaint::withAlpha(Brand::violet(), 0.35));
        }
        const double x = box.left() + kRowPaddingH;
        const QColor symbolColor = row.selected ? Brand::violetHi() : OverlayPaint::white(0.7);
        const QPixmap symbol = Symbols::pixmap(row.symbol, 14, symbolColor, devicePixelRatioF());
        // The 14-point symbol is centred on the row (7 is half its size) and sits 1 point into its
        // 16-point slot.
        painter.drawPixmap(QPointF(x + 1, box.center().y() - 7), symbol);
        const double textX = x + kSymbolWidth + kRowGap;
        const double textWidth = box.right() - kRowPaddingH - textX;
        const double titleHeight = lineHeight(fonts.titleSelected);
        const double subtitleHeight = lineHeight(fonts.subtitle);
        // Centres the title–subtitle pair with its 1-point gap inside the row. The demi-bold
        // height is used for every title, so rows keep their layout when the selection moves.
        const double top = box.center().y() - (titleHeight + 1 + subtitleHeight) / 2;
        text(row.selected ? fonts.titleSelected : fonts.title, Qt::white,
             QRectF(textX, top, textWidth, titleHeight), row.title);
        text(fonts.subtitle, OverlayPaint::white(0.65),
             QRectF(textX, top + titleHeight + 1, textWidth, subtitleHeight), row.subtitle);
        y += rowH;
    }
    // The "more" note is drawn before the "hidden" note.
    for (const auto& note : {content.more, content.hidden}) {
        if (note) {
            y += kSpacing;
            text(fonts.note, OverlayPaint::white(0.7), QRectF(kPadding, y, inner, lineHeight(fonts.note)),
                 *note);
            y += lineHeight(fonts.note);
        }
    }
    y += kSpacing;
    painter.fillRect(QRectF(kPadding, y, inner, 1), OverlayPaint::white(0.2));
    y += 1 + kSpacing;
    text(fonts.hint, OverlayPaint::white(0.7), QRectF(kPadding, y, inner, lineHeight(fonts.hint)),
         content.hint);
}

QRect infoPanelFrame(const QPoint& mouse, const QSize& size, const QRect& area) {
    const int w = size.width();
    const int h = size.height();
    const int maxX = area.x() + area.width();
    const int maxY = area.y() + area.height();
    int x = mouse.x() + 22;
    // For example, a pointer at x 1800 in an area ending at 1920 with a 330-wide panel: 1800 + 22
    // + 330 > 1920, so x becomes 1800 − 22 − 330 = 1448.
    if (mouse.x() + 22 + w > maxX) {
        x = mouse.x() - 22 - w;
    }
    int y = mouse.y() + 22;
    if (y + h > maxY) {
        y = mouse.y() - 22 - h;
    }
    x = std::max(x, area.x() + 4);
    x = std::min(x, maxX - w - 4);
    y = std::min(y, maxY - h - 4);
    y = std::max(y, area.y() + 4);
    return QRect(x, y, w, h);
}

} // namespace paneprobe
