/*
 * Builds the menu bar once. Every menu is filled with ActionItem entries, and each handler either
 * calls the controller through a weak pointer or acts on QApplication's active window or focused
 * widget. Bar menus take their titles, and some optional items, from the platform wording table.
 * Edit items change their enabled state as focus moves, so their shortcuts fire only where the
 * focused widget handles the command. The Window menu rebuilds its list of open windows each time
 * it opens, and keyEquivalentItems collects every item that has a shortcut.
 */
#include "app/shell/MainMenu.h"

#include "app/services/Wording.h"
#include "app/ui/BrowserChrome.h"
#include "app/ui/EditTarget.h"

#include "app/shell/ActionItem.h"
#include "app/shell/AppController.h"
#include "app/shell/Application.h"
#include "app/shell/Links.h"
#include "app/shell/RootView.h"
#include "app/ui/QtText.h"
#include "core/AppSettings.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace paneprobe::MainMenu {

namespace {

using Controller = QPointer<AppController>;

// A handler that calls the controller while it exists.
std::function<void()> withController(AppController& controller, std::function<void(AppController&)> call) {
    // The QPointer turns null once the controller is destroyed, so an item chosen afterwards does
    // nothing instead of calling into a dead object.
    return [weak = Controller(&controller), call = std::move(call)] {
        if (weak)
            call(*weak);
    };
}

QMenu* menu(const QString& title, QWidget* parent) {
    auto* result = new QMenu(title, parent);
    // Menus are titled as written; "&" marks nothing.
    result->setTitle(literalMnemonicText(title));
    return result;
}

// A menu of the bar, titled by the platform's table: "&" marks its mnemonic.
QMenu* barMenu(const std::string& title, QWidget* parent) {
    // Parented to the bar, so it is deleted with the bar and found by keyEquivalentItems' search
    // of the bar's children.
    return new QMenu(Wording::text(title), parent);
}

ActionItem* item(QMenu* menu, const QString& title, const QKeySequence& key, std::function<void()> handler) {
    // The menu is the action's parent and owns it.
    auto* action = new ActionItem(title, key, std::move(handler), menu);
    menu->addAction(action);
    return action;
}

ActionItem* disabledItem(QMenu* menu, const QString& title, const QKeySequence& key) {
    // The handler is empty because a disabled item is never chosen.
    ActionItem* action = item(menu, title, key, {});
    action->setEnabled(false);
    return action;
}

QWidget* activeWindow() {
    return QApplication::activeWindow();
}

// An editing command for the focused widget, when it offers it.
std::function<void()> editCommand(EditCommand command) {
    // The focused widget is looked up when the command runs, not when the menu is built, so the
    // command follows focus.
    return [command] { EditCommands::edit(QApplication::focusWidget(), command); };
}

void showFindField() {
    QWidget* window = activeWindow();
    if (!window)
        return;
    // The first visible field that carries the find property wins. When the window has none, the
    // command does nothing.
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
        if (field->property(BrowserChrome::findFieldProperty).toBool() && field->isVisible()) {
            field->setFocus(Qt::ShortcutFocusReason);
            // Selecting the old search text lets new typing replace it.
            field->selectAll();
            return;
        }
    }
}

// Iconifies every visible window of ours: the nearest a Linux desktop has to
// hiding an application.
void hideApplication() {
    for (QWidget* window : Application::visibleWindows())
        window->showMinimized();
}

void toggleSidebar() {
    // Only a RootView inside the active window is toggled; a window without one ignores the
    // command.
    if (QWidget* window = activeWindow()) {
        if (auto* root = window->findChild<RootView*>())
            root->toggleSidebar();
    }
}

// Only windows that can be resized can be zoomed or made full screen.
bool resizable(const QWidget* window) {
    // A fixed-size window has equal minimum and maximum sizes.
    return window->minimumSize() != window->maximumSize();
}

void toggleFullScreen() {
    QWidget* window = activeWindow();
    if (!window || !resizable(window))
        return;
    // XOR flips only the full-screen flag and keeps any other state flag, such as maximized, as it
    // was.
    window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
}

void zoom() {
    QWidget* window = activeWindow();
    if (!window || !resizable(window) || window->isFullScreen())
        return;
    // Toggles between maximized and not, leaving the other state flags untouched.
    window->setWindowState(window->windowState() ^ Qt::WindowMaximized);
}

void bringAllToFront() {
    QWidget* active = activeWindow();
    for (QWidget* window : Application::visibleWindows()) {
        if (window != active)
            window->raise();
    }
    // The others were raised first, so raising the active window last leaves it on top.
    if (active)
        active->raise();
}

