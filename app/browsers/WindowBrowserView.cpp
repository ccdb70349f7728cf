/*
 * Builds the All Windows section from a toolbar, a wrapping row of controls, the window table and
 * a footer. BrowserChrome frames these with room for a detail pane, and the view keeps the widgets
 * and its own WindowBrowserModel in step in both directions. Each control writes to the model only
 * when its value differs, and each model signal writes back into the control, so a change goes
 * round once instead of echoing. Selection changes drive the copy action, the detail pane (reused
 * while the same window stays selected) and a short on-screen flash of a newly selected single
 * window. A shown view reloads settings and refreshes; a hidden one stops auto-refresh.
 */
#include "app/browsers/WindowBrowserView.h"

#include "app/browsers/WindowBrowserModel.h"
#include "app/browsers/WindowOutline.h"
#include "app/browsers/WrappingRow.h"
#include "app/detail/DetailWidgets.h"
#include "app/detail/HighlightFlasher.h"
#include "app/detail/WindowDetailView.h"
#include "app/model/AppModel.h"
#include "app/services/DetailBuilder.h"
#include "app/services/Wording.h"
#include "app/ui/AppIcon.h"
#include "app/ui/BrowserChrome.h"
#include "app/ui/ElidedLabel.h"
#include "app/ui/MenuItems.h"
#include "app/ui/Pasteboard.h"
#include "app/ui/QtText.h"
#include "app/ui/Symbols.h"
#include "app/ui/TextLabel.h"
#include "app/ui/TextStyle.h"
#include "platform/QtUserDefaults.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace paneprobe {

WindowBrowserView::WindowBrowserView(AppModel& app, QWidget* parent)
    : WindowBrowserView(app, BrowserSources::live(), QtUserDefaults::standard(), parent) {}

// The model is made before any widget because the outline and bindModel read it. bindModel runs
// only once every control exists, and updateFooter fills the labels before the first refresh has
// set any counts.
WindowBrowserView::WindowBrowserView(AppModel& app, BrowserSources sources,
                                     std::shared_ptr<UserDefaults> columnDefaults, QWidget* parent)
    : QWidget(parent), app_(app), model_(std::make_unique<WindowBrowserModel>(std::move(sources))) {
    buildToolbar();
    auto* list = new QWidget(this);
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(buildControls());
    stack->addWidget(makeDivider(list));
    outline_ = new WindowOutline(model_.get(), std::move(columnDefaults), list);
    outline_->setFrameShape(QFrame::NoFrame);
    stack->addWidget(outline_, 1);
    stack->addWidget(makeDivider(list));
    stack->addWidget(buildFooter());
    split_ = BrowserChrome::makeFrame(this, toolbar_, list, listMinimumWidth);

    bindModel();
    // Refreshes the model whenever BrowserChrome reports a new refresh token from the app, apart
    // from any auto-refresh timer.
    BrowserChrome::onNewRefreshToken(app_, this, [this] { model_->refresh(); });
    // The toggle's help names the interval, so it is rebuilt whenever settings are assigned; the
    // model itself reads the interval again only on the next show.
    connect(&app_, &AppModel::settingsAssigned, this,
            [this] { autoRefreshToggle_->setToolTip(autoRefreshHelp(app_.settings().autoRefreshInterval)); });
    updateFooter();
}

WindowBrowserView::~WindowBrowserView() {
    // Leaving the section while shown takes a flash down, as hiding does.
    if (isVisible() && !QCoreApplication::closingDown())
        HighlightFlasher::shared().hide();
    // The pane and the table observe the model; they go first.
    delete split_;
}

