/*
 * Runs the screenshot tour as a chain of coroutine steps. The constructor resolves both paths,
 * exports and empties the tour's settings suite, and only then makes the AppController, so the
 * controller is made after the suite was emptied. applicationDidFinishLaunching launches the
 * controller and starts runToTheEnd, which awaits run and terminates the application whether run
 * returns or throws a std::exception. run launches the fixture, stages each section through the
 * controller, waits fixed times for the interface to settle, and passes each window to capture,
 * which writes it through windowImage. fixture_ is shared with the interrupt handler, which
 * force-terminates the fixture when it is set.
 */
#include "app/diagnostics/ScreenshotTour.h"

#include "app/browsers/WindowBrowserModel.h"
#include "app/browsers/WindowBrowserView.h"
#include "app/diagnostics/Awaiting.h"
#include "app/diagnostics/SelfTest.h"
#include "app/diagnostics/WindowImage.h"
#include "app/inspection/InspectionSession.h"
#include "app/services/DisplayService.h"
#include "app/shell/AppController.h"
#include "app/shell/AppWindows.h"
#include "app/shell/Application.h"
#include "app/shell/RootView.h"
#include "core/DuplicateDetector.h"
#include "core/Geometry.h"
#include "core/LifecyclePolicy.h"
#include "platform/QtUserDefaults.h"
#include "platform/process/QuitGuard.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QSaveFile>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace paneprobe {

