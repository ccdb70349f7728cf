// Prints result lines through the self-test's harness, then finishes it, so
// tests can see its output and exit status through a pipe.
//   selftest-lines pass:NAME[:DETAIL] | fail:NAME[:DETAIL] | skip:NAME:REASON ...
#include "app/diagnostics/SelfTest.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    paneprobe::SelfTest selfTest(QStringLiteral("/nonexistent/PaneprobeFixture.app"));
    QTimer::singleShot(0, &app, [&selfTest] {
        const QStringList arguments = QCoreApplication::arguments().mid(1);
        for (const QString& argument : arguments) {
            const QString kind = argument.section(QLatin1Char(':'), 0, 0);
            const std::string name = argument.section(QLatin1Char(':'), 1, 1).toStdString();
            const std::string detail = argument.section(QLatin1Char(':'), 2).toStdString();
            if (kind == QLatin1String("skip"))
                selfTest.skip(name, detail);
            else
                selfTest.check(kind == QLatin1String("pass"), name, detail);
        }
        selfTest.finish();
    });
    return QCoreApplication::exec();
}
