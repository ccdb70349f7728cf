// Paneprobe's entry point: chooses the delegate that drives the process from
// the command line, then runs the event loop.
#include "app/diagnostics/LaunchDelegate.h"
#include "app/shell/Application.h"
#include "app/shell/LaunchMode.h"
#include "app/shell/ProgramIcon.h"
#include "app/shell/ProgramNames.h"
#include "app/shell/SingleInstance.h"
#include "platform/process/ChildEnvironment.h"
#include "platform/process/QuitGuard.h"

#include <QApplication>

#include <cstdio>
#include <memory>
#include <optional>

using namespace paneprobe;

int main(int argc, char** argv) {
    // The arguments as given, before Qt takes out the options it knows.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    // Qt opens its windows on the display that -display names; the program's
    // own X connections and the single-instance socket follow $DISPLAY, so
    // both name that display.
    if (const std::optional<QString> display = LaunchMode::displayOption(args))
        qputenv("DISPLAY", display->toLocal8Bit());

    // Programs we start (and the URL handlers and file manager Qt starts for
    // us) never search a relative PATH entry.
    ChildEnvironment::makeOwnSearchPathAbsolute();

    // Paneprobe works with the X server, also in a Wayland session (XWayland).
    // The choice is ours alone: the user's value goes back once Qt has read it.
    const bool platformWasSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    const QByteArray userPlatform = qgetenv("QT_QPA_PLATFORM");
    if (userPlatform.isEmpty())
        qputenv("QT_QPA_PLATFORM", "xcb");
    if (qgetenv("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fputs("Paneprobe needs an X11 display, and DISPLAY is not set.\n", stderr);
        return 1;
    }

    // SIGTERM and SIGINT end the program through its event loop, so that a
    // running inspection lets go of the pointer and the keyboard first.
    QuitGuard::holdSignals();
    QApplication app(argc, argv);
    if (!platformWasSet)
        qunsetenv("QT_QPA_PLATFORM");
    else if (userPlatform.isEmpty())
        qputenv("QT_QPA_PLATFORM", userPlatform);
    QuitGuard quitGuard;
    QObject::connect(&quitGuard, &QuitGuard::terminationRequested, &app,
                     [](int signalNumber) { Application::shared().interrupt(signalNumber); });
    QuitGuard::releaseSignals();
    ProgramNames::install();
    ProgramIcon::install();

    std::optional<SingleInstance> instance;
    const LaunchMode::Choice choice = LaunchMode::choose(args);
    if (std::holds_alternative<LaunchMode::Normal>(choice)) {
        switch (instance.emplace().handOver()) {
        case SingleInstance::HandOver::handedOver:
            return 0;
        case SingleInstance::HandOver::noAnswer:
            std::fputs("Paneprobe is already running but does not answer.\n", stderr);
            return 1;
        case SingleInstance::HandOver::noInstance:
        case SingleInstance::HandOver::unavailable:
            break;
        }
    }
    // Held here for the whole run: the application keeps only a weak reference.
    const std::unique_ptr<ApplicationDelegate> delegate = LaunchMode::makeDelegate(choice);
    if (instance && instance->listen())
        QObject::connect(&*instance, &SingleInstance::reopenRequested,
                         [] { Application::shared().reopen(); });

    Application& application = Application::shared();
    application.setDelegate(delegate.get());
    return application.run();
}
