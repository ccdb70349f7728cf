// Failures that the program handles quietly leave a line with their cause in
// the log once the paneprobe categories are switched on, and none without.
#include "platform/Logging.h"
#include "platform/process/ProcFs.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XRequests.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QString>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace paneprobe {
namespace {

struct Line {
    std::string category;
    std::string message;
};

std::vector<Line>* g_lines = nullptr;

void capture(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (g_lines)
        g_lines->push_back({context.category ? context.category : "", message.toStdString()});
}

// The log lines of one call, with the given rules in force.
std::vector<Line> logOf(const QString& rules, const std::function<void()>& call) {
    std::vector<Line> lines;
    QLoggingCategory::setFilterRules(rules);
    g_lines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    call();
    qInstallMessageHandler(previous);
    g_lines = nullptr;
    QLoggingCategory::setFilterRules(QString());
    return lines;
}

// A pid that no process has: above the kernel's pid_max.
constexpr std::int32_t kMissingPid = 0x7FFFFFF0;

struct Failure {
    const char* label;
    std::function<void()> provoke;
    std::string category;
    // Texts that the line must hold: what failed and why.
    std::vector<std::string> causes;
};

TEST(Logging, FailuresAreLoggedWithTheirCauseOnlyWhenSwitchedOn) {
    ASSERT_EQ(std::getenv("QT_LOGGING_RULES"), nullptr)
        << "the environment's rules would override the test's";
    const auto connection = XConnection::open(nullptr);
    ASSERT_TRUE(connection->isConnected());
    // An id of this client that names no window.
    const xcb_window_t noWindow = xcb_generate_id(connection->connection());

    const Failure failures[] = {
        {"/proc read of a missing pid",
         [] { EXPECT_FALSE(ProcFs::name(kMissingPid)); },
         "paneprobe.proc",
         {"/proc/" + std::to_string(kMissingPid) + "/comm", "No such file or directory"}},
        {"X request on a window that does not exist",
         [&] { EXPECT_FALSE(XRequests::sendDeleteWindow(noWindow, *connection)); },
         "paneprobe.x11",
         {"WM_DELETE_WINDOW", "BadWindow (error 3)", "request 25.0"}},
        {"X server that does not exist",
         [] { EXPECT_FALSE(XConnection::open(":4711")->isConnected()); },
         "paneprobe.x11",
         {"\":4711\"", "failed"}},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.label);
        EXPECT_TRUE(logOf(QString(), failure.provoke).empty()) << "off by default";
        EXPECT_TRUE(logOf(QStringLiteral("paneprobe.*=false"), failure.provoke).empty());

        const auto lines = logOf(QStringLiteral("paneprobe.*=true"), failure.provoke);
        EXPECT_EQ(lines.size(), 1u);
        if (lines.empty())
            continue;
        EXPECT_EQ(lines[0].category, failure.category);
        for (const auto& cause : failure.causes)
            EXPECT_NE(lines[0].message.find(cause), std::string::npos)
                << lines[0].message << " lacks " << cause;
    }
}

} // namespace
} // namespace paneprobe
