/*
 * Builds the Inspect section's landing page and the painted pieces it uses. LensGlyph renders the
 * logo into an image scaled to its frame. CardButtonStyle and WideBorderedButtonStyle supply a
 * rounded path and a fill, and StyledButton uses that one path for painting, its focus ring and
 * hit testing. LandingView stacks a scrolling column (logo, tagline, the inspect card, the browse
 * button, the timed menu and notes) above a divider and a footer, and its buttons and menu items
 * call straight into the AppModel. makeContent has to run before the Return and Enter shortcuts
 * are connected, because it is what creates card_.
 */
#include "app/inspection/LandingView.h"

#include "app/services/Wording.h"

#include "app/model/AppModel.h"
#include "app/services/DetailBuilder.h"
#include "app/ui/Brand.h"
#include "app/ui/MenuItems.h"
#include "app/ui/QtText.h"
#include "app/ui/ScreenReader.h"
#include "app/ui/Symbols.h"
#include "app/ui/TextLabel.h"
#include "app/ui/TextStyle.h"
#include "core/AppSettings.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace paneprobe {

namespace {

// The colour is taken by value, so the caller's colour is left as it was and the adjusted copy is
// returned.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* item = new QLabel(text, parent);
    item->setFont(font);
    // Inside a button a label would take the button's text colour.
    item->setForegroundRole(QPalette::WindowText);
    // The colour goes into the label's own palette under WindowText, the role made the foreground
    // just above, so the parent button's palette does not decide it.
    QPalette palette = item->palette();
    palette.setColor(QPalette::WindowText, color);
    item->setPalette(palette);
    return item;
}

// A row that holds the widget in its middle, at most `maxWidth` wide.
QHBoxLayout* centred(QWidget* widget, int maxWidth) {
    // The Expanding policy lets the layout grow the widget up to maxWidth. With stretch factors 1,
    // 100 and 1, nearly all spare width goes to the widget until that cap. Past the cap, the two
    // equal side stretches share what is left, which keeps the widget centred.
    widget->setMaximumWidth(maxWidth);
    widget->setSizePolicy(QSizePolicy::Expanding, widget->sizePolicy().verticalPolicy());
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(widget, 100);
    row->addStretch(1);
    return row;
}

// The generic family plus the TypeWriter hint and fixed pitch lead font matching to a fixed-width
// face; size and weight come from the font passed in.
QFont monospaced(QFont font) {
    font.setFamilies({QStringLiteral("monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

// A symbol on a circle of translucent white: the card's leading icon.
class SymbolBadge : public QWidget {
  public:
    // Transparent for mouse events, so presses on the badge fall through to the card button under
    // it.
    explicit SymbolBadge(QWidget* parent) : QWidget(parent) {
        setFixedSize(44, 44);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Qt::white, 0.18));
        painter.drawEllipse(QRectF(rect()));
        // The symbol is as tall as one line of the medium-weight title font and is centred in the
        // 44-by-44 circle; for example, a 20-pixel symbol is drawn at (12, 12).
        const int size = QFontMetrics(TextStyles::font(TextStyle::title, QFont::Medium)).height();
        const QPixmap symbol = Symbols::pixmap(QStringLiteral("scope"), size, Qt::white, devicePixelRatioF());
        painter.drawPixmap(QPointF((width() - size) / 2.0, (height() - size) / 2.0), symbol);
    }
};

// The green dot of the footer.
class StatusDot : public QWidget {
  public:
    explicit StatusDot(QWidget* parent) : QWidget(parent) { setFixedSize(7, 7); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(52, 199, 89));
        painter.drawEllipse(QRectF(rect()));
    }
};

} // namespace

// Mouse events pass through, so the glyph never takes clicks from what lies beneath it.
LensGlyph::LensGlyph(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Decoration: nothing to announce.
    ScreenReader::hide(this);
}

// Takes the smaller of the two ratios, so the design keeps its proportions and fits both ways. For
// example, a 192-by-84 frame gives min(2, 1) = 1, and the glyph stays 96 by 84 at the top-left.
double LensGlyph::scale(const QSizeF& size) {
    return std::min(size.width() / designSize.width(), size.height() / designSize.height());
}

