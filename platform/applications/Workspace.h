#pragma once

#include "core/Result.h"
#include "platform/applications/RunningApplication.h"
#include "platform/desktop/Bundle.h"
#include "platform/desktop/DesktopEntry.h"

#include <QDBusConnection>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

class QObject;

namespace paneprobe {

// How an application is opened (the stand-in for the workspace's open
// configuration).
struct OpenConfiguration {
    // Bring the application forward once it runs.
    bool activates = true;
    // Start another process even when one with the same bundle identifier
    // already runs; otherwise that one is answered.
    bool createsNewApplicationInstance = false;
    // Handed to the program: after the bundle's executable, or in place of a
    // desktop entry's file and URL field codes.
    std::vector<std::string> arguments;
};

// Why opening failed, as one sentence for the user.
struct WorkspaceError {
    std::string localizedDescription;
    bool operator==(const WorkspaceError&) const = default;
};

// Opening applications, URLs and files (the stand-in for the workspace). Main
// thread only.
namespace Workspace {

using OpenApplicationCompletion = std::function<void(Result<RunningApplication, WorkspaceError>)>;

inline constexpr std::chrono::milliseconds kLaunchTimeout{10'000};

// Opens the application at a bundle folder, desktop entry file or
// executable file. The program is started in a session of its own, without a
// shell. The completion runs later on the event loop, once a new process (the
// one started, or one it handed over to) has an application record (checked
// every 50 ms); with an error naming the exit status when the started process
// fails (a clean exit may be a hand-over, and the wait goes on), or after
// `timeout`. Nothing runs after `context` is gone.
void openApplication(const std::string& path, const OpenConfiguration& configuration, QObject* context,
                     OpenApplicationCompletion completion,
                     std::chrono::milliseconds timeout = kLaunchTimeout);

// The command line opening a bundle runs: the program first, then its
// arguments. Fails when the bundle has nothing to run.
Result<std::vector<std::string>, WorkspaceError> launchCommand(const Bundle& bundle,
                                                               const std::vector<std::string>& arguments);

// A desktop entry's Exec arguments with their field codes expanded:
// %f %u take the first of `arguments`, %F %U (on their own) all of them;
// %i gives "--icon" and the Icon, %c the name, %k the entry file; %% is a
// percent sign; deprecated and unknown codes go. When the line has no file or
// URL code, the arguments are appended. Empty when the line has no program
// of its own (none, or a field code in its place).
std::vector<std::string> expandExec(const DesktopEntry& entry, const std::vector<std::string>& arguments);

// Starts a program as our child in a session of its own, with the home
// folder as its working folder; no shell is involved. The program is an
// absolute path or a name looked up in the absolute folders of PATH; the
// child's PATH keeps only those folders too. The caller collects the child.
Result<std::int64_t, WorkspaceError> launchChild(const std::vector<std::string>& command);

// Opens a URL with the desktop's handler for it; false when it is not a valid
// URL or no handler took it.
bool openURL(const std::string& url);

using RevealCompletion = std::function<void(Result<std::monostate, WorkspaceError>)>;

// Shows the files selected in the file manager
// (org.freedesktop.FileManager1.ShowItems); when no file manager answers,
// opens the folder of the first one instead. The completion runs later on
// the event loop, with an error when neither was done; nothing runs after
// `context` is gone.
void activateFileViewerSelecting(const std::vector<std::string>& paths, QObject* context,
                                 RevealCompletion completion,
                                 QDBusConnection bus = QDBusConnection::sessionBus());

} // namespace Workspace

} // namespace paneprobe
