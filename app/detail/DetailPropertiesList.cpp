/*
 * A QListWidget that shows a window's detail as rows: the model's message, a note when the window
 * has gone, its observations, the properties grouped by section, and a link that shows the
 * advanced properties. rebuild plans entries from the model and compares their ids with the ids
 * shown. If they match, it updates the property rows in place; otherwise it recreates every item
 * widget. Either way it then reapplies the selection and scroll position, which the list keeps
 * itself. Selection is tracked by property key: pressRow handles clicks, drags and Shift moves
 * from an anchor key, and the keys feed the copy and context-menu actions through DetailActions.
 */
#include "app/detail/DetailPropertiesList.h"

#include "app/detail/DetailActions.h"
#include "app/detail/PropertyRow.h"
#include "app/detail/WindowDetailModel.h"
#include "app/model/AppModel.h"
#include "app/ui/Brand.h"
#include "app/ui/MenuItems.h"
#include "app/ui/QtText.h"
#include "app/ui/Symbols.h"
#include "app/ui/TextStyle.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWindow>

#include <map>

namespace paneprobe {
namespace {

// The item data role that holds a property's key. Items without a key (titles, notes, the link)
// are the ones that cannot be selected or copied.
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
    // The symbol is as tall as one line of callout text and aligned to the top, so it stays beside
    // the first line when the text wraps.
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
    // The accessible name carries the text shown.
    widget->setAccessibleName(text);
    return widget;
}

} // namespace

// One entry of the list as planned from the model. Two plans with the same
// entries in the same order differ only in the values of their rows.
struct DetailPropertiesList::Entry {
    enum class Kind { message, goneNote, section, insight, property, link };
    Kind kind;
    // The message, title or insight shown; a property's key.
    QString text;
    QString symbol;
    // Points into the vector passed to plan; it is used only during the rebuild that planned it.
    const DetailProperty* property = nullptr;

    // The kind's number, the symbol and the text, joined by newlines. A property entry with key
    // "frame" gives "4\n\nframe". Values are not part of the id, so a changed value keeps the same
    // id.
    QString id() const { return QString::number(static_cast<int>(kind)) + u'\n' + symbol + u'\n' + text; }
};

DetailPropertiesList::DetailPropertiesList(WindowDetailModel* model, AppModel* app, QWidget* parent)
    : QListWidget(parent), app_(app) {
    // Extended selection gives the base class's click, Ctrl and Shift behaviour for the keyboard
    // paths this class passes on to it.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSpacing(0);
    // The selection and the scroll position are the list's own: a model that
    // lists fewer rows for a while (a replacement still loading) keeps them.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // rebuild clears and reselects items; skipping those signals keeps the stored keys, so a
        // key the model lacks for a while is selected again when it returns.
        if (rebuilding_)
            return;
        selection_.clear();
        // Only property items carry a key, so selection_ holds property keys alone.
        for (QListWidgetItem* entry : selectedItems()) {
            if (const QString key = entry->data(kKeyRole).toString(); !key.isEmpty())
                selection_.insert(key.toStdString());
        }
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // The scroll position is stored only for user scrolling; changes while rebuilding (such as
        // clear emptying the list) are ignored.
        if (!rebuilding_)
            scroll_ = value;
    });
    if (app_) {
        connect(app_, &AppModel::settingsAssigned, this, [this] {
            // Only the advanced switch changes what is listed.
            rebuild();
        });
    }
    setDetailModel(model);
}

void DetailPropertiesList::setDetailModel(WindowDetailModel* model) {
    // Disconnects every signal from the old model to this list before connecting the new one.
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (model_) {
        for (auto signal : {&WindowDetailModel::messageChanged, &WindowDetailModel::stillExistsChanged,
                            &WindowDetailModel::insightsChanged, &WindowDetailModel::propertiesChanged})
            connect(model_, signal, this, &DetailPropertiesList::rebuild);
    }
    rebuild();
}

QListWidgetItem* DetailPropertiesList::addWidgetItem(QWidget* widget, bool selectable, const QString& key) {
    auto* item = new QListWidgetItem(this);
    // Items that cannot be selected are still enabled.
    item->setFlags(selectable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled);
    if (!key.isEmpty())
        item->setData(kKeyRole, key);
    // The widget leaves its background unpainted, so the list's item background, including the
    // selection, shows through.
    widget->setAutoFillBackground(false);
    setItemWidget(item, widget);
    return item;
}

