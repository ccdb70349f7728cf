#include "platform/applications/Workspace.h"

#include "platform/Logging.h"
#include "platform/process/ChildEnvironment.h"
#include "platform/process/ProcFs.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace paneprobe::Workspace {

namespace {

constexpr std::chrono::milliseconds kLaunchPollInterval{50};

std::optional<std::string> nonEmpty(std::optional<std::string> text) {
    if (text && text->empty())
        return std::nullopt;
    return text;
}

WorkspaceError error(std::string description) {
    return WorkspaceError{std::move(description)};
}

// Hands a result to the completion on a later turn of the event loop, so
// that callers never see their completion run inside the call.
void deliverLater(QObject* context, const OpenApplicationCompletion& completion,
                  Result<RunningApplication, WorkspaceError> result) {
    auto call = [completion, result = std::move(result)] { completion(result); };
    if (context)
        QTimer::singleShot(0, context, std::move(call));
    else
        QTimer::singleShot(0, std::move(call));
}

std::string seconds(std::chrono::milliseconds duration) {
    return QString::number(double(duration.count()) / 1000.0, 'g', 6).toStdString();
}

} // namespace

std::vector<std::string> expandExec(const DesktopEntry& entry, const std::vector<std::string>& arguments) {
    // The program is the line's own first word: a field code there would let
    // a file name or URL choose what runs.
    if (entry.exec.empty() || entry.exec.front().empty())
        return {};
    const auto program = DesktopEntry::literalWord(entry.exec.front());
    if (!program)
        return {};
    std::vector<std::string> command{*program};
    bool tookArguments = false;
    const std::string first = arguments.empty() ? std::string() : arguments.front();
    for (std::size_t word = 1; word < entry.exec.size(); ++word) {
        const std::string& argument = entry.exec[word];
        if (argument == "%F" || argument == "%U") {
            command.insert(command.end(), arguments.begin(), arguments.end());
            tookArguments = true;
            continue;
        }
        if (argument == "%i") {
            if (entry.icon && !entry.icon->empty()) {
                command.push_back("--icon");
                command.push_back(*entry.icon);
            }
            continue;
        }
        std::string expanded;
        bool onlyFieldCode = argument.size() == 2 && argument[0] == '%' && argument[1] != '%';
        for (std::size_t i = 0; i < argument.size(); ++i) {
            if (argument[i] != '%' || i + 1 == argument.size()) {
                expanded += argument[i];
                continue;
            }
            switch (argument[++i]) {
            case '%':
                expanded += '%';
                break;
            case 'f':
            case 'u':
            case 'F':
            case 'U':
                expanded += first;
                tookArguments = true;
                break;
            case 'c':
                expanded += entry.name;
                break;
            case 'k':
                expanded += entry.path;
                break;
            // %i inside an argument, the deprecated %d %D %n %N %v %m and
            // unknown codes expand to nothing.
            default:
                break;
            }
        }
        // A code standing alone that expands to nothing leaves no argument.
        if (onlyFieldCode && expanded.empty())
            continue;
        command.push_back(std::move(expanded));
    }
    if (!tookArguments)
        command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

Result<std::vector<std::string>, WorkspaceError> launchCommand(const Bundle& bundle,
                                                               const std::vector<std::string>& arguments) {
    if (bundle.kind() == Bundle::Kind::DesktopEntry) {
        auto entry = DesktopEntry::load(bundle.bundlePath());
        std::vector<std::string> command = entry ? expandExec(*entry, arguments) : std::vector<std::string>();
        if (command.empty())
            return Result<std::vector<std::string>, WorkspaceError>::failure(
                error("The application’s desktop entry has no command to run."));
        return command;
    }
    auto executable = bundle.executablePath();
    if (!executable)
        return Result<std::vector<std::string>, WorkspaceError>::failure(
            error("The application has no executable."));
    std::vector<std::string> command{*executable};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

namespace {

// How a child ended, for the user.
std::string exitDescription(int status) {
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const int number = WTERMSIG(status);
        const char* name = sigabbrev_np(number);
        return "ended by signal " + std::to_string(number) + (name ? std::string(" (SIG") + name + ")" : "");
    }
    return "wait status " + std::to_string(status);
}

// A program started as our child, so that its exit status can be read. It is
// collected by the launch's wait while that runs, and afterwards by a thread
// of its own, so that it never lingers as a zombie.
struct LaunchedChild {
    pid_t pid = -1;
    bool collected = false;
    std::optional<int> status;

    // The wait status once it has exited; collects it.
    std::optional<int> exitStatus() {
        if (collected)
            return status;
        int waited = 0;
        const pid_t got = ::waitpid(pid, &waited, WNOHANG);
        if (got == pid) {
            collected = true;
            status = waited;
        } else if (got < 0 && errno == ECHILD) {
            collected = true;
        }
        return status;
    }

    void collectLater() {
        if (collected || pid <= 0)
            return;
        collected = true;
        std::thread([pid = pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
};

} // namespace

Result<std::int64_t, WorkspaceError> launchChild(const std::vector<std::string>& command) {
    using LaunchResult = Result<std::int64_t, WorkspaceError>;
    if (command.empty() || command.front().empty())
        return LaunchResult::failure(error("There is no program to run."));
    const std::string& program = command.front();
    if (program.front() != '/' && program.find('/') != std::string::npos)
        return LaunchResult::failure(
            error("The program “" + program + "” is not given by an absolute path."));
    // A bare name is looked up here, not by the spawn: the child starts in the
    // home folder, where a relative PATH entry would find a file planted there.
    std::string executable = program;
    if (program.front() != '/') {
        auto found = DesktopEntries::findProgram(program);
        if (!found)
            return LaunchResult::failure(
                error("The program “" + program + "” could not be started (" + std::strerror(ENOENT) + ")."));
        executable = std::move(*found);
    }
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // A launcher such as env or sh looks the program up in the PATH it gets.
    std::vector<std::string> variables = ChildEnvironment::forChild();
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const QByteArray home = QFile::encodeName(QDir::homePath());

    // A session of its own, as a detached start gives: it outlives us and our
    // terminal, and its helpers share its session id.
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addchdir_np(&actions, home.constData());
    pid_t pid = -1;
    const int failed =
        ::posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0 || pid <= 0) {
        qCDebug(lcLaunch, "starting %s failed: %s", program.c_str(), std::strerror(failed));
        return LaunchResult::failure(
            error("The program “" + program + "” could not be started (" + std::strerror(failed) + ")."));
    }
    return std::int64_t(pid);
}

void openApplication(const std::string& path, const OpenConfiguration& configuration, QObject* context,
                     OpenApplicationCompletion completion, std::chrono::milliseconds timeout) {
    using OpenResult = Result<RunningApplication, WorkspaceError>;
    auto bundle = Bundle::open(path);
    if (!bundle) {
        deliverLater(context, completion, OpenResult::failure(error("The application could not be found.")));
        return;
    }
    const auto identifier = nonEmpty(bundle->bundleIdentifier());
    if (identifier && !configuration.createsNewApplicationInstance) {
        auto running = RunningApplications::withBundleIdentifier(*identifier);
        if (!running.empty()) {
            if (configuration.activates)
                running.front().activate();
            deliverLater(context, completion, std::move(running.front()));
            return;
        }
    }
    auto command = launchCommand(*bundle, configuration.arguments);
    if (!command) {
        deliverLater(context, completion, OpenResult::failure(command.error()));
        return;
    }
    auto launched = launchChild(command.value());
    if (!launched) {
        deliverLater(context, completion, OpenResult::failure(launched.error()));
        return;
    }

    // Wait for a window of the new process. A launcher that hands over to
    // another process (a wrapper script, env) is followed: a process of its
    // session, or one with the bundle identifier, started no earlier than
    // it. A process that ran before the launch never counts. A launcher that
    // exits 0 may have handed over (a script that puts the program in the
    // background, a program that forks itself away, a client that starts its
    // server through D-Bus): the wait goes on until the deadline.
    auto child = std::make_shared<LaunchedChild>();
    child->pid = static_cast<pid_t>(launched.value());
    const std::int32_t pid = child->pid;
    const auto launchStart = ProcFs::startMicros(pid);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const bool activates = configuration.activates;
    auto isNew = [pid, launchStart, identifier](const RunningApplication& app) {
        const std::int32_t other = app.processIdentifier();
        if (other == pid)
            return true;
        if (!launchStart || !app.startMicros() || *app.startMicros() < *launchStart)
            return false;
        return ProcFs::sessionId(other) == pid || (identifier && app.answersTo(*identifier));
    };
    // Owned by the context: when it goes, the wait ends without a word.
    auto* timer = new QTimer(context);
    timer->setInterval(kLaunchPollInterval);
    QObject::connect(timer, &QObject::destroyed, [child] { child->collectLater(); });
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto finish = [&](OpenResult result) {
            timer->stop();
            timer->deleteLater();
            child->collectLater();
            if (result && activates)
                result.value().activate();
            completion(result);
        };
        // Collected before the windows are read, so that an exit is known for
        // what it is even if the pid is taken again meanwhile.
        const auto status = child->exitStatus();
        for (auto& app : RunningApplications::all()) {
            if (isNew(app) && !(status && app.processIdentifier() == pid) && !app.isTerminated())
                return finish(std::move(app));
        }
        const bool handedOver = status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
        if (status && !handedOver) {
            qCDebug(lcLaunch, "process %d quit before it showed a window: %s", int(pid),
                    exitDescription(*status).c_str());
            return finish(OpenResult::failure(error("The application quit before it finished launching (" +
                                                    exitDescription(*status) + ").")));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            qCDebug(lcLaunch, "process %d showed no window within %s seconds", int(pid),
                    seconds(timeout).c_str());
            return finish(OpenResult::failure(
                error("The application did not finish launching within " + seconds(timeout) + " seconds.")));
        }
    });
    timer->start();
}

bool openURL(const std::string& url) {
    QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty()) {
        qCDebug(lcDesktop) << "not a URL with a scheme:" << QString::fromStdString(url)
                           << parsed.errorString();
        return false;
    }
    const bool opened = QDesktopServices::openUrl(parsed);
    if (!opened)
        qCDebug(lcDesktop) << "no handler opened" << parsed;
    return opened;
}