namespace {

// Tour messages go through the self-test's printer, so they share its stdout writing and immediate
// flushing.
void print(const QString& line) {
    SelfTest::print(line.toStdString());
}

// Above the normal level: kept on top, or outside the window manager's care.
bool floatsAboveNormalWindows(const QWidget* window) {
    return window->windowFlags() & (Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
}

} // namespace

ScreenshotTour::ScreenshotTour(const QString& fixturePath, const QString& outputPath)
    : fixturePath_(QDir::current().absoluteFilePath(fixturePath)),
      outputPath_(QDir::current().absoluteFilePath(outputPath)) {
    // The suite's name is exported with overwrite set, so any inherited value is replaced before
    // the controller exists.
    const std::string suite = suiteName();
    ::setenv("PANEPROBE_DEFAULTS_SUITE", suite.c_str(), 1);
    // Removal is attempted only when the suite can be obtained.
    if (QtUserDefaults::suite(suite))
        QtUserDefaults::removePersistentDomain(suite);
    controller_ = std::make_unique<AppController>();
}

ScreenshotTour::~ScreenshotTour() = default;

std::string ScreenshotTour::suiteName() {
    return SelfTest::bundleIdentifier() + suiteSuffix;
}

std::optional<double> ScreenshotTour::holdSeconds(const char* value) {
    // The emptiness test comes first, so the last-character index never reads before the string.
    // Blanks at either end are refused here because strtod would skip leading blanks by itself; "
    // 2.5" and "2.5 " are refused.
    if (!value || !*value || std::isspace(static_cast<unsigned char>(value[0])) ||
        std::isspace(static_cast<unsigned char>(value[std::strlen(value) - 1])))
        return std::nullopt;
    // The program runs in the user's locale, whose decimal point may differ.
    const locale_t c = ::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    // Without a C locale object there is no locale-independent parse, so the value counts as
    // absent.
    if (!c)
        return std::nullopt;
    char* end = nullptr;
    // With the C locale "1.5" is read as 1.5 even where the user's locale writes a decimal comma.
    const double seconds = ::strtod_l(value, &end, c);
    ::freelocale(c);
    // The whole text must be consumed: for "1.5x" end stops at 'x' and the result is absent. A
    // fully parsed number is then passed to isSleepable.
    if (end != value + std::strlen(value) || !isSleepable(seconds))
        return std::nullopt;
    return seconds;
}

void ScreenshotTour::applicationWillFinishLaunching() {
    // The policy follows showsDockIcon from the controller's model settings: regular when set,
    // accessory otherwise.
    Application::shared().setActivationPolicy(LifecyclePolicy(controller_->model().settings()).showsDockIcon
                                                  ? ActivationPolicy::regular
                                                  : ActivationPolicy::accessory);
}

void ScreenshotTour::applicationDidFinishLaunching() {
    controller_->applicationDidFinishLaunching();
    // Not awaited: the task runs to its first co_await and then continues from the event loop, so
    // this method returns while the tour goes on.
    runToTheEnd();
}

// The returned value is the exit status; the fixture is force-terminated only if it was launched.
int ScreenshotTour::applicationWasInterrupted(int signalNumber) {
    print(QStringLiteral("tour interrupted by ") +
          QString::fromStdString(QuitGuard::signalName(signalNumber)));
    if (fixture_)
        fixture_->forceTerminate();
    return 1;
}

QCoro::Task<> ScreenshotTour::runToTheEnd() {
    try {
        co_await run();
    } catch (const std::exception& error) {
        print(QStringLiteral("tour stopped: ") + QString::fromUtf8(error.what()));
    }
    // Reached after run returns or after a std::exception is printed, so the application ends in
    // both cases.
    Application::shared().terminate();
}

QCoro::Task<> ScreenshotTour::run() {
    // mkpath also makes missing parents and accepts an existing folder. Its result is not checked;
    // a failure shows only as missing "saved" lines from capture.
    QDir().mkpath(outputPath_);

    std::vector<std::string> arguments{std::string("--origin"), std::string("120,140")};
    // fixture_ is set here, so an interrupt from this point on also ends the fixture.
    fixture_ = co_await SelfTest::launchFixture(fixturePath_, std::move(arguments), this);
    if (!fixture_) {
        print(QStringLiteral("fixture did not start"));
        co_return;
    }

    // A fixed pause lets the fixture's windows appear before they are listed; if they are late, no
    // duplicate group is found and the tour ends early.
    co_await sleepSeconds(1.5);
    const auto groups =
        DuplicateDetector::duplicateGroups(SelfTest::fixtureWindows(fixture_->processIdentifier()));
    // The inspection is aimed at a pair of identical windows; without one the fixture is ended and
    // no image is written at all.
    if (groups.empty() || groups.front().empty()) {
        print(QStringLiteral("no identical windows"));
        fixture_->terminate();
        co_return;
    }
    // The target point is the centre of the first window of the first duplicate group.
    const Rect& twin = groups.front().front().bounds;
    const Point centre{twin.midX(), twin.midY()};

    // The main window is shown first, because placeMainWindow does nothing when there is no main
    // window.
    controller_->showMainWindow(SidebarSection::inspect);
    co_await placeMainWindow();
    co_await sleepSeconds(1);
    capture(controller_->mainWindow(), QStringLiteral("landing.png"));

    // Set before the interactive inspection starts and cleared only after the session was
    // confirmed and the wait had passed.
    DisplayService::pointerOverride = centre;
    controller_->model().startInspection(InspectionMode::interactive);
    co_await sleepSeconds(1.2);
    captureOverlays(QStringLiteral("inspect-overlay"));
    // current() is empty when no session is active, and then nothing is confirmed.
    if (const auto session = InspectionSession::current())
        session->confirm();
    co_await sleepSeconds(1.5);

    // Cleared before the next captures, so later sections no longer run with the overridden point.
    DisplayService::pointerOverride.reset();
    co_await placeMainWindow();
    co_await sleepSeconds(1);
    capture(controller_->mainWindow(), QStringLiteral("inspect-result.png"));

    // An unset or invalid PANEPROBE_TOUR_HOLD adds no pause; a valid one keeps the inspection
    // result on screen that many seconds longer.
    if (const auto hold = holdSeconds(std::getenv("PANEPROBE_TOUR_HOLD")))
        co_await sleepSeconds(*hold);

    controller_->showMainWindow(SidebarSection::windows);
    co_await sleepSeconds(1.5);
    capture(controller_->mainWindow(), QStringLiteral("all-windows.png"));

    // The fixture's front window picked: the table beside its detail pane.
    if (selectFixtureWindow()) {
        co_await sleepSeconds(1.5);
        capture(controller_->mainWindow(), QStringLiteral("all-windows-selected.png"));
    } else {
        print(QStringLiteral("no fixture window in All Windows"));
    }

    // The process focus is set before the processes section is shown.
    controller_->model().setProcessFocusPID(fixture_->processIdentifier());
    controller_->showMainWindow(SidebarSection::processes);
    co_await sleepSeconds(1.5);
    capture(controller_->mainWindow(), QStringLiteral("processes.png"));

    controller_->showSettings();
    co_await sleepSeconds(1);
    capture(controller_->settingsWindow(), QStringLiteral("settings.png"));
    // Closed after its capture, so it is gone before the About section is staged.
    if (QWidget* settings = controller_->settingsWindow())
        settings->close();

    controller_->showMainWindow(SidebarSection::about);
    co_await sleepSeconds(1);
    capture(controller_->mainWindow(), QStringLiteral("about.png"));

    // terminate is only a request; the half-second pause gives the fixture time to exit before
    // runToTheEnd terminates the application.
    fixture_->terminate();
    co_await sleepSeconds(0.5);
    print(QStringLiteral("tour done"));
}

bool ScreenshotTour::selectFixtureWindow() {
    MainWindow* window = controller_->mainWindow();
    // The main window's current section view must be a WindowBrowserView; any other view gives
    // null from qobject_cast, and the result is false.
    auto* browser = window ? qobject_cast<WindowBrowserView*>(window->rootView()->sectionView()) : nullptr;
    if (!browser || !fixture_)
        return false;
    // Rows are walked in the model's shown order; the first on-screen row owned by the fixture
    // becomes the only selected row.
    for (const WindowRow& row : browser->model()->shown()) {
        if (row.window.ownerPID == fixture_->processIdentifier() && row.window.isOnScreen) {
            browser->model()->setSelection({row.id()});
            return true;
        }
    }
    return false;
}

QCoro::Task<> ScreenshotTour::placeMainWindow() {
    // Watched across the waits, as everything the event loop may delete.
    const QPointer<QWidget> window = controller_->mainWindow();
    // Without a window or a primary screen there is nothing to place the frame against.
    if (!window || !QGuiApplication::primaryScreen())
        co_return;
    // The frame's margins are known once the window manager has framed it.
    for (int wait = 0; wait < 40 && !(window->windowHandle() && window->windowHandle()->isExposed());
         ++wait) {
        // At most 40 waits of 0.05 s, about two seconds. If the window is never exposed, placement
        // still goes on with whatever margins it has then.
        co_await sleepSeconds(0.05);
        // The window may be deleted during the wait, and the QPointer then reads null.
        if (!window)
            co_return;
    }
    // Read again after the waits, because the screens can change while the coroutine is suspended.
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        co_return;

    const QRect main = primary->geometry();
    // The converter works against the primary screen's height. It turns mainWindowFrame from the
    // header's bottom-left space into a rectangle measured from the top-left, which is then offset
    // by that screen's top-left.
    const CoordinateConverter converter{static_cast<double>(main.height())};
    const Rect topLeft = converter.quartzRectFromCocoa(
        Rect(mainWindowFrame.x(), mainWindowFrame.y(), mainWindowFrame.width(), mainWindowFrame.height()));
    QRect frame(main.topLeft() +
                    QPoint(static_cast<int>(topLeft.origin.x), static_cast<int>(topLeft.origin.y)),
                mainWindowFrame.size());
    // Kept on its screen, as a window being shown is, so its image is whole.
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    const QRect area = (screen ? screen : primary)->availableGeometry();
    // Each edge is clamped into the available area: for an area with left 0 and width 1920 and a
    // frame 1080 wide, lefts from 0 to 840 are allowed, so 960 becomes 840. A frame wider than the
    // area is placed at the area's left edge.
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.left() + area.width() - frame.width())));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.top() + area.height() - frame.height())));

    // frame is an outer rectangle, but setGeometry sets the client area, so the current decoration
    // margins are taken off. For example, a 30-pixel title bar moves the client's top down by 30
    // and makes it 30 shorter.
    const QRect client = window->geometry();
    const QRect outer = window->frameGeometry();
    const QMargins margins(client.left() - outer.left(), client.top() - outer.top(),
                           outer.right() - client.right(), outer.bottom() - client.bottom());
    window->setGeometry(frame.marginsRemoved(margins));
}