std::vector<DetailPropertiesList::Entry>
DetailPropertiesList::plan(const std::vector<DetailProperty>& visible) const {
    using Kind = Entry::Kind;
    std::vector<Entry> entries;
    if (const auto& message = model_->message())
        entries.push_back({Kind::message, qtShownText(*message, 3), {}});
    // Only a definite false adds the note.
    if (model_->stillExists() == false)
        entries.push_back(
            {Kind::goneNote,
             QStringLiteral("This window no longer exists. The details below are from the moment "
                            "it was inspected."),
             {}});
    if (!model_->insights().empty()) {
        entries.push_back({Kind::section, QStringLiteral("Observations"), {}});
        for (const Insight& insight : model_->insights())
            entries.push_back({Kind::insight, qtShownText(insight.message, 3), qtText(insight.symbol)});
    }
    // Sections follow the order of allSections. std::exchange returns true only once, so a title
    // is added just before a section's first visible property, and sections with no visible
    // properties get none.
    for (DetailProperty::Section section : DetailProperty::allSections) {
        bool first = true;
        for (const DetailProperty& property : visible) {
            if (property.section != section)
                continue;
            if (std::exchange(first, false))
                entries.push_back({Kind::section, QString::fromUtf8(rawValue(section).data()), {}});
            entries.push_back({Kind::property, qtText(property.key), {}, &property});
        }
    }
    // app_ is used unchecked; plan runs only from rebuild, after model_ and app_ have been
    // checked.
    if (!app_->settings().showAdvancedProperties)
        entries.push_back({Kind::link, QStringLiteral("Show Advanced Properties"), {}});
    return entries;
}

QWidget* DetailPropertiesList::makeWidget(const Entry& entry) {
    using Kind = Entry::Kind;
    const QColor secondary = TextStyles::secondary(palette());
    switch (entry.kind) {
    case Kind::message:
        return symbolLabel(QStringLiteral("info.circle"), entry.text, secondary, false,
                           QStringLiteral("message"), this);
    case Kind::goneNote:
        return symbolLabel(QStringLiteral("checkmark.circle"), entry.text,
                           Brand::highlight(HighlightColor::green), false, QStringLiteral("goneNote"), this);
    case Kind::insight:
        return symbolLabel(entry.symbol, entry.text, palette().color(QPalette::WindowText), true,
                           QStringLiteral("insight"), this);
    case Kind::section: {
        auto* header = new QLabel(entry.text, this);
        header->setObjectName(QStringLiteral("section"));
        header->setContentsMargins(0, 8, 0, 2);
        QFont font = TextStyles::font(TextStyle::callout);
        font.setWeight(QFont::DemiBold);
        TextStyles::apply(header, font, secondary);
        return header;
    }
    case Kind::property: {
        auto* row = new PropertyRow(*entry.property, this);
        connect(row, &PropertyRow::pressed, this,
                [this, key = entry.text](Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
                    // Another button inside the selection keeps it, as on
                    // the label column: the context menu acts on all of it.
                    QListWidgetItem* target = propertyItem(key.toStdString());
                    // A non-left press on a row that is already selected keeps the selection and
                    // only takes focus, so the context menu acts on the whole selection.
                    if (button != Qt::LeftButton && target && target->isSelected()) {
                        setFocus(Qt::MouseFocusReason);
                        return;
                    }
                    pressRow(key, modifiers);
                });
        return row;
    }
    case Kind::link: {
        auto* link = new QPushButton(entry.text, this);
        link->setObjectName(QStringLiteral("advancedLink"));
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; text-align: left; padding: 6px 0; }")
                .arg(palette().color(QPalette::Link).name()));
        connect(link, &QPushButton::clicked, this, [this] {
            if (!app_)
                return;
            // Only the showAdvancedProperties flag changes.
            app_->updateSettings([](AppSettings& settings) { settings.showAdvancedProperties = true; });
        });
        return link;
    }
    }
    return nullptr;
}

void DetailPropertiesList::describe(QListWidgetItem* item, const Entry& entry) {
    // Item widgets are not on the accessibility bus; the items say what
    // their rows show.
    if (entry.property) {
        // Property items describe their row through PropertyRow's texts; every other item uses its
        // entry text.
        item->setData(Qt::AccessibleTextRole, PropertyRow::accessibleText(*entry.property));
        item->setData(Qt::AccessibleDescriptionRole, PropertyRow::accessibleDescription(*entry.property));
    } else {
        item->setData(Qt::AccessibleTextRole, entry.text);
    }
}

