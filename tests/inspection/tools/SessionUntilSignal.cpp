// Runs one inspection until the process is asked to end: prints "ready" once
// the inspection holds the pointer and the keyboard, and how it ended.
#include "app/inspection/InspectionSession.h"
#include "platform/process/QuitGuard.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

using namespace paneprobe;

int main(int argc, char** argv) {
    QuitGuard::holdSignals();

    QApplication app(argc, argv);
    QuitGuard guard;
    QObject::connect(&guard, &QuitGuard::terminationRequested, &app, &QCoreApplication::quit);
    QuitGuard::releaseSignals();

    auto session = InspectionSession::create(AppSettings{}, [](std::optional<InspectionResult> result) {
        std::printf("%s\n", result ? "confirmed" : "cancelled");
        std::fflush(stdout);
    });
    bool announced = false;
    QObject::connect(session.get(), &InspectionSession::rendered, [&] {
        if (!announced && session->grabs().pointer && session->grabs().keyboard) {
            announced = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
    });
    QTimer::singleShot(0, session.get(), [&session] { session->start(); });
    return QApplication::exec();
}