// The copy menu's actions read the model when triggered, so they copy or export whatever is
// selected or shown at that moment. Copy Selected starts disabled, and selectionChanged enables it
// once the selection is non-empty.
void WindowBrowserView::buildToolbar() {
    const BrowserChrome::Toolbar toolbar =
        BrowserChrome::makeToolbar(Wording::text(Wording::table().windowSearchPrompt), this);
    toolbar_ = toolbar.bar;
    search_ = toolbar.search;
    refresh_ = toolbar.refresh;
    refresh_->setToolTip(
        Wording::text(Wording::table().refreshHelp, {Wording::keyText(Wording::refreshShortcut())}));
    connect(refresh_, &QAction::triggered, this, [this] { model_->refresh(); });

    auto* copy = new QToolButton(toolbar_);
    // The doubled ampersand shows a literal "&" instead of marking a mnemonic; the accessible name
    // carries the plain text.
    copy->setText(QStringLiteral("Copy && Export"));
    copy->setAccessibleName(QStringLiteral("Copy & Export"));
    copy->setIcon(Symbols::icon(QStringLiteral("square.and.arrow.up")));
    copy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    copy->setPopupMode(QToolButton::InstantPopup);
    copyMenu_ = new QMenu(copy);
    copySelected_ = MenuItems::add(copyMenu_, QStringLiteral("Copy Selected Rows"), this, [this] {
        Pasteboard::copy(WindowBrowserModel::tsv(model_->selectedRows()));
    });
    copyShown_ = MenuItems::add(copyMenu_, QStringLiteral("Copy All Shown Rows"), this,
                                [this] { Pasteboard::copy(WindowBrowserModel::tsv(model_->shown())); });
    copyMenu_->addSeparator();
    export_ = MenuItems::add(copyMenu_, QStringLiteral("Export Shown Rows as CSV…"), this, [this] {
        // Exports the shown rows, redacted when the app's redactSensitiveData setting is on, with
        // this view's window as the panel's parent.
        WindowBrowserModel::exportRows(model_->shown(), app_.settings().redactSensitiveData, window());
    });
    copySelected_->setEnabled(false);
    copy->setMenu(copyMenu_);
    // The button is placed just ahead of the search field's action in the toolbar.
    toolbar_->insertWidget(toolbar.searchAction, copy);
}

QWidget* WindowBrowserView::buildControls() {
    auto* bar = new QWidget(this);
    // A narrow list puts the controls on two lines.
    auto* row = new WrappingRow(bar, 12, 6);
    row->setContentsMargins(12, 8, 12, 8);

    auto* show = new QWidget(bar);
    auto* showRow = new QHBoxLayout(show);
    showRow->setContentsMargins(0, 0, 0, 0);
    showRow->setSpacing(6);
    auto* showLabel = new QLabel(QStringLiteral("Show"), show);
    filterPicker_ = new QComboBox(show);
    // Each item carries its enum value as item data, which bindModel maps back and forth with
    // findData, so the picker's order need not match the enum's.
    for (WindowListFilter filter : allWindowListFilters)
        filterPicker_->addItem(qtText(label(filter)), static_cast<int>(filter));
    filterPicker_->setMaximumWidth(290);
    filterPicker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The buddy ties the label to the picker for keyboard and accessibility use.
    showLabel->setBuddy(filterPicker_);
    showRow->addWidget(showLabel);
    showRow->addWidget(filterPicker_);
    row->addWidget(show);

    groupToggle_ = new QCheckBox(QStringLiteral("Group by app"), bar);
    row->addWidget(groupToggle_);
    desktopToggle_ = new QCheckBox(QStringLiteral("Desktop elements"), bar);
    desktopToggle_->setToolTip(QStringLiteral("Include the wallpaper and desktop icon windows"));
    row->addWidget(desktopToggle_);
    autoRefreshToggle_ = new QCheckBox(QStringLiteral("Auto-refresh"), bar);
    autoRefreshToggle_->setToolTip(autoRefreshHelp(app_.settings().autoRefreshInterval));
    row->addTrailingWidget(autoRefreshToggle_);
    return bar;
}

QWidget* WindowBrowserView::buildFooter() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(6);
    count_ = new TextLabel(QString(), TextStyle::caption, TextTone::secondary, bar);
    count_->setObjectName(QStringLiteral("count"));
    row->addWidget(count_);
    updated_ = new TextLabel(QString(), TextStyle::caption, TextTone::secondary, bar);
    updated_->setObjectName(QStringLiteral("updated"));
    row->addWidget(updated_);
    row->addStretch(1);
    // The note gives way first when the list is narrow.
    auto* note = new ElidedLabel(Wording::text(Wording::table().hiddenWindowsNote), Qt::ElideRight, bar);
    note->setObjectName(QStringLiteral("note"));
    TextStyles::apply(note, TextStyles::font(TextStyle::caption), TextStyles::secondary(note->palette()));
    note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    note->setToolTip(Wording::text(Wording::table().hiddenWindowsHelp));
    // With stretch factor 1 the note takes the spare width and elides on the right before the
    // count labels shrink.
    row->addWidget(note, 1);
    return bar;
}

