#include "app/detail/DetailPropertiesList.h"

#include "app/detail/DetailActions.h"
#include "app/detail/PropertyRow.h"
#include "app/detail/WindowDetailModel.h"
#include "app/model/AppModel.h"
#include "app/ui/Brand.h"
#include "app/ui/QtText.h"
#include "app/ui/Symbols.h"
#include "app/ui/TextStyle.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

namespace paneprobe {
namespace {

constexpr int kKeyRole = Qt::UserRole + 1;

// A line of text after a symbol.
QWidget* symbolLabel(const QString& symbol, const QString& text, const QColor& color, bool selectable,
                     const QString& name, QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(name);
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(6);
    auto* icon = new QLabel(widget);
    const int size = QFontMetrics(TextStyles::font(TextStyle::callout)).height();
    icon->setPixmap(Symbols::pixmap(symbol, size, color, widget->devicePixelRatioF()));
    icon->setFixedSize(size, size);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new QLabel(text, widget);
    label->setObjectName(QStringLiteral("text"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    TextStyles::apply(label, TextStyles::font(TextStyle::callout), color);
    row->addWidget(label, 1);
    widget->setAccessibleName(text);
    return widget;
}

} // namespace

DetailPropertiesList::DetailPropertiesList(WindowDetailModel* model, AppModel* app, QWidget* parent)
    : QListWidget(parent), model_(model), app_(app) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSpacing(0);
    if (model_) {
        for (auto signal : {&WindowDetailModel::messageChanged, &WindowDetailModel::stillExistsChanged,
                            &WindowDetailModel::insightsChanged, &WindowDetailModel::propertiesChanged})
            connect(model_, signal, this, &DetailPropertiesList::rebuild);
    }
    if (app_) {
        connect(app_, &AppModel::settingsAssigned, this, [this] {
            // Only the advanced switch changes what is listed.
            rebuild();
        });
    }
    rebuild();
}

void DetailPropertiesList::addWidgetItem(QWidget* widget, bool selectable, const QString& key) {
    auto* item = new QListWidgetItem(this);
    item->setFlags(selectable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled);
    if (!key.isEmpty())
        item->setData(kKeyRole, key);
    widget->setAutoFillBackground(false);
    setItemWidget(item, widget);
}

void DetailPropertiesList::rebuild() {
    if (!model_ || !app_)
        return;
    const std::set<std::string> kept = selection();
    const int scroll = verticalScrollBar()->value();
    clear();

    const QColor secondary = TextStyles::secondary(palette());
    if (const auto& message = model_->message())
        addWidgetItem(symbolLabel(QStringLiteral("info.circle"), qtText(*message), secondary, false,
                                  QStringLiteral("message"), this),
                      false);
    if (model_->stillExists() == false)
        addWidgetItem(
            symbolLabel(QStringLiteral("checkmark.circle"),
                        QStringLiteral("This window no longer exists. The details below are from the moment "
                                       "it was inspected."),
                        Brand::highlight(HighlightColor::green), false, QStringLiteral("goneNote"), this),
            false);

    auto addSection = [this, &secondary](const QString& title) {
        auto* header = new QLabel(title, this);
        header->setObjectName(QStringLiteral("section"));
        header->setContentsMargins(0, 8, 0, 2);
        QFont font = TextStyles::font(TextStyle::callout);
        font.setWeight(QFont::DemiBold);
        TextStyles::apply(header, font, secondary);
        addWidgetItem(header, false);
    };
    if (!model_->insights().empty()) {
        addSection(QStringLiteral("Observations"));
        for (const Insight& insight : model_->insights())
            addWidgetItem(symbolLabel(qtText(insight.symbol), qtText(insight.message),
                                      palette().color(QPalette::WindowText), true, QStringLiteral("insight"),
                                      this),
                          false);
    }

    const auto visible = model_->visibleProperties(app_->settings().showAdvancedProperties);
    for (DetailProperty::Section section : DetailProperty::allSections) {
        bool first = true;
        for (const DetailProperty& property : visible) {
            if (property.section != section)
                continue;
            if (std::exchange(first, false))
                addSection(QString::fromUtf8(rawValue(section).data()));
            auto* row = new PropertyRow(property, this);
            const QString key = qtText(property.key);
            connect(row, &PropertyRow::pressed, this,
                    [this, key](Qt::KeyboardModifiers modifiers) { pressRow(key, modifiers); });
            addWidgetItem(row, true, key);
        }
    }

    if (!app_->settings().showAdvancedProperties) {
        auto* link = new QPushButton(QStringLiteral("Show Advanced Properties"), this);
        link->setObjectName(QStringLiteral("advancedLink"));
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; text-align: left; padding: 6px 0; }")
                .arg(palette().color(QPalette::Link).name()));
        connect(link, &QPushButton::clicked, this, [this] {
            if (!app_)
                return;
            app_->updateSettings([](AppSettings& settings) { settings.showAdvancedProperties = true; });
        });
        addWidgetItem(link, false);
    }

    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* entry = item(i);
        const QString key = entry->data(kKeyRole).toString();
        if (!key.isEmpty() && kept.count(key.toStdString()))
            entry->setSelected(true);
    }
    fitItems();
    verticalScrollBar()->setValue(scroll);
}

