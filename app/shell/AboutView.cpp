/*
 * Builds the About page as a scroll area holding one vertical column: icon, name, tagline,
 * selectable version, summary, product links, a divider, other apps, a note, the maker block and a
 * closing line. Link buttons and the maker block open their URLs through Links::open when clicked.
 * The version line is read from the main bundle's Info values by versionText. The horizontal
 * scroll bar is always off, and minimumSizeHint keeps the view at least as wide as its content, so
 * rows are never cut at the sides.
 */
#include "app/shell/AboutView.h"

#include "app/ui/Brand.h"

#include "app/services/DetailBuilder.h"
#include "app/shell/Links.h"
#include "app/shell/ProgramIcon.h"
#include "app/shell/RootView.h"
#include "app/ui/AppIcon.h"
#include "app/ui/KelpforgeWordmark.h"
#include "app/ui/QtText.h"
#include "app/ui/TextLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace paneprobe {

namespace {

// Side of the program icon in logical pixels; the pixmap is requested at the device pixel ratio,
// so it stays sharp on high-density screens.
constexpr int iconSize = 112;

// A link: its title in the link colour, opened in the user's browser.
QPushButton* linkButton(const QString& title, const QUrl& url, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(url.toString());
    // A flat button draws its title in ButtonText, so giving that role the palette's Link colour
    // makes it read as a link.
    QPalette link = button->palette();
    link.setColor(QPalette::ButtonText, link.color(QPalette::Link));
    button->setPalette(link);
    // The lambda holds its own copy of the URL, so it stays valid after the caller's list is gone.
    QObject::connect(button, &QPushButton::clicked, button, [url] { Links::open(url); });
    return button;
}

QWidget* linkRow(const std::vector<std::pair<QString, QUrl>>& links, int spacing, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    // Zero margins keep the row exactly as wide as its buttons plus spacing, which the caller then
    // centres.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (const auto& [title, url] : links)
        layout->addWidget(linkButton(title, url, row));
    return row;
}

TextLabel* centredText(const QString& text, TextStyle style, TextTone tone, QWidget* parent) {
    auto* label = new TextLabel(text, style, tone, parent);
    label->setAlignment(Qt::AlignHCenter);
    // Word wrap lets a long line break inside the full column width instead of widening the view.
    label->setWordWrap(true);
    return label;
}

// The maker's wordmark, tagline and self-description; a click opens the
// maker's web site.
class MakerLink : public QAbstractButton {
  public:
    // Made a button so the whole block behaves as one control, with a pointing cursor, a tooltip
    // showing the site's host and an accessible name.
    explicit MakerLink(QWidget* parent) : QAbstractButton(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto* wordmark = new KelpforgeWordmark(24, this);
        auto* tagline = new TextLabel(BrandFooter::tagline, TextStyle::callout, TextTone::primary, this);
        tagline->setFont(TextStyles::font(TextStyle::callout, QFont::DemiBold));
        auto* description =
            new TextLabel(AboutView::makerDescription, TextStyle::caption, TextTone::secondary, this);
        for (QWidget* child : {static_cast<QWidget*>(wordmark), static_cast<QWidget*>(tagline),
                               static_cast<QWidget*>(description)}) {
            // The whole block takes the click.
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
            layout->addWidget(child, 0, Qt::AlignHCenter);
        }
        setCursor(Qt::PointingHandCursor);
        setToolTip(Links::kelpforge().host());
        setAccessibleName(QStringLiteral("Kelpforge"));
        connect(this, &QAbstractButton::clicked, this, [] { Links::open(Links::kelpforge()); });
    }