void WindowBrowserView::bindModel() {
    WindowBrowserModel* model = model_.get();
    // Writes only a differing filter; the model's filterChanged then sets the picker to the same
    // index, which does not set the filter again.
    connect(filterPicker_, &QComboBox::currentIndexChanged, this, [this, model](int index) {
        const auto filter = static_cast<WindowListFilter>(filterPicker_->itemData(index).toInt());
        if (filter != model->filter())
            model->setFilter(filter);
    });
    connect(model, &WindowBrowserModel::filterChanged, this, [this, model] {
        filterPicker_->setCurrentIndex(filterPicker_->findData(static_cast<int>(model->filter())));
    });
    // Seeds the picker from the model's current filter, since no filterChanged has come yet.
    filterPicker_->setCurrentIndex(filterPicker_->findData(static_cast<int>(model->filter())));

    // Binds one checkbox to a getter, a setter and a change signal of the model. It seeds the box,
    // writes on toggle only when the value differs, and mirrors every model change back into the
    // box.
    const auto bindToggle = [this, model](QCheckBox* toggle, bool (WindowBrowserModel::*get)() const,
                                          void (WindowBrowserModel::*set)(bool),
                                          void (WindowBrowserModel::*changed)()) {
        toggle->setChecked((model->*get)());
        connect(toggle, &QCheckBox::toggled, this, [model, get, set](bool on) {
            if (on != (model->*get)())
                (model->*set)(on);
        });
        connect(model, changed, toggle, [toggle, model, get] { toggle->setChecked((model->*get)()); });
    };
    bindToggle(groupToggle_, &WindowBrowserModel::grouped, &WindowBrowserModel::setGrouped,
               &WindowBrowserModel::groupedChanged);
    bindToggle(desktopToggle_, &WindowBrowserModel::includeDesktop, &WindowBrowserModel::setIncludeDesktop,
               &WindowBrowserModel::includeDesktopChanged);
    bindToggle(autoRefreshToggle_, &WindowBrowserModel::autoRefresh, &WindowBrowserModel::setAutoRefresh,
               &WindowBrowserModel::autoRefreshChanged);

    // Only a differing query is written. The reverse direction also compares first, so an echo of
    // the user's own typing never rewrites the field.
    connect(search_, &QLineEdit::textChanged, this, [model](const QString& text) {
        if (text.toStdString() != model->query())
            model->setQuery(text.toStdString());
    });
    connect(model, &WindowBrowserModel::queryChanged, this, [this, model] {
        const QString text = QString::fromStdString(model->query());
        if (search_->text() != text)
            search_->setText(text);
    });

    // The footer shows the shown count, the total and the refresh time, so it listens to each of
    // their signals.
    connect(model, &WindowBrowserModel::shownChanged, this, &WindowBrowserView::updateFooter);
    connect(model, &WindowBrowserModel::totalReportedChanged, this, &WindowBrowserView::updateFooter);
    connect(model, &WindowBrowserModel::lastRefreshChanged, this, &WindowBrowserView::updateFooter);
    connect(model, &WindowBrowserModel::selectionChanged, this, &WindowBrowserView::selectionChanged);
    // A refresh emits rowsChanged, so the pane picks up a replaced detail model for the same
    // window.
    connect(model, &WindowBrowserModel::rowsChanged, this, &WindowBrowserView::updatePane);
}

WindowDetailView* WindowBrowserView::detailPane() const {
    return pane_;
}

QLabel* WindowBrowserView::countLabel() const {
    return count_;
}

QLabel* WindowBrowserView::updatedLabel() const {
    return updated_;
}

// For example, 12 shown of 40 fills the windowsReported wording with "12" and "40".
QString WindowBrowserView::countText(std::size_t shown, std::int64_t total) {
    return Wording::text(Wording::table().windowsReported, {QString::number(shown), QString::number(total)});
}

