#include "app/shell/RootView.h"

#include "app/detail/DetailLifecycle.h"
#include "app/detail/WindowDetailModel.h"
#include "app/model/AppModel.h"
#include "app/services/RestartCoordinator.h"
#include "app/shell/Links.h"
#include "app/shell/SectionViews.h"
#include "app/ui/Brand.h"
#include "app/ui/KelpforgeWordmark.h"
#include "app/ui/QtText.h"
#include "app/ui/Symbols.h"
#include "app/ui/TextLabel.h"
#include "app/ui/TextStyle.h"

#include <QEvent>
#include <QListWidget>
#include <QPainter>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace paneprobe {

namespace {

constexpr int sectionRole = Qt::UserRole + 1;

} // namespace

const QString BrandFooter::tagline = QStringLiteral("Small tools for curious people");

BrandFooter::BrandFooter(QWidget* parent) : QAbstractButton(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(3);
    auto* wordmark = new KelpforgeWordmark(17, this);
    auto* taglineLabel = new TextLabel(tagline, TextStyle::caption, TextTone::secondary, this);
    for (QWidget* child : {static_cast<QWidget*>(wordmark), static_cast<QWidget*>(taglineLabel)}) {
        // The whole footer takes the click.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(child, 0, Qt::AlignLeft);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Paneprobe by Kelpforge \u2013 ") + Links::kelpforge().host());
    setAccessibleName(QStringLiteral("Paneprobe by Kelpforge"));
    connect(this, &QAbstractButton::clicked, this, [] { Links::open(Links::kelpforge()); });
}

void BrandFooter::paintEvent(QPaintEvent*) {
    // Plain: only the wordmark and the tagline show.
}

RootView::RootView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);

    sidebar_ = new QWidget(splitter_);
    sidebar_->setMinimumWidth(sidebarMinimumWidth);
    sidebar_->setMaximumWidth(sidebarMaximumWidth);
    auto* sidebarLayout = new QVBoxLayout(sidebar_);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    sidebarLayout->setSpacing(0);

    list_ = new QListWidget(sidebar_);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setIconSize(QSize(18, 18));
    // The rows sit on the sidebar's own background.
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    list_->setAccessibleName(QStringLiteral("Sections"));
    // Two groups without headers: inspect, windows, processes; then settings, about.
    for (SidebarSection section : allSidebarSections) {
        if (section == SidebarSection::settings) {
            auto* gap = new QListWidgetItem(list_);
            gap->setFlags(Qt::NoItemFlags);
            gap->setSizeHint(QSize(0, 12));
        }
        auto* row =
            new QListWidgetItem(Symbols::icon(qtText(systemImage(section))), qtText(title(section)), list_);
        row->setData(sectionRole, static_cast<int>(section));
        row->setSizeHint(QSize(0, 28));
    }
    sidebarLayout->addWidget(list_, 1);
    sidebarLayout->addWidget(new BrandFooter(sidebar_));

    auto* detail = new QWidget(splitter_);
    detailLayout_ = new QVBoxLayout(detail);
    detailLayout_->setContentsMargins(0, 0, 0, 0);
    splitter_->addWidget(sidebar_);
    splitter_->addWidget(detail);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({sidebarIdealWidth, 10'000});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);

    applyTint();
    shown_ = model_.section();
    sectionView_ = makeSectionView(shown_, model_, detail);
    detailLayout_->addWidget(sectionView_);
    selectRow(shown_);

    connect(list_, &QListWidget::itemSelectionChanged, this, &RootView::selectionChanged);
    connect(&model_, &AppModel::sectionChanged, this, &RootView::showSection);
}

QString RootView::navigationTitle() const {
    return qtText(title(shown_));
}

void RootView::toggleSidebar() {
    sidebar_->setVisible(!sidebar_->isVisible());
}

void RootView::showSection() {
    const SidebarSection section = model_.section();
    selectRow(section);
    if (section == shown_)
        return;
    shown_ = section;
    QWidget* previous = sectionView_;
    sectionView_ = makeSectionView(section, model_, detailLayout_->parentWidget());
    // The layout hands back the item that held the previous view.
    delete detailLayout_->replaceWidget(previous, sectionView_);
    // The switch may come from inside the previous view (one of its menu
    // actions, or an alert it runs): it goes once control is back in the
    // event loop, hidden until then.
    previous->hide();
    previous->deleteLater();
    emit navigationTitleChanged(navigationTitle());
}

void RootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After the shown panes, which open the sheets of their own models first.
    QTimer::singleShot(0, this, &RootView::presentWaitingRestarts);
}

void RootView::presentWaitingRestarts() {
    if (!isVisible())
        return;
    // Their detail panes were hidden when they started; a sheet that opens
    // takes its restart as its own child.
    for (RestartCoordinator* restart : model_.findChildren<RestartCoordinator*>(Qt::FindDirectChildrenOnly))
        DetailLifecycle::openSheet(restart, nullptr, &model_, window());
}

void RootView::selectRow(SidebarSection section) {
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* row = list_->item(i);
        if (row->data(sectionRole).isValid() && row->data(sectionRole).toInt() == static_cast<int>(section)) {
            if (!row->isSelected() || list_->selectedItems().size() != 1)
                list_->setCurrentItem(row, QItemSelectionModel::ClearAndSelect);
            return;
        }
    }
}

void RootView::selectionChanged() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // Nothing chosen (a click below the rows): the section stays.
    if (selected.isEmpty()) {
        selectRow(model_.section());
        return;
    }
    const auto section = static_cast<SidebarSection>(selected.front()->data(sectionRole).toInt());
    if (section != model_.section())
        model_.setSection(section);
}

void RootView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyTint();
    QWidget::changeEvent(event);
}

void RootView::applyTint() {
    const QColor accent = Brand::accent(palette());
    QPalette tinted = palette();
    if (tinted.color(QPalette::Highlight) == accent && tinted.color(QPalette::Link) == accent)
        return;
    tinted.setColor(QPalette::Highlight, accent);
    tinted.setColor(QPalette::Link, accent);
    tinted.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(tinted);
    // The sidebar stands apart from the detail area by a slightly deeper shade.
    QPalette sidebar = sidebar_->palette();
    const QColor window = tinted.color(QPalette::Window);
    sidebar.setColor(QPalette::Window, Brand::isDark(tinted) ? window.lighter(115) : window.darker(106));
    sidebar_->setPalette(sidebar);
    sidebar_->setAutoFillBackground(true);
}

} // namespace paneprobe
