/*
 * Builds the results screen shown while a candidate is picked: a top block with the window's
 * header card and any identical-bounds banners, a splitter that puts the caller's candidate pane
 * beside a titled properties list, and an action bar along the bottom. The header, properties
 * list, action bar and lifecycle object are all handed the same WindowDetailModel and AppModel.
 * Banner is a small self-painted warning row: an icon and wrapped plain text over a translucent
 * orange rounded shape.
 */
#include "app/inspection/SelectedResultView.h"

#include "app/detail/DetailActionBar.h"
#include "app/detail/DetailHeaderCard.h"
#include "app/detail/DetailLifecycle.h"
#include "app/detail/DetailPropertiesList.h"
#include "app/detail/DetailWidgets.h"
#include "app/detail/WindowDetailModel.h"
#include "app/inspection/CandidateSplit.h"
#include "app/model/AppModel.h"
#include "app/ui/Brand.h"
#include "app/ui/Symbols.h"
#include "app/ui/TextStyle.h"
#include "core/DuplicateDetector.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace paneprobe {
namespace {

// Width limits for the split: the candidate list stays between 260 and 420 with 310 as its ideal,
// and the properties side never drops below 380.
constexpr CandidateSplitWidths kWidths{
    .listMinimum = 260, .listIdeal = 310, .listMaximum = 420, .paneMinimum = 380};

QColor orange() {
    return Brand::highlight(HighlightColor::orange);
}

// Spells out group sizes two to five, so a group of 3 reads "Three windows…"; any other size, such
// as 7, falls back to digits.
QString countWord(std::size_t n) {
    static const char* const words[] = {"Two", "Three", "Four", "Five"};
    if (n >= 2 && n <= 5)
        return QString::fromUtf8(words[n - 2]);
    return QString::number(n);
}

} // namespace

// Collects the window of every ranked candidate and asks DuplicateDetector to group them; each
// group that contains windowID yields one sentence. A window in no group gets an empty list, and
// so no banners.
QStringList SelectedResultView::banners(const InspectionResult& result, std::uint32_t windowID) {
    std::vector<WindowInfo> windows;
    for (const Candidate& candidate : result.ranking.candidates)
        windows.push_back(candidate.window);
    QStringList texts;
    for (const auto& group : DuplicateDetector::duplicateGroups(windows)) {
        // Membership is decided by id alone, not by comparing the whole WindowInfo.
        const bool holdsWindow = std::any_of(group.begin(), group.end(),
                                             [windowID](const WindowInfo& w) { return w.id == windowID; });
        if (holdsWindow)
            texts << QStringLiteral("%1 windows from this application occupy identical screen coordinates.")
                         .arg(countWord(group.size()));
    }
    return texts;
}

SelectedResultView::SelectedResultView(AppModel* model, WindowDetailModel* detail,
                                       const InspectionResult& result, QWidget* candidates, QWidget* parent)
    : QWidget(parent), detail_(detail) {
    // Zero margins and spacing on the outer layout let the dividers run edge to edge; each block
    // supplies its own padding.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top = new QWidget(this);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(14, 14, 14, 14);
    topLayout->setSpacing(10);
    header_ = new DetailHeaderCard(detail, model, top);
    topLayout->addWidget(header_);
    // One Banner per sentence from banners(), for the window this detail model shows; often none.
    for (const QString& text : banners(result, detail->id()))
        topLayout->addWidget(new Banner(text, top));
    layout->addWidget(top);
    layout->addWidget(makeDivider(this));

    auto* side = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("Window properties"), side);
    title->setFont(TextStyles::font(TextStyle::headline));
    title->setContentsMargins(14, 12, 14, 4);
    sideLayout->addWidget(title);
    properties_ = new DetailPropertiesList(detail, model, side);
    // Stretch 1 gives the properties list all the side's spare height below its title.
    sideLayout->addWidget(properties_, 1);
    splitter_ = makeCandidateSplit(candidates, side, kWidths, this);
    // The splitter takes the spare height; the top block and the action bar keep their natural
    // heights.
    layout->addWidget(splitter_, 1);

    layout->addWidget(makeDivider(this));
    actionBar_ = new DetailActionBar(detail, model, this);
    layout->addWidget(padded(actionBar_, 12, this));

    // Made last, once the header, properties and action bar exist.
    lifecycle_ = new DetailLifecycle(this, detail, model);
}

Banner::Banner(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setObjectName(QStringLiteral("banner"));
    setAccessibleName(text);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(6);
    QFont font = TextStyles::font(TextStyle::callout);
    font.setWeight(QFont::Medium);
    // The icon's side equals one line of the medium callout font, so the triangle matches a single
    // text line and, with top alignment, stays beside the first line when the text wraps.
    const int size = QFontMetrics(font).height();
    auto* icon = new QLabel(this);
    icon->setPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"), size, orange(),
                                    devicePixelRatioF()));
    icon->setFixedSize(size, size);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new QLabel(text, this);
    // Plain text, so the sentence is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    TextStyles::apply(label, font, orange());
    row->addWidget(label, 1);
}

// Fills the rounded shape with orange at 12% opacity and strokes it at 35%. Insetting by half a
// pixel centres the 1-pixel border on pixel rows inside the widget, so its outer half is not cut
// off at the edges.
void Banner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    QColor fill = orange();
    fill.setAlphaF(0.12);
    painter.fillPath(shape, fill);
    QColor border = orange();
    border.setAlphaF(0.35);
    painter.setPen(QPen(border, 1));
    painter.drawPath(shape);
}

} // namespace paneprobe