void DetailPropertiesList::rebuild() {
    // Both models are needed; without either, the list stays as it is.
    if (!model_ || !app_)
        return;
    const auto visible = model_->visibleProperties(app_->settings().showAdvancedProperties);
    const std::vector<Entry> entries = plan(visible);
    QStringList ids;
    for (const Entry& entry : entries)
        ids << entry.id();

    // rebuilding_ is reset when this scope ends, on every path.
    const QScopedValueRollback guard(rebuilding_, true);
    // Equal ids mean the same number of entries in the same order, so item i matches entries[i].
    if (ids == shown_) {
        // The same rows: each takes its property's new state in place, and
        // nothing the user is touching goes away.
        for (int i = 0; i < count(); ++i) {
            const Entry& entry = entries[static_cast<std::size_t>(i)];
            auto* row = qobject_cast<PropertyRow*>(itemWidget(item(i)));
            // Non-property entries, widgets that are not PropertyRows, and rows whose property
            // compares equal are left untouched.
            if (!entry.property || !row || row->property() == *entry.property)
                continue;
            row->setDetailProperty(*entry.property);
            describe(item(i), entry);
        }
    } else {
        // The current row's id is remembered so that the same entry can become current again after
        // clear() rebuilds every item.
        const QString current = currentItem() ? shown_.value(currentRow()) : QString();
        clear();
        for (const Entry& entry : entries) {
            const bool selectable = entry.kind == Entry::Kind::property;
            describe(addWidgetItem(makeWidget(entry), selectable, selectable ? entry.text : QString()),
                     entry);
        }
        shown_ = ids;
        // The current row is restored without touching the selection; when there was none, or its
        // entry has gone, no row is made current.
        if (const auto row = ids.indexOf(current); row >= 0 && !current.isEmpty())
            setCurrentRow(static_cast<int>(row), QItemSelectionModel::NoUpdate);
    }
    // Each item is selected exactly when its key is in selection_. Keys whose rows are absent stay
    // in selection_ for later.
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* entry = item(i);
        const QString key = entry->data(kKeyRole).toString();
        const bool selected = !key.isEmpty() && selection_.count(key.toStdString());
        if (entry->isSelected() != selected)
            entry->setSelected(selected);
    }
    // Items are sized and laid out before the scroll position is restored, so the scroll range
    // covers the new content and the stored value is not cut short by a stale range.
    fitItems();
    doItemsLayout();
    verticalScrollBar()->setValue(scroll_);
}

void DetailPropertiesList::pressRow(const QString& key, Qt::KeyboardModifiers modifiers) {
    QListWidgetItem* target = propertyItem(key.toStdString());
    if (!target)
        return;
    setFocus(Qt::MouseFocusReason);
    QListWidgetItem* anchor = propertyItem(anchor_.toStdString());
    // With Shift but no anchor row, the press falls through and acts like a plain click, making
    // this row the new anchor.
    if ((modifiers & Qt::ShiftModifier) && anchor) {
        // From the anchor to this row; Ctrl adds the range. The anchor stays.
        const QItemSelection range(indexFromItem(anchor), indexFromItem(target));
        selectionModel()->select(range, (modifiers & Qt::ControlModifier)
                                            ? QItemSelectionModel::Select
                                            : QItemSelectionModel::ClearAndSelect);
        setCurrentItem(target, QItemSelectionModel::NoUpdate);
        return;
    }
    anchor_ = key;
    // Ctrl toggles this row alone; a plain press replaces the selection with this row.
    setCurrentItem(target, (modifiers & Qt::ControlModifier) ? QItemSelectionModel::Toggle
                                                             : QItemSelectionModel::ClearAndSelect);
}