void activateFileViewerSelecting(const std::vector<std::string>& paths, QObject* context,
                                 RevealCompletion completion, QDBusConnection bus) {
    using RevealResult = Result<std::monostate, WorkspaceError>;
    const QPointer<QObject> asked(context ? context : QCoreApplication::instance());
    // Later, and only while the context lives.
    auto finish = [asked, completion = std::move(completion)](RevealResult result) {
        if (!asked || !completion)
            return;
        QTimer::singleShot(0, asked.get(), [completion, result = std::move(result)] { completion(result); });
    };
    if (paths.empty())
        return finish(RevealResult::failure(error("There is no file to show.")));
    QStringList uris;
    for (const auto& path : paths)
        uris << QUrl::fromLocalFile(QFileInfo(QString::fromStdString(path)).absoluteFilePath())
                    .toString(QUrl::FullyEncoded);
    QString first = QString::fromStdString(paths.front());
    while (first.size() > 1 && first.endsWith(QLatin1Char('/')))
        first.chop(1);
    const QString folderPath = QFileInfo(first).absolutePath();
    const QUrl folder = QUrl::fromLocalFile(folderPath);
    auto openFolder = [folder, folderPath, finish] {
        if (QDesktopServices::openUrl(folder))
            return finish(std::monostate{});
        qCDebug(lcDesktop) << "no handler opened the folder" << folder;
        finish(
            RevealResult::failure(error("No file manager answered, and no application opened the folder “" +
                                        folderPath.toStdString() + "”.")));
    };
    if (!bus.isConnected()) {
        qCDebug(lcDbus).noquote() << "no session bus:" << bus.lastError().message()
                                  << "- opening the folder instead of calling ShowItems";
        openFolder();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // Asynchronous: a file manager that is started on demand may take a while.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, openFolder, finish] {
        if (watcher->isError()) {
            const QDBusError error = watcher->error();
            qCDebug(lcDbus).noquote() << "org.freedesktop.FileManager1.ShowItems failed:" << error.name()
                                      << error.message() << "- opening the folder instead";
            openFolder();
        } else {
            finish(std::monostate{});
        }
        watcher->deleteLater();
    });
}

} // namespace paneprobe::Workspace