void DetailPropertiesList::pressRow(const QString& key, Qt::KeyboardModifiers modifiers) {
    QListWidgetItem* target = propertyItem(key.toStdString());
    if (!target)
        return;
    QListWidgetItem* anchor = propertyItem(anchor_.toStdString());
    if ((modifiers & Qt::ShiftModifier) && anchor) {
        // From the row clicked last to this one; Ctrl adds the range.
        const QItemSelection range(indexFromItem(anchor), indexFromItem(target));
        selectionModel()->select(range, (modifiers & Qt::ControlModifier)
                                            ? QItemSelectionModel::Select
                                            : QItemSelectionModel::ClearAndSelect);
        setCurrentItem(target, QItemSelectionModel::NoUpdate);
        return;
    }
    anchor_ = key;
    setCurrentItem(target, (modifiers & Qt::ControlModifier) ? QItemSelectionModel::Toggle
                                                             : QItemSelectionModel::ClearAndSelect);
}

void DetailPropertiesList::mousePressEvent(QMouseEvent* event) {
    // Titles and notes cannot be selected; a click on one keeps the selection.
    QListWidgetItem* entry = itemAt(event->position().toPoint());
    if (entry && !(entry->flags() & Qt::ItemIsSelectable)) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    if (entry)
        anchor_ = entry->data(kKeyRole).toString();
    QListWidget::mousePressEvent(event);
}

void DetailPropertiesList::fitItems() {
    const int width = viewport()->width();
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* entry = item(i);
        QWidget* widget = itemWidget(entry);
        if (!widget)
            continue;
        const int height =
            widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
        entry->setSizeHint(QSize(width, std::max(height, widget->minimumSizeHint().height())));
    }
}

void DetailPropertiesList::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    fitItems();
}

std::set<std::string> DetailPropertiesList::selection() const {
    std::set<std::string> keys;
    for (QListWidgetItem* entry : selectedItems()) {
        const QString key = entry->data(kKeyRole).toString();
        if (!key.isEmpty())
            keys.insert(key.toStdString());
    }
    return keys;
}

QListWidgetItem* DetailPropertiesList::propertyItem(const std::string& key) const {
    const QString wanted = qtText(key);
    for (int i = 0; i < count(); ++i) {
        if (item(i)->data(kKeyRole).toString() == wanted)
            return item(i);
    }
    return nullptr;
}

PropertyRow* DetailPropertiesList::row(const std::string& key) const {
    QListWidgetItem* entry = propertyItem(key);
    return entry ? qobject_cast<PropertyRow*>(itemWidget(entry)) : nullptr;
}

void DetailPropertiesList::copy() {
    copyKeys(selection());
}

void DetailPropertiesList::copyKeys(const std::set<std::string>& keys) const {
    if (model_ && app_)
        DetailActions{model_, app_, window()}.copySelected(keys);
}

std::set<std::string> DetailPropertiesList::keysAt(const QPoint& position) const {
    QListWidgetItem* entry = itemAt(position);
    if (!entry)
        return {};
    const QString key = entry->data(kKeyRole).toString();
    if (key.isEmpty())
        return {};
    // A row of the selection stands for the whole selection.
    if (entry->isSelected())
        return selection();
    return {key.toStdString()};
}

QMenu* DetailPropertiesList::contextMenu(const QPoint& position) {
    // No keys (empty space, a title): Copy takes every visible property.
    const std::set<std::string> keys = keysAt(position);
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Copy"), this, [this, keys] { copyKeys(keys); });
    menu->addAction(QStringLiteral("Copy All Details"), this, [this] {
        if (model_ && app_)
            DetailActions{model_, app_, window()}.copyReport(ReportFormat::text);
    });
    return menu;
}

void DetailPropertiesList::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = contextMenu(viewport()->mapFrom(this, event->pos()));
    if (!menu)
        return;
    // No nested event loop: a refresh meanwhile may replace this list, and
    // the menu, its child, goes with it or once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void DetailPropertiesList::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace paneprobe