void ScreenshotTour::capture(QWidget* window, const QString& name) {
    if (!window) {
        print(QStringLiteral("no window for ") + name);
        return;
    }
    const QImage image = windowImage(window);
    // Written aside and renamed into place, so no half-written file remains.
    QSaveFile file(QDir(outputPath_).filePath(name));
    // Any failure returns silently, and only a full success prints the saved line. If commit is
    // never reached, QSaveFile drops its temporary file and leaves the target untouched.
    if (image.isNull() || !file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        return;
    // The size printed is the written image's pixel width and height.
    print(QStringLiteral("saved %1 %2\u00D7%3")
              .arg(name, QString::number(image.width()), QString::number(image.height())));
}

void ScreenshotTour::captureOverlays(const QString& prefix) {
    const QScreen* main = QGuiApplication::primaryScreen();
    // With no primary screen the limit becomes 9999, so only the 2000-pixel bound below can apply.
    const int mainWidth = main ? main->geometry().width() : 9999;
    // topLevelWindows yields QWindow handles but capture needs widgets, so each handle is mapped
    // back to its widget; handles without one are skipped.
    QHash<const QWindow*, QWidget*> widgets;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (const QWindow* handle = widget->windowHandle())
            widgets.insert(handle, widget);
    }
    int number = 0;
    // Qt lists its windows in the order they were made.
    for (const QWindow* handle : QGuiApplication::topLevelWindows()) {
        QWidget* window = widgets.value(handle);
        if (!window || !window->isVisible() || !floatsAboveNormalWindows(window))
            continue;
        const int width = window->frameGeometry().width();
        // Windows as wide as the main screen, or 2000 pixels or more, are passed over. On a
        // 1920-wide main screen a 1920-wide window is skipped and a 400-wide panel is kept.
        if (width >= 2000 || width >= mainWidth)
            continue;
        // The number rises before capture, so a failed write still uses up its number.
        ++number;
        capture(window, QStringLiteral("%1-%2.png").arg(prefix, QString::number(number)));
    }
}

} // namespace paneprobe
