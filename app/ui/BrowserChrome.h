#pragma once

#include <QString>

#include <functional>

class QAction;
class QLineEdit;
class QObject;
class QPalette;
class QSplitter;
class QToolBar;
class QWidget;

namespace paneprobe {

class AppModel;

// What the two browser sections share around their lists.
namespace BrowserChrome {

// Find (Ctrl+F) focuses the visible search field of the active window that
// has this dynamic property set to true.
inline constexpr const char* findFieldProperty = "paneprobeFindField";

struct Toolbar {
    QToolBar* bar = nullptr;
    // "Refresh", Ctrl+R.
    QAction* refresh = nullptr;
    // The search field that Find focuses, last in the bar.
    QLineEdit* search = nullptr;
    QAction* searchAction = nullptr;
};

// Flexible space, the Refresh button and the search field with its prompt.
Toolbar makeToolbar(const QString& searchPrompt, QWidget* parent);

// Lays a browser section out: the toolbar over a split whose first pane is
// the list, at least `listMinimumWidth` wide and taking any extra width.
// Panes never collapse. Returns the split, for the detail pane.
QSplitter* makeFrame(QWidget* view, QToolBar* toolbar, QWidget* list, int listMinimumWidth);

// Runs `refresh` each time the refresh token takes a new value (the model
// notifies every assignment, equal or not), while `context` lives.
void onNewRefreshToken(AppModel& app, QObject* context, std::function<void()> refresh);

// Puts the pane after the list. The list gets its ideal width first (at
// least its minimum), the pane what remains up to its own ideal width, but
// never less than its minimum and what its content needs.
void showPane(QSplitter* split, QWidget* pane, int minimumWidth, int listMinimumWidth, int idealWidth,
              int listIdealWidth = 0);
// Hides a pane and deletes it once control returns to the event loop: it
// may be what started the change (an action's refresh).
void retirePane(QWidget* pane);

// A symbol over a line of text, centred in the secondary style; the text's
// label is named "placeholderText".
QWidget* makePlaceholder(const QString& symbol, const QString& text, QWidget* parent);

// The palette with a light selection, so that tinted and secondary texts
// of selected rows stay readable.
QPalette lightSelection(const QPalette& palette);

} // namespace BrowserChrome

} // namespace paneprobe