void DetailPropertiesList::mousePressEvent(QMouseEvent* event) {
    QListWidgetItem* entry = itemAt(event->position().toPoint());
    // Titles and notes cannot be selected; a click on one keeps the selection.
    if (entry && !(entry->flags() & Qt::ItemIsSelectable)) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    // A row's label column selects as its value does, from the same anchor.
    if (entry && event->button() == Qt::LeftButton) {
        // The row's key comes from its item. Only selectable items reach this line, and those all
        // carry a key.
        pressRow(entry->data(kKeyRole).toString(), event->modifiers());
        // Marks a drag from the label column; mouseMoveEvent extends from here until release.
        dragging_ = true;
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void DetailPropertiesList::mouseMoveEvent(QMouseEvent* event) {
    // Dragging over the rows extends the selection from the row pressed.
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        QListWidgetItem* entry = itemAt(event->position().toPoint());
        // Only a move onto a different selectable row extends the range. Shift is added so
        // pressRow extends from the anchor set by the press.
        if (entry && (entry->flags() & Qt::ItemIsSelectable) && entry != currentItem())
            pressRow(entry->data(kKeyRole).toString(), event->modifiers() | Qt::ShiftModifier);
        event->accept();
        return;
    }
    QListWidget::mouseMoveEvent(event);
}

void DetailPropertiesList::mouseReleaseEvent(QMouseEvent* event) {
    // The drag ends on any release, whichever button was used.
    dragging_ = false;
    QListWidget::mouseReleaseEvent(event);
}

QItemSelectionModel::SelectionFlags DetailPropertiesList::selectionCommand(const QModelIndex& index,
                                                                           const QEvent* event) const {
    // Moving onto a title or a note keeps the selection.
    if (index.isValid() && !(index.flags() & Qt::ItemIsSelectable))
        return QItemSelectionModel::NoUpdate;
    // Selectable items keep the base class's choice of selection command.
    return QListWidget::selectionCommand(index, event);
}

void DetailPropertiesList::fitItems() {
    // Rows take the viewport's width. Wrapping widgets give their height for that width, and the
    // height is never below their minimum size hint.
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
    // A new width changes the height of wrapped rows, so every row is sized again.
    fitItems();
}

void DetailPropertiesList::scrollContentsBy(int dx, int dy) {
    QListWidget::scrollContentsBy(dx, dy);
    // Rows that move under a still pointer are neither entered nor left. A
    // move where the pointer stands has them told, so that only the row
    // under the pointer now shows its copy button.
    QWindow* handle = window()->windowHandle();
    const QPoint pointer = QCursor::pos();
    // Nothing is sent while the window has no handle, the list is hidden, a button is held, or
    // another top-level window is under the pointer.
    if (!handle || !isVisible() || QGuiApplication::mouseButtons() != Qt::NoButton ||
        QApplication::topLevelAt(pointer) != window())
        return;
    // A synthetic buttonless move at the pointer's spot, in the window handle's coordinates, lets
    // the rows now under it update.
    const QPointF local = handle->mapFromGlobal(pointer);
    QMouseEvent move(QEvent::MouseMove, local, local, pointer, Qt::NoButton, Qt::NoButton,
                     QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(handle, &move);
}

QListWidgetItem* DetailPropertiesList::propertyItem(const std::string& key) const {
    // A linear search that returns the first item whose key matches.
    const QString wanted = qtText(key);
    for (int i = 0; i < count(); ++i) {
        if (item(i)->data(kKeyRole).toString() == wanted)
            return item(i);
    }
    return nullptr;
}

PropertyRow* DetailPropertiesList::row(const std::string& key) const {
    QListWidgetItem* entry = propertyItem(key);
    // Null when no item has the key or its widget is not a PropertyRow.
    return entry ? qobject_cast<PropertyRow*>(itemWidget(entry)) : nullptr;
}

void DetailPropertiesList::copy() {
    copyKeys(selection());
}

bool DetailPropertiesList::handlesEdit(EditCommand command) const {
    // Only Copy and Select All are handled here.
    return command == EditCommand::copy || command == EditCommand::selectAll;
}

bool DetailPropertiesList::canEdit(EditCommand command) const {
    // Copy needs both models; Select All is always available.
    return command != EditCommand::copy || (model_ && app_);
}

void DetailPropertiesList::runEdit(EditCommand command) {
    if (command == EditCommand::copy)
        copy();
    else if (command == EditCommand::selectAll)
        selectAll();
}

void DetailPropertiesList::copyKeys(const std::set<std::string>& keys) const {
    // DetailActions is built on the spot, with this list's window as the parent of any alert.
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
    // The keys are captured when the menu is built, so later selection changes do not alter what
    // Copy takes.
    MenuItems::add(menu, QStringLiteral("Copy"), this, [this, keys] { copyKeys(keys); });
    MenuItems::add(menu, QStringLiteral("Copy All Details"), this, [this] {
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
    // popup() returns at once; the menu deletes itself when closed.
    menu->popup(event->globalPos());
}

void DetailPropertiesList::keyPressEvent(QKeyEvent* event) {
    // The standard Copy shortcut copies the selection instead of reaching the base class.
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    static const std::map<int, CursorAction> moves{
        {Qt::Key_Up, MoveUp},   {Qt::Key_Down, MoveDown},     {Qt::Key_Home, MoveHome},
        {Qt::Key_End, MoveEnd}, {Qt::Key_PageUp, MovePageUp}, {Qt::Key_PageDown, MovePageDown},
    };
    const auto move = moves.find(event->key());
    if (move != moves.end() && (event->modifiers() & Qt::ShiftModifier)) {
        // Shift extends from the same anchor as a Shift+click.
        QListWidgetItem* target = itemFromIndex(moveCursor(move->second, event->modifiers()));
        // A selectable target extends from the anchor, because Shift is among the modifiers. A
        // title or note only becomes current, which keeps the selection so the next Shift move
        // continues past it.
        if (target && (target->flags() & Qt::ItemIsSelectable))
            pressRow(target->data(kKeyRole).toString(), event->modifiers());
        else if (target)
            setCurrentItem(target, QItemSelectionModel::NoUpdate);
        if (target)
            scrollToItem(target);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
    // A plain move starts the next range at the row it reached.
    if (move != moves.end() && !(event->modifiers() & Qt::ControlModifier) && currentItem() &&
        (currentItem()->flags() & Qt::ItemIsSelectable))
        anchor_ = currentItem()->data(kKeyRole).toString();
}

} // namespace paneprobe
