/*
 * Builds the parts the browser sections share: a toolbar with a Refresh action and a search field,
 * and a split with the list first. It also sizes a detail pane when one opens, retires old panes,
 * and makes an empty-state placeholder and a selection palette. A section calls makeToolbar, then
 * makeFrame with that bar and its list. Later it passes each detail pane to showPane on the
 * returned split and removes the old pane with retirePane. onNewRefreshToken filters out repeated
 * notifications, so refresh runs only when the token changes.
 */
#include "app/ui/BrowserChrome.h"

#include "app/model/AppModel.h"
#include "app/services/Wording.h"
#include "app/ui/Brand.h"
#include "app/ui/Symbols.h"
#include "app/ui/TextStyle.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace paneprobe::BrowserChrome {

Toolbar makeToolbar(const QString& searchPrompt, QWidget* parent) {
    Toolbar toolbar;
    toolbar.bar = new QToolBar(parent);
    toolbar.bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The expanding spacer is added first, which pushes the Refresh button and the search field to
    // the bar's right end.
    auto* spacer = new QWidget(toolbar.bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar.bar->addWidget(spacer);
    toolbar.refresh =
        toolbar.bar->addAction(Symbols::icon(QStringLiteral("arrow.clockwise")), QStringLiteral("Refresh"));
    toolbar.refresh->setShortcut(Wording::refreshShortcut());
    toolbar.search = new QLineEdit(toolbar.bar);
    toolbar.search->setPlaceholderText(searchPrompt);
    toolbar.search->setClearButtonEnabled(true);
    toolbar.search->setMinimumWidth(260);
    toolbar.search->setProperty(findFieldProperty, true);
    // The returned QAction stands for the embedded field in the bar, so callers can show or hide
    // the search field through it.
    toolbar.searchAction = toolbar.bar->addWidget(toolbar.search);
    return toolbar;
}

QSplitter* makeFrame(QWidget* view, QToolBar* toolbar, QWidget* list, int listMinimumWidth) {
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    auto* split = new QSplitter(Qt::Horizontal, view);
    split->setChildrenCollapsible(false);
    list->setMinimumWidth(listMinimumWidth);
    split->addWidget(list);
    // Only index 0 gets stretch 1; panes added later keep the default 0, so extra width on a
    // resize goes to the list.
    split->setStretchFactor(0, 1);
    layout->addWidget(split, 1);
    return split;
}

void onNewRefreshToken(AppModel& app, QObject* context, std::function<void()> refresh) {
    // The last token seen lives in a shared_ptr copied into the lambda, so it persists between
    // calls. It starts at the current token, so a notification that repeats that value does
    // nothing. app is captured by reference and must outlive context.
    auto last = std::make_shared<qint64>(app.refreshToken());
    QObject::connect(&app, &AppModel::refreshTokenChanged, context,
                     [&app, last, refresh = std::move(refresh)] {
                         if (app.refreshToken() == *last)
                             return;
                         *last = app.refreshToken();
                         refresh();
                     });
}

void showPane(QSplitter* split, QWidget* pane, int minimumWidth, int listMinimumWidth, int idealWidth,
              int listIdealWidth) {
    // No narrower than its content can be either.
    const int least = std::max(minimumWidth, pane->minimumSizeHint().width());
    pane->setMinimumWidth(least);
    split->addWidget(pane);
    // room is the split's width less one handle, the handle between the list and the pane.
    const int room = split->width() - split->handleWidth();
    // Example: with room 900, list ideal 400, list minimum 300, pane ideal 600 and least 250,
    // min(600, 500) gives the pane 500 and the list 400. With room 600 the pane gets max(250, 200)
    // = 250 and the list max(300, 350) = 350.
    const int width =
        std::max(least, std::min(idealWidth, room - std::max(listMinimumWidth, listIdealWidth)));
    // Any other widgets in the split get 0, so only the list and this pane take width.
    QList<int> sizes(split->count(), 0);
    sizes[0] = std::max(listMinimumWidth, room - width);
    sizes[split->indexOf(pane)] = width;
    split->setSizes(sizes);
}

void retirePane(QWidget* pane) {
    // A null pane is ignored, so callers can retire whatever they hold, even nothing.
    if (!pane)
        return;
    pane->hide();
    // Hiding takes the pane off screen at once. The deletion waits for the event loop, so code
    // running in the pane can return first.
    pane->deleteLater();
}

QWidget* makePlaceholder(const QString& symbol, const QString& text, QWidget* parent) {
    auto* placeholder = new QWidget(parent);
    placeholder->setObjectName(QStringLiteral("placeholder"));
    auto* stack = new QVBoxLayout(placeholder);
    stack->setSpacing(8);
    stack->addStretch(1);
    const QColor secondary = TextStyles::secondary(placeholder->palette());
    auto* image = new QLabel(placeholder);
    // The symbol is as tall as a line of largeTitle text. It is drawn in the secondary colour at
    // the widget's device pixel ratio.
    const int size = QFontMetrics(TextStyles::font(TextStyle::largeTitle)).height();
    image->setPixmap(Symbols::pixmap(symbol, size, secondary, placeholder->devicePixelRatioF()));
    image->setAlignment(Qt::AlignCenter);
    stack->addWidget(image);
    auto* line = new QLabel(text, placeholder);
    line->setObjectName(QStringLiteral("placeholderText"));
    // Plain text keeps the text from being read as rich-text markup.
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignCenter);
    TextStyles::apply(line, TextStyles::font(TextStyle::body), secondary);
    stack->addWidget(line);
    stack->addStretch(1);
    return placeholder;
}

QPalette lightSelection(const QPalette& palette) {
    QPalette light = palette;
    QColor highlight = Brand::accent(palette);
    // A 22%-opaque accent gives a light tint. Selected text keeps the window text colour instead
    // of the usual highlighted-text colour. The Disabled group is left unchanged.
    highlight.setAlphaF(0.22);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        light.setColor(group, QPalette::Highlight, highlight);
        light.setColor(group, QPalette::HighlightedText, light.color(QPalette::WindowText));
    }
    return light;
}

} // namespace paneprobe::BrowserChrome