// Only the time of day is shown, in the system locale's medium time format.
QString WindowBrowserView::updatedText(const std::optional<QDateTime>& lastRefresh) {
    if (!lastRefresh)
        return {};
    const QLocale locale = QLocale::system();
    return QStringLiteral("· updated ") +
           locale.toString(lastRefresh->time(), DateFormatter::mediumTimeFormat(locale));
}

// The interval is truncated toward zero for display: 2.9 reads as 2 s, and a NaN or infinite
// interval reads as 0 s.
QString WindowBrowserView::autoRefreshHelp(double interval) {
    return QStringLiteral("Refresh every %1 s while this view is open")
        .arg(static_cast<long long>(std::isfinite(interval) ? std::trunc(interval) : 0));
}

// The updated label stays hidden until the first refresh, when its text would otherwise be empty.
void WindowBrowserView::updateFooter() {
    count_->setText(countText(model_->shown().size(), model_->totalReported()));
    updated_->setText(updatedText(model_->lastRefresh()));
    updated_->setVisible(model_->lastRefresh().has_value());
}

// Enables copying and updates the pane on every assignment. It flashes only when the selection
// really changed to exactly one window that has a row and is on screen.
void WindowBrowserView::selectionChanged() {
    copySelected_->setEnabled(!model_->selection().empty());
    updatePane();
    // Only a real change flashes: every refresh assigns the selection again.
    if (model_->selection() == lastSelection_)
        return;
    lastSelection_ = model_->selection();
    if (lastSelection_.size() != 1)
        return;
    // selectedRows searches all rows, so a selected id with no row gives an empty list and no
    // flash.
    const auto rows = model_->selectedRows();
    if (rows.empty() || !rows.front().window.isOnScreen)
        return;
    const WindowRow& row = rows.front();
    // The flash lasts 1.5 seconds, labelled with the app's name and icon and styled by the app's
    // settings.
    HighlightFlasher::shared().flash(row.window, QString::fromStdString(row.appName),
                                     appIcon(row.window.ownerPID, row.executablePath), app_.settings(), 1.5);
}

// A pane exists only for exactly one selected id that still has a row; every other case drops it.
void WindowBrowserView::updatePane() {
    std::vector<WindowRow> rows;
    if (model_->selection().size() == 1)
        rows = model_->selectedRows();
    if (rows.empty()) {
        dropPane();
        return;
    }
    // detail gives the cached model while the window's record is unchanged, else a new one; the
    // pane is swapped in place only when the same window stays selected.
    WindowDetailModel* detail = model_->detail(rows.front());
    if (pane_ && paneID_ == rows.front().id()) {
        // A changed record comes with a new model; the pane loads it.
        pane_->setModel(detail);
        return;
    }
    // A different window gets a new pane: the old one is retired first, and paneID_ records which
    // window the new one shows.
    dropPane();
    pane_ = new WindowDetailView(detail, &app_, split_);
    paneID_ = rows.front().id();
    // The split is sized from the pane's minimum and ideal widths, the list's minimum, and the
    // table's ideal width covering its app, title and pid columns.
    BrowserChrome::showPane(split_, pane_, paneMinimumWidth, listMinimumWidth, paneIdealWidth,
                            outline_->idealWidth());
}

// Clears the id first so that nothing matches the retired pane, then forgets the pointer.
void WindowBrowserView::dropPane() {
    paneID_.reset();
    BrowserChrome::retirePane(pane_);
    pane_ = nullptr;
}

// Spontaneous shows come from the window system and leave the data as it is. Only shows made by
// the app load the interval and the desktop choice from settings and then refresh.
void WindowBrowserView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    model_->setInterval(app_.settings().autoRefreshInterval);
    model_->setIncludeDesktop(app_.settings().includeDesktopElements);
    model_->refresh();
}

// Likewise, only non-spontaneous hides stop auto-refresh and take down any flash.
void WindowBrowserView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // The switch goes off with the timer, so that both agree when the view
    // shows again.
    model_->setAutoRefresh(false);
    HighlightFlasher::shared().hide();
}

} // namespace paneprobe