// Marks the separator and the entries that listWindows adds, so the next opening deletes exactly
// those and keeps the fixed items.
constexpr const char* listedWindowProperty = "paneprobeListedWindow";

// The Window menu ends with the open windows, the active one checked.
void listWindows(QMenu* windowMenu) {
    // actions() returns a copy of the list, so deleting while looping is allowed, and a deleted
    // action drops out of the menu.
    for (QAction* action : windowMenu->actions()) {
        if (action->property(listedWindowProperty).toBool())
            delete action;
    }
    const QList<QWidget*> windows = Application::visibleWindows();
    // With no visible windows, neither the separator nor any entry is added.
    if (windows.isEmpty())
        return;
    windowMenu->addSeparator()->setProperty(listedWindowProperty, true);
    for (QWidget* window : windows) {
        // Guarded so that an entry whose window has closed since the menu opened does nothing.
        QPointer<QWidget> target(window);
        QAction* action = item(windowMenu, window->windowTitle(), {}, [target] {
            if (!target)
                return;
            if (target->isMinimized())
                target->setWindowState(target->windowState() & ~Qt::WindowMinimized);
            target->raise();
            target->activateWindow();
        });
        action->setCheckable(true);
        // Only the window that is active when the menu opens is checked.
        action->setChecked(window == activeWindow());
        action->setProperty(listedWindowProperty, true);
    }
}

} // namespace

void add(QMenu* submenu, QMenuBar* bar) {
    bar->addMenu(submenu);
}

