/*
 * Tags widgets with a dynamic property and installs, once, an accessibility factory that reads the
 * tag: combined widgets get a leaf interface with the Client role, hidden ones an invisible,
 * unfocusable interface with no text; for untagged widgets the factory returns nullptr and Qt's
 * other interfaces apply.
 */
#include "app/ui/ScreenReader.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace paneprobe::ScreenReader {

namespace {

constexpr const char* kProperty = "paneprobeScreenReader";
// Values start at 1 because an unset property reads as 0, which matches no case, so make returns
// nullptr for it.
enum class Kind { combined = 1, hidden = 2 };

// A widget whose children are not elements of their own.
class Leaf : public QAccessibleWidget {
  public:
    Leaf(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

class Decoration : public Leaf {
  public:
    explicit Decoration(QWidget* widget) : Leaf(widget, QAccessible::NoRole) {}

    QAccessible::State state() const override {
        QAccessible::State state = Leaf::state();
        state.invisible = true;
        state.focusable = false;
        return state;
    }
    // Empty name, description and every other text, so nothing is announced for it.
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* make(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    switch (static_cast<Kind>(widget->property(kProperty).toInt())) {
    case Kind::combined:
        return new Leaf(widget, QAccessible::Client);
    case Kind::hidden:
        return new Decoration(widget);
    }
    return nullptr;
}

void mark(QWidget* widget, Kind kind) {
    // The function-local static installs the factory on the first mark and never again.
    static const bool installed = [] {
        QAccessible::installFactory(&make);
        return true;
    }();
    (void)installed;
    widget->setProperty(kProperty, static_cast<int>(kind));
}

} // namespace

void combineChildren(QWidget* widget) {
    mark(widget, Kind::combined);
}

void hide(QWidget* widget) {
    mark(widget, Kind::hidden);
}

} // namespace paneprobe::ScreenReader