QImage LensGlyph::render(const QSize& size, const QColor& color, qreal devicePixelRatio) {
    // The image is allocated in device pixels, and setting the ratio lets the painter work in
    // logical units. For example, 96 by 84 at ratio 2 gives a 192-by-168 pixel image.
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    const double s = scale(QSizeF(size));
    // An empty or zero-sized frame gives a scale of zero or less; the fully transparent image is
    // returned without painting.
    if (s <= 0) {
        return image;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every length below is in design units multiplied by s, so the stroke thickens with the
    // glyph: 3.5 units is 7 pixels at scale 2.
    QPen pen(color, 3.5 * s, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath window;
    // The window outline is a 74-by-58 rounded rectangle at (2, 2), and the line from (2, 16) to
    // (76, 16) marks off its title bar.
    window.addRoundedRect(QRectF(2 * s, 2 * s, 74 * s, 58 * s), 9 * s, 9 * s);
    window.moveTo(2 * s, 16 * s);
    window.lineTo(76 * s, 16 * s);
    painter.drawPath(window);

    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Three dots 4 units wide along the title bar, at x = 10, 18 and 26.
    for (const double x : {10.0, 18.0, 26.0}) {
        painter.drawEllipse(QRectF(x * s, 7 * s, 4 * s, 4 * s));
    }

    // A gap around the lens: what lies under it is erased.
    const QPointF centre(62 * s, 54 * s);
    // Clear mode makes the pixels under the 19-unit disc fully transparent, which leaves a 3-unit
    // gap around the 16-unit lens ring drawn next. Going back to SourceOver is needed, or the ring
    // and handle would erase as well.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.drawEllipse(centre, 19 * s, 19 * s);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 3.5 * s));
    painter.drawEllipse(centre, 16 * s, 16 * s);
    painter.setPen(QPen(color, 5 * s, Qt::SolidLine, Qt::RoundCap));
    // The handle starts 0.72 radii along both axes from the centre, close to where the ring's
    // 45-degree point lies (about 0.707). It runs to (92, 81), inside the 96-by-84 design box.
    painter.drawLine(centre + QPointF(0.72 * 16 * s, 0.72 * 16 * s), QPointF(92 * s, 81 * s));
    return image;
}

void LensGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The glyph is rendered again on every paint, in the palette's accent colour and at the
    // widget's current size and pixel ratio.
    painter.drawImage(QPointF(0, 0), render(size(), Brand::accent(palette()), devicePixelRatioF()));
}

// A corner radius of 14 pixels; the same path serves painting, the focus ring and hit testing.
QPainterPath CardButtonStyle::shape(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, 14, 14);
    return path;
}

void CardButtonStyle::paint(QPainter& painter, const QRectF& rect, bool pressed) {
    const QPainterPath path = shape(rect);
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, Brand::violetHi());
    gradient.setColorAt(1, Brand::violet());
    painter.fillPath(path, gradient);
    // While pressed, a 12 percent black wash darkens the gradient. Unpressed, the fill has zero
    // alpha and changes nothing.
    painter.fillPath(path, withAlpha(Qt::black, pressed ? 0.12 : 0.0));
}

QPainterPath WideBorderedButtonStyle::shape(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, 10, 10);
    return path;
}

void WideBorderedButtonStyle::paint(QPainter& painter, const QRectF& rect, bool pressed,
                                    const QPalette& palette) {
    // The fill is the text colour at 3 percent opacity, or 8 percent while pressed, so it follows
    // light and dark palettes.
    painter.fillPath(shape(rect), withAlpha(palette.color(QPalette::WindowText), pressed ? 0.08 : 0.03));
    QPainterPath border;
    // The border is inset half a pixel so the 1-pixel pen lies on whole pixels. The radius of 9.5
    // matches the 10-pixel fill after that inset.
    border.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
    painter.setPen(QPen(palette.color(QPalette::Mid), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
}

// Only the card style gets the violet drop shadow; setGraphicsEffect gives the effect to the
// button.
StyledButton::StyledButton(Style style, QWidget* parent) : QAbstractButton(parent), style_(style) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (style_ == Style::card) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(withAlpha(Brand::violet(), 0.35));
        shadow->setBlurRadius(20);
        shadow->setOffset(0, 4);
        setGraphicsEffect(shadow);
    }
}

// The label is reparented into the button and made transparent for mouse events, so presses reach
// the button and its hitButton. The layout places it inside the padding of the button's style.
void StyledButton::setLabel(QWidget* label) {
    label_ = label;
    label->setParent(this);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(style_ == Style::card ? CardButtonStyle::padding
                                                     : WideBorderedButtonStyle::padding);
    layout->addWidget(label);
}

// The label's size hint is grown by the style's padding. For example, a 200-by-40 label on the
// card style gives 232 by 68.
QSize StyledButton::sizeHint() const {
    const QMargins padding =
        style_ == Style::card ? CardButtonStyle::padding : WideBorderedButtonStyle::padding;
    const QSize content = label_ ? label_->sizeHint() : QSize();
    return content.grownBy(padding);
}

// The whole widget rectangle with the style's corner radius.
QPainterPath StyledButton::shape() const {
    return style_ == Style::card ? CardButtonStyle::shape(QRectF(rect()))
                                 : WideBorderedButtonStyle::shape(QRectF(rect()));
}

void StyledButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (style_ == Style::card) {
        CardButtonStyle::paint(painter, QRectF(rect()), isDown());
    } else {
        WideBorderedButtonStyle::paint(painter, QRectF(rect()), isDown(), palette());
    }
    // The focus ring follows the same rounded path, 2 pixels wide in the palette's Highlight
    // colour.
    if (hasFocus()) {
        QPen focus(palette().color(QPalette::Highlight), 2);
        painter.setPen(focus);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape());
    }
}

// Presses on the corners outside the rounded path do not count as presses of the button.
bool StyledButton::hitButton(const QPoint& position) const {
    return shape().contains(QPointF(position));
}

// makeContent runs first because it creates card_, which the shortcuts below connect to.
LandingView::LandingView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // A resizable content widget follows the viewport's width. With no horizontal scroll bar, long
    // text wraps instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(makeContent());

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll, 1);
    layout->addWidget(divider);
    layout->addWidget(makeFooter());

    // The card is the default action: Return and Enter press it.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        // A window context makes Return and Enter work anywhere in the top-level window, not only
        // when this view has focus.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, card_, &QAbstractButton::click);
    }
}

QWidget* LandingView::makeContent() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 0, 32, 0);
    column->setSpacing(22);
    // The expanding spacers at the top and bottom, at least 28 and 20 pixels, centre the column
    // vertically when there is room to spare.
    column->addSpacerItem(new QSpacerItem(0, 28, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* glyph = new LensGlyph(content);
    // Fixed at the design size, so the glyph is drawn at scale 1.
    glyph->setFixedSize(LensGlyph::designSize);
    column->addWidget(glyph, 0, Qt::AlignHCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(8);
    // The product's tagline, as the About page shows it.
    auto* title = new TextLabel(Brand::productTagline(), TextStyle::largeTitle, TextTone::primary, content);
    title->setFont(TextStyles::font(TextStyle::largeTitle, QFont::DemiBold));
    auto* subtitle =
        new TextLabel(QStringLiteral("Identify any window and discover which application owns it."),
                      TextStyle::title3, TextTone::secondary, content);
    for (QLabel* text : {static_cast<QLabel*>(title), static_cast<QLabel*>(subtitle)}) {
        text->setAlignment(Qt::AlignHCenter);
        text->setWordWrap(true);
        titles->addWidget(text);
    }
    column->addLayout(titles);

    auto* actions = new QWidget(content);
    auto* stack = new QVBoxLayout(actions);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    card_ = new StyledButton(StyledButton::Style::card, actions);
    card_->setToolTip(
        Wording::text(Wording::table().inspectHelp, {Wording::keyText(Wording::inspectShortcut())}));
    card_->setAccessibleName(QStringLiteral("Inspect a Window"));
    // Built without a parent; setLabel reparents it into the card.
    auto* cardLabel = new QWidget;
    auto* cardRow = new QHBoxLayout(cardLabel);
    cardRow->setContentsMargins(0, 0, 0, 0);
    cardRow->setSpacing(14);
    cardRow->addWidget(new SymbolBadge(cardLabel));
    auto* cardTexts = new QVBoxLayout;
    cardTexts->setSpacing(2);
    cardTexts->addWidget(label(QStringLiteral("Inspect a Window"),
                               TextStyles::font(TextStyle::title3, QFont::DemiBold), Qt::white, cardLabel));
    cardTexts->addWidget(label(QStringLiteral("Point at a window to identify its owner"),
                               TextStyles::font(TextStyle::callout), withAlpha(Qt::white, 0.85), cardLabel));
    cardRow->addLayout(cardTexts);
    // The expanding spacer pushes the shortcut text to the card's right edge.
    cardRow->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    cardRow->addWidget(label(Wording::keyText(Wording::inspectShortcut()),
                             monospaced(TextStyles::font(TextStyle::callout)), withAlpha(Qt::white, 0.7),
                             cardLabel));
    card_->setLabel(cardLabel);
    connect(card_, &QAbstractButton::clicked, this,
            [this] { model_.startInspection(InspectionMode::interactive); });
    stack->addWidget(card_);

    browse_ = new StyledButton(StyledButton::Style::wideBordered, actions);
    browse_->setToolTip(
        QStringLiteral("List every window of every application, including hidden and off-screen ones."));
    browse_->setAccessibleName(QStringLiteral("Browse All Windows"));
    auto* browseLabel = new QWidget;
    auto* browseRow = new QHBoxLayout(browseLabel);
    browseRow->setContentsMargins(0, 0, 0, 0);
    browseRow->setSpacing(6);
    const QFont browseFont = TextStyles::font(TextStyle::body, QFont::Medium);
    auto* browseSymbol = new QLabel(browseLabel);
    const int symbolSize = QFontMetrics(browseFont).height();
    // The symbol is drawn once, in the text colour this view's palette has at construction and at
    // the body font's line height.
    browseSymbol->setPixmap(Symbols::pixmap(QStringLiteral("macwindow.on.rectangle"), symbolSize,
                                            palette().color(QPalette::WindowText), devicePixelRatioF()));
    // Equal stretches on both sides centre the symbol and its text within the button.
    browseRow->addStretch(1);
    browseRow->addWidget(browseSymbol);
    auto* browseText =
        new TextLabel(QStringLiteral("Browse All Windows"), TextStyle::body, TextTone::primary, browseLabel);
    browseText->setFont(browseFont);
    browseRow->addWidget(browseText);
    browseRow->addStretch(1);
    browse_->setLabel(browseLabel);
    connect(browse_, &QAbstractButton::clicked, this, [this] { model_.setSection(SidebarSection::windows); });
    stack->addWidget(browse_);

    timed_ = new QToolButton(actions);
    timed_->setText(QStringLiteral("Use timed inspection instead"));
    timed_->setToolTip(
        QStringLiteral("Capture the window under the pointer after 3, 5 or 10 seconds – useful for "
                       "menus and windows that disappear when you click."));
    timed_->setAutoRaise(true);
    timed_->setPopupMode(QToolButton::InstantPopup);
    timed_->setCursor(Qt::PointingHandCursor);
    // The style sheet sets the accent text colour, removes the border and hides the menu arrow: no
    // image and zero width.
    timed_->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }"
                                         "QToolButton::menu-indicator { image: none; width: 0; }")
                              .arg(Brand::accent(palette()).name()));
    auto* menu = new QMenu(timed_);
    // One menu item for each allowed delay; each lambda captures its own delay by value.
    for (const int delay : AppSettings::allowedDelays) {
        QAction* item = menu->addAction(QStringLiteral("In %1 Seconds").arg(delay));
        MenuItems::onChosen(item, this, [this, delay] { model_.startTimed(delay); });
    }
    timed_->setMenu(menu);
    stack->addWidget(timed_, 0, Qt::AlignHCenter);
    // The action stack is capped at 440 pixels wide and centred, like the notes below it.
    column->addLayout(centred(actions, 440));

    auto* privacy = new TextLabel(Wording::text(Wording::table().privacyNote), TextStyle::callout,
                                  TextTone::secondary, content);
    privacy->setAlignment(Qt::AlignHCenter);
    privacy->setWordWrap(true);
    column->addLayout(centred(privacy, 440));
    // Under Wayland, programs that are no X clients have no windows to find.
    const std::optional<std::string>& sessionNote = Wording::table().sessionNote;
    // The note appears only when the wording table has one and the session is Wayland; otherwise
    // sessionNote_ stays null.
    if (sessionNote && waylandSession()) {
        sessionNote_ =
            new TextLabel(Wording::text(*sessionNote), TextStyle::callout, TextTone::secondary, content);
        sessionNote_->setAlignment(Qt::AlignHCenter);
        sessionNote_->setWordWrap(true);
        column->addLayout(centred(sessionNote_, 440));
    }
    column->addSpacerItem(new QSpacerItem(0, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    return content;
}

bool LandingView::waylandSession() {
    // An unset variable reads as an empty string, which is not a Wayland session.
    return qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) ==
           0;
}