  protected:
    // QAbstractButton declares paintEvent pure virtual, so it must be overridden; leaving it empty
    // draws no button frame, and only the child widgets paint.
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

const QString AboutView::tagline = Brand::productTagline();
const QString AboutView::summary = QStringLiteral(
    "Paneprobe names the window under any point of your screen and the application and process that own it.");
const QString AboutView::otherAppsHeading = QStringLiteral("More apps from Kelpforge");
const QString AboutView::makerDescription =
    QStringLiteral("An independent studio making small desktop tools.");
const QString AboutView::closingLine = QStringLiteral("Paneprobe is made and looked after by Kelpforge.");

AboutView::AboutView(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // A resizable widget follows the viewport's width, so wrapped texts re-wrap as the view is
    // resized.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    // Rows of a fixed width are centred; wrapped texts take the full width
    // and centre their lines.
    auto add = [layout](QWidget* row) { layout->addWidget(row, 0, Qt::AlignHCenter); };
    auto addText = [layout, content](const QString& text, TextStyle style, TextTone tone) {
        layout->addWidget(centredText(text, style, tone, content));
    };

    auto* icon = new QLabel(content);
    icon->setPixmap(ProgramIcon::icon().pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
    // The fixed size together with scaled contents keeps the icon at iconSize logical pixels,
    // whatever pixel size the pixmap has.
    icon->setFixedSize(iconSize, iconSize);
    icon->setScaledContents(true);
    add(icon);
    auto* name =
        new TextLabel(QStringLiteral("Paneprobe"), TextStyle::largeTitle, TextTone::primary, content);
    name->setFont(TextStyles::font(TextStyle::largeTitle, QFont::DemiBold));
    add(name);
    addText(tagline, TextStyle::title3, TextTone::secondary);
    version_ = new TextLabel(versionText(DetailBuilder::mainBundleInfo()), TextStyle::callout,
                             TextTone::secondary, content);
    // Selectable, so the version can be copied.
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    add(version_);
    addText(summary, TextStyle::callout, TextTone::primary);

    QWidget* links = linkRow({{QStringLiteral("Website"), Links::product()},
                              {QStringLiteral("Release Notes"), Links::releaseNotes()},
                              {QStringLiteral("Privacy Policy"), Links::privacy()},
                              {QStringLiteral("Check for Updates\u2026"), Links::updates()}},
                             16, content);
    add(links);

    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    // The view is never narrower than its rows, which are wider than this.
    divider->setFixedWidth(360);
    add(divider);

    add(new TextLabel(otherAppsHeading, TextStyle::headline, TextTone::primary, content));
    std::vector<std::pair<QString, QUrl>> others;
    for (const Links::Product& product : {Links::tidemark(), Links::shoalcount(), Links::driftlog()})
        others.emplace_back(product.name, product.url);
    // The list of all apps goes after the named products.
    others.emplace_back(QStringLiteral("All Apps"), Links::apps());
    add(linkRow(others, 20, content));

    addText(QStringLiteral("Free. No account, no tracking, no network connections."), TextStyle::caption,
            TextTone::secondary);
    add(new MakerLink(content));
    addText(closingLine, TextStyle::caption2, TextTone::tertiary);
    layout->addStretch(1);

    setWidget(content);
    // With auto-fill off on both the viewport and the content, the window's own background shows
    // through.
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
}

// For example, values with CFBundleShortVersionString "2.1" and no CFBundleVersion give "Version
// 2.1 (–)".
QString AboutView::versionText(const Dictionary& info) {
    auto text = [&info](std::string_view key) {
        const Value* value = paneprobe::find(info, key);
        // The key must be present and hold text; a missing key or a value of another kind shows an
        // en dash.
        return value && value->text() ? qtText(*value->text()) : QStringLiteral("\u2013");
    };
    return QStringLiteral("Version ") + text("CFBundleShortVersionString") + QStringLiteral(" (") +
           text("CFBundleVersion") + QStringLiteral(")");
}

QSize AboutView::minimumSizeHint() const {
    // Narrower than the widest row would cut it: refuse to get that narrow.
    const int width =
        widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
    // The height comes from the scroll area itself, so the view can still be made short and scroll
    // vertically.
    return {width, QScrollArea::minimumSizeHint().height()};
}

} // namespace paneprobe