QMenuBar* make(AppController& controller) {
    auto* bar = new QMenuBar();

    // The table's optional entries (services, hideOthers, showAll) decide whether those
    // application-menu items exist at all.
    const PlatformWording::Menus& menus = Wording::table().menus;
    QMenu* application = barMenu(menus.application, bar);
    item(application, QStringLiteral("About Paneprobe"), {},
         withController(controller, [](AppController& c) { c.showMainWindow(SidebarSection::about); }));
    application->addSeparator();
    item(application, QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
         withController(controller, [](AppController& c) { c.showSettings(); }));
    application->addSeparator();
    // Only where the platform has them: its services, and hiding or showing
    // other applications. None of them is ours to do, so they stay disabled.
    if (menus.services) {
        QMenu* services = menu(Wording::text(*menus.services), application);
        services->setEnabled(false);
        application->addMenu(services);
        application->addSeparator();
    }
    // Hiding acts only on our own windows, so unlike the other-application items it stays enabled.
    item(application, QStringLiteral("Hide Paneprobe"), QKeySequence(Qt::CTRL | Qt::Key_H), hideApplication);
    if (menus.hideOthers)
        disabledItem(application, Wording::text(*menus.hideOthers),
                     QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_H));
    if (menus.showAll)
        disabledItem(application, Wording::text(*menus.showAll), {});
    application->addSeparator();
    item(application, QStringLiteral("Quit Paneprobe"), Wording::quitShortcut(),
         [] { Application::shared().terminate(); });
    add(application, bar);

    QMenu* file = barMenu(menus.file, bar);
    item(
        file, QStringLiteral("Inspect Window"), Wording::inspectShortcut(),
        withController(controller, [](AppController& c) { c.startInspection(InspectionMode::interactive); }));
    QMenu* timed = menu(QStringLiteral("Timed Inspection"), file);
    // One item for each allowed delay; a delay of 3, for example, is titled "In 3 Seconds" and
    // calls startTimed(3).
    for (int delay : AppSettings::allowedDelays) {
        item(timed, QStringLiteral("In %1 Seconds").arg(delay), {},
             withController(controller, [delay](AppController& c) { c.startTimed(delay); }));
    }
    file->addMenu(timed);
    file->addSeparator();
    item(file, QStringLiteral("Close"), QKeySequence(Qt::CTRL | Qt::Key_W), [] {
        if (QWidget* window = activeWindow())
            window->close();
    });
    add(file, bar);

    QMenu* edit = barMenu(menus.edit, bar);
    // The Edit entries in menu order. An entry with no command stands for a separator.
    const struct {
        const char* title;
        std::optional<EditCommand> command;
        QKeySequence keys;
    } editing[] = {
        {"Undo", EditCommand::undo, QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"Redo", EditCommand::redo, QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z)},
        {nullptr, std::nullopt, {}},
        {"Cut", EditCommand::cut, QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"Copy", EditCommand::copy, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"Paste", EditCommand::paste, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"Select All", EditCommand::selectAll, QKeySequence(Qt::CTRL | Qt::Key_A)},
    };
    // Keeps only the entries that have a command, each paired with that command, for the
    // enabled-state updates below.
    std::vector<std::pair<ActionItem*, EditCommand>> editItems;
    for (const auto& command : editing) {
        if (!command.command)
            edit->addSeparator();
        else
            editItems.emplace_back(
                item(edit, QString::fromLatin1(command.title), command.keys, editCommand(*command.command)),
                *command.command);
    }
    // An item is enabled where the focused widget offers its command, so
    // that its keys reach other widgets untouched; the open menu shows
    // whether the command would do something now.
    const auto offered = [editItems] {
        for (const auto& [action, command] : editItems)
            action->setEnabled(EditCommands::handles(QApplication::focusWidget(), command));
    };
    // Run once now, so the initial state matches whatever has focus when the bar is built.
    offered();
    // The menu is the context object, so these connections end when the menu is destroyed.
    QObject::connect(qApp, &QApplication::focusChanged, edit, offered);
    // When the menu closes, each item goes back to whether the command is offered at all, so its
    // shortcut works again wherever it is.
    QObject::connect(edit, &QMenu::aboutToHide, edit, offered);
    QObject::connect(edit, &QMenu::aboutToShow, edit, [editItems] {
        for (const auto& [action, command] : editItems)
            action->setEnabled(EditCommands::canEdit(QApplication::focusWidget(), command));
    });
    edit->addSeparator();
    item(edit, QStringLiteral("Find"), QKeySequence(Qt::CTRL | Qt::Key_F), showFindField);
    add(edit, bar);

    QMenu* view = barMenu(menus.view, bar);
    for (std::size_t i = 0; i < allSidebarSections.size(); ++i) {
        const SidebarSection section = allSidebarSections[i];
        if (section == SidebarSection::settings)
            continue;
        // The key follows the section's index in allSidebarSections, and the skipped settings
        // section still counts. Index 0 gets Ctrl+1 and index 2 gets Ctrl+3, so the number in the
        // settings slot stays unused.
        const auto key = static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(i));
        item(view, qtText(title(section)), QKeySequence(Qt::CTRL | key),
             withController(controller, [section](AppController& c) { c.showMainWindow(section); }));
    }
    view->addSeparator();
    item(view, QStringLiteral("Toggle Sidebar"), QKeySequence(Qt::META | Qt::CTRL | Qt::Key_S),
         toggleSidebar);
    ActionItem* fullScreen =
        item(view, QStringLiteral("Enter Full Screen"), Wording::fullScreenShortcut(), toggleFullScreen);
    // The title is set just before the menu shows, from the active window's state at that moment.
    QObject::connect(view, &QMenu::aboutToShow, fullScreen, [fullScreen] {
        QWidget* window = activeWindow();
        fullScreen->setText(window && window->isFullScreen() ? QStringLiteral("Exit Full Screen")
                                                             : QStringLiteral("Enter Full Screen"));
    });
    add(view, bar);

    QMenu* window = barMenu(menus.window, bar);
    item(window, QStringLiteral("Minimize"), QKeySequence(Qt::CTRL | Qt::Key_M), [] {
        if (QWidget* active = activeWindow())
            active->showMinimized();
    });
    item(window, Wording::text(menus.zoom), {}, zoom);
    window->addSeparator();
    item(window, QStringLiteral("Paneprobe"), QKeySequence(Qt::CTRL | Qt::Key_0),
         withController(controller, [](AppController& c) { c.showMainWindow(); }));
    window->addSeparator();
    item(window, QStringLiteral("Bring All to Front"), {}, bringAllToFront);
    // The window list is rebuilt each time the menu opens, so it reflects windows opened or closed
    // since the last time.
    QObject::connect(window, &QMenu::aboutToShow, window, [window] { listWindows(window); });
    add(window, bar);

    QMenu* help = barMenu(menus.help, bar);
    // The result of Links::open is ignored, so an address that no handler takes simply does
    // nothing.
    item(help, QStringLiteral("Paneprobe Website"), {}, [] { Links::open(Links::product()); });
    item(help, QStringLiteral("Release Notes"), {}, [] { Links::open(Links::releaseNotes()); });
    item(help, QStringLiteral("Privacy Policy"), {}, [] { Links::open(Links::privacy()); });
    add(help, bar);

    // The bar has no parent; the caller owns it.
    return bar;
}

QList<QAction*> keyEquivalentItems(QMenuBar* bar) {
    QList<QAction*> items;
    // findChildren searches recursively, so items in nested menus such as Timed Inspection are
    // included too.
    for (QMenu* submenu : bar->findChildren<QMenu*>()) {
        for (QAction* action : submenu->actions()) {
            // Items without a shortcut, such as the listed windows, are left out.
            if (!action->shortcut().isEmpty())
                items.append(action);
        }
    }
    return items;
}

} // namespace paneprobe::MainMenu