QWidget* LandingView::makeFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(18, 9, 18, 9);
    row->setSpacing(6);
    row->addWidget(new StatusDot(footer), 0, Qt::AlignVCenter);
    auto* local =
        new TextLabel(QStringLiteral("Local diagnostics"), TextStyle::caption, TextTone::secondary, footer);
    local->setToolTip(Wording::text(Wording::table().localDiagnosticsHelp));
    row->addWidget(local);
    row->addStretch(1);
    // The version text is read from the main bundle's info once, when the footer is built.
    version_ = new TextLabel(versionText(DetailBuilder::mainBundleInfo()), TextStyle::caption,
                             TextTone::secondary, footer);
    row->addWidget(version_);
    return footer;
}

// version_ is created in makeFooter, which the constructor always calls.
QString LandingView::footerVersion() const {
    return version_->text();
}

QString LandingView::versionText(const Dictionary& info) {
    // Falls back to "1.0" when the key is missing or its value has no text. For example, a value
    // of "2.3" gives "Paneprobe 2.3".
    const Value* version = paneprobe::find(info, "CFBundleShortVersionString");
    return QStringLiteral("Paneprobe ") +
           (version && version->text() ? QString::fromStdString(*version->text()) : QStringLiteral("1.0"));
}

} // namespace paneprobe
