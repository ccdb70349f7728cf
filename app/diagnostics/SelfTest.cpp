/*
 * Runs the self-test as one coroutine chain that prints PASS, FAIL, SKIP and MEAS lines to stdout
 * and ends the event loop with status 1 if any check failed, 0 otherwise. run measures enumeration
 * and launches the fixture. It then checks window classification, ranking, process facts,
 * protection of system processes, Close Window, inspection overlays and a restart, then a
 * quit-refusing fixture, and finally measures memory. failures_ counts FAIL lines, fixtures_ keeps
 * each launched fixture so that an interrupt can force-terminate it, and finished_ keeps the
 * interrupt handler from repeating the result line after finish. The screenshot tour also calls
 * several of these helpers.
 */
#include "app/diagnostics/SelfTest.h"

#include "app/detail/HighlightFlasher.h"
#include "app/diagnostics/Awaiting.h"
#include "app/inspection/InspectionSession.h"
#include "app/inspection/TimedCaptureSession.h"
#include "app/services/AccessibilityWindowService.h"
#include "app/services/DetailBuilder.h"
#include "app/services/DisplayService.h"
#include "app/services/LibProc.h"
#include "app/services/OwnerDirectory.h"
#include "app/services/PermissionService.h"
#include "app/services/ProcessManagementService.h"
#include "app/services/ProcessMetadataService.h"
#include "app/services/WindowEnumerationService.h"
#include "app/services/Wording.h"
#include "app/shell/Application.h"
#include "core/CandidateRanker.h"
#include "core/DuplicateDetector.h"
#include "core/Insight.h"
#include "core/ProcessIdentity.h"
#include "core/ProtectionPolicy.h"
#include "core/WindowInfoParser.h"
#include "core/WindowRowBuilder.h"
#include "platform/QtUserDefaults.h"
#include "platform/ThisProcess.h"
#include "platform/applications/WindowServer.h"
#include "platform/applications/Workspace.h"
#include "platform/desktop/SystemComponents.h"
#include "platform/process/ProcFs.h"
#include "platform/process/ProcessHandle.h"
#include "platform/process/QuitGuard.h"
#include "platform/x11/XOverlays.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QGuiApplication>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_map>

namespace paneprobe {

namespace {

using Clock = std::chrono::steady_clock;
using WindowEnumerationService::Scope;

// Separates a line's name from its detail: an en dash with a space on each side.
constexpr const char* kSeparator = " \u2013 ";
// The ending that checkProcessFacts requires of the fixture's executable path.
constexpr const char* kFixtureExecutableSuffix = "PaneprobeFixture.app/Contents/MacOS/PaneprobeFixture";
// One name for both skips in checkClose, so either skip is reported under the same check.
constexpr const char* kCloseSkipName = "Close Window on a unique window";

// Fractional milliseconds on the steady clock, so the result cannot go backwards if the wall clock
// changes.
double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string decimal(double value, int precision) {
    return QString::number(value, 'f', precision).toStdString();
}

// Absent text is shown as nil in check details.
std::string orNil(const std::optional<std::string>& text) {
    return text.value_or("nil");
}

bool contains(const std::vector<WindowInfo>& windows, std::uint32_t id) {
    return std::any_of(windows.begin(), windows.end(),
                       [id](const WindowInfo& window) { return window.id == id; });
}

// "#" and the window id, then the bounds' origin text and size text.
std::string windowText(const WindowInfo& window) {
    return "#" + std::to_string(window.id) + " " + window.bounds.originText() + " " +
           window.bounds.sizeText();
}

// Groups are joined by " | " and windows within a group by ", "; no groups give an empty string.
std::string groupsText(const std::vector<std::vector<WindowInfo>>& groups) {
    std::string text;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0)
            text += " | ";
        for (std::size_t w = 0; w < groups[g].size(); ++w) {
            if (w > 0)
                text += ", ";
            text += windowText(groups[g][w]);
        }
    }
    return text;
}

// Arguments for the second fixture launch: --refuse-quit and an --origin value.
std::vector<std::string> refusingArguments() {
    return {"--refuse-quit", "--origin", "900,500"};
}

// Waits for the process to exit, for at most `timeout`.
QCoro::Task<bool> waitForExit(const ProcessDetails& details, std::chrono::milliseconds timeout,
                              QObject* context) {
    // Wraps the callback-based waitForExit so that it can be awaited; the result says whether the
    // process exited within the timeout.
    Completion<bool> exit([&details, timeout, context](Completion<bool>::Handler handler) {
        ProcessManagementService::waitForExit(details, timeout, context, std::move(handler));
    });
    co_return co_await exit;
}

} // namespace

// A relative fixture path is resolved against the working folder at construction.
SelfTest::SelfTest(const QString& fixturePath)
    : fixturePath_(QDir::current().absoluteFilePath(fixturePath)) {}

void SelfTest::applicationDidFinishLaunching() {
    // The self-test always runs with the accessory policy, whatever the settings say.
    Application::shared().setActivationPolicy(ActivationPolicy::accessory);
    // Runs until its first wait; the task goes on by itself from there.
    runToTheEnd();
}

// When run returns normally it has already called finish. A std::exception instead becomes a FAIL
// line followed by finish, so the exit status is 1.
QCoro::Task<> SelfTest::runToTheEnd() {
    try {
        co_await run();
    } catch (const std::exception& error) {
        // A fault of the sequence itself must still end the process.
        check(false, "self-test sequence", error.what());
        finish();
    }
}

std::string SelfTest::bundleIdentifier() {
    const Value* value = find(DetailBuilder::mainBundleInfo(), "CFBundleIdentifier");
    // Falls back to QtUserDefaults::standardDomain when the main bundle info has no
    // CFBundleIdentifier text.
    return value && value->text() ? *value->text() : std::string(QtUserDefaults::standardDomain);
}

// checkLine(false, "restart", "idle") gives "FAIL  restart – idle"; an empty detail leaves only
// the status and name.
std::string SelfTest::checkLine(bool ok, std::string_view name, std::string_view detail) {
    std::string line = ok ? "PASS  " : "FAIL  ";
    line += name;
    if (!detail.empty()) {
        line += kSeparator;
        line += detail;
    }
    return line;
}

std::string SelfTest::skipLine(std::string_view name, std::string_view reason) {
    return "SKIP  " + std::string(name) + kSeparator + std::string(reason);
}

// For example, "MEAS  full enumeration: " followed by the value text.
std::string SelfTest::measurementLine(std::string_view what, std::string_view value) {
    return "MEAS  " + std::string(what) + ": " + std::string(value);
}

// 0 gives "RESULT all checks passed"; 3 gives "RESULT 3 check(s) failed".
std::string SelfTest::resultLine(int failures) {
    return failures == 0 ? "RESULT all checks passed"
                         : "RESULT " + std::to_string(failures) + " check(s) failed";
}

// Each line is flushed as soon as it is written, so output already written reaches a pipe even if
// the process is later killed.
void SelfTest::print(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Only a failed check raises the count that decides the exit status; skip and measure never change
// it.
void SelfTest::check(bool ok, std::string_view name, std::string_view detail) {
    print(checkLine(ok, name, detail));
    if (!ok)
        ++failures_;
}

void SelfTest::skip(std::string_view name, std::string_view reason) {
    print(skipLine(name, reason));
}

void SelfTest::measure(std::string_view what, std::string_view value) {
    print(measurementLine(what, value));
}

void SelfTest::finish() {
    finished_ = true;
    print(resultLine(failures_));
    // exit makes the event loop stop with this status, then returns to the caller; the loop ends
    // once control gets back to it.
    QCoreApplication::exit(failures_ > 0 ? 1 : 0);
}

// Before finish, it reports the signal as a FAIL, force-terminates every recorded fixture and
// prints the result line. The returned status is therefore 1 for an unfinished run.
int SelfTest::applicationWasInterrupted(int signalNumber) {
    if (!finished_) {
        check(false, "self-test interrupted", QuitGuard::signalName(signalNumber));
        for (const RunningApplication& fixture : fixtures_)
            fixture.forceTerminate();
        finished_ = true;
        print(resultLine(failures_));
    }
    return failures_ > 0 ? 1 : 0;
}

// to_chars writes the shortest text that reads back the same value, so 2 becomes "2" and gets ".0"
// added, while 1.5 stays "1.5" and exponent forms keep their "e". Non-finite values get no suffix.
std::string SelfTest::scaleText(double scale) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, scale);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (std::isfinite(scale) && text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

// Phase text for the restart detail, such as waiting(3), finished(1234) or failed("…") with the
// message in quotes. A kind outside the switch gives an empty string.
std::string SelfTest::phaseText(const RestartCoordinator::Phase& phase) {
    using Kind = RestartCoordinator::Phase::Kind;
    switch (phase.kind()) {
    case Kind::waiting:
        return "waiting(" + std::to_string(phase.secondsLeft()) + ")";
    case Kind::finished:
        return "finished(" + std::to_string(phase.newPID()) + ")";
    case Kind::failed:
        return "failed(\"" + phase.message() + "\")";
    case Kind::idle:
        return "idle";
    case Kind::quitting:
        return "quitting";
    case Kind::quitTimedOut:
        return "quitTimedOut";
    case Kind::forceQuitting:
        return "forceQuitting";
    case Kind::relaunching:
        return "relaunching";
    }
    return {};
}

QCoro::Task<std::optional<RunningApplication>>
SelfTest::launchFixture(const QString& bundlePath, std::vector<std::string> arguments, QObject* context) {
    // Each call opens a new instance, not activated, with the given arguments.
    OpenConfiguration configuration;
    configuration.activates = false;
    configuration.createsNewApplicationInstance = true;
    configuration.arguments = std::move(arguments);
    using Opened = Result<RunningApplication, WorkspaceError>;
    // Named, not a temporary of the co_await: GCC 12 destroys the captures
    // of such a temporary twice.
    const std::string path = bundlePath.toStdString();
    // path and configuration live in this coroutine frame, which stays alive across the co_await,
    // so capturing them by reference is valid while the open is awaited.
    Completion<Opened> opening([&path, &configuration, context](Completion<Opened>::Handler handler) {
        Workspace::openApplication(path, configuration, context, std::move(handler));
    });
    const Opened opened = co_await opening;
    // A failed open gives nullopt, and the error itself is dropped.
    if (!opened)
        co_return std::nullopt;
    co_return opened.value();
}

std::vector<WindowInfo> SelfTest::fixtureWindows(std::int32_t pid) {
    std::vector<WindowInfo> windows = WindowEnumerationService::windows(Scope::onScreen, true);
    // Only windows owned by pid are kept; an unknown pid yields an empty list.
    std::erase_if(windows, [pid](const WindowInfo& window) { return window.ownerPID != pid; });
    return windows;
}

std::vector<WindowInfo> SelfTest::ownOnScreenWindows() {
    // The panels are made on Qt's connection and listed through ours.
    XOverlays::sync();
    std::vector<WindowInfo> windows = WindowInfoParser::parseList(WindowServer::copyWindowInfo(
        WindowServer::kCGWindowListOptionOnScreenOnly, WindowServer::kCGNullWindowID));
    // Only this process's own windows remain, so the count rises and falls with the overlays and
    // highlights it shows.
    const std::int32_t self = ThisProcess::pid();
    std::erase_if(windows, [self](const WindowInfo& window) { return window.ownerPID != self; });
    return windows;
}

QCoro::Task<> SelfTest::run() {
    printHeader();
    co_await measureEnumeration();

    // A fixture that cannot be launched ends the run at once, with a single FAIL line.
    const std::optional<RunningApplication> fixture = co_await launchFixture(fixturePath_, {}, this);
    if (!fixture) {
        check(false, "launch fixture", fixturePath_.toStdString());
        finish();
        co_return;
    }
    // Recorded before any later step, so an interrupt from here on ends it.
    fixtures_.push_back(*fixture);
    const std::int32_t pid = fixture->processIdentifier();

    std::vector<WindowInfo> windows;
    // Polls up to 40 times, 0.1 s apart (about 4 s), until at least 7 windows are listed; the
    // check below needs more than 6, which is the same threshold.
    for (int read = 0; read < 40; ++read) {
        windows = fixtureWindows(pid);
        if (windows.size() >= 7)
            break;
        co_await sleepSeconds(0.1);
    }
    check(windows.size() > 6, "fixture windows enumerated",
          std::to_string(windows.size()) + " on screen for PID " + std::to_string(pid));

    const std::vector<std::vector<WindowInfo>> groups = DuplicateDetector::duplicateGroups(windows);
    checkClassification(windows, groups);
    // The first duplicate group is used as the identical pair; with no groups the pair is empty
    // and ranking is not checked.
    const std::vector<WindowInfo> pair = groups.empty() ? std::vector<WindowInfo>{} : groups.front();
    if (!pair.empty())
        checkRanking(pair);

    const std::optional<ProcessDetails> details =
        co_await QtConcurrent::run([pid] { return ProcessMetadataService::details(pid, std::nullopt); });
    checkProcessFacts(details);
    checkProtectedSystemProcesses();
    // Also given an empty pair, in which case only the wide-window part is checked.
    checkClose(windows, pair);
    co_await inspectSessions(windows);

    if (details) {
        co_await restart(*details, *fixture);
    } else {
        // Nothing else would end it.
        fixture->forceTerminate();
    }
    co_await refusingFixture();
    measureMemory();
    finish();
}

void SelfTest::printHeader() {
    // One line gives the app version, the filled system-version wording and the build
    // architecture. The next lists each display as name, origin, size and a scale such as "@2.0x".
    print("Paneprobe self-test" + std::string(kSeparator) + DetailBuilder::appVersionString() + ", " +
          fill(SystemComponents::wording().systemVersion, {SystemComponents::systemVersion()}) + ", " +
          ProcessMetadataService::buildArchitecture());
    std::string displays = "Displays: ";
    bool first = true;
    for (const DisplayInfo& display : DisplayService::displays()) {
        if (!first)
            displays += "; ";
        first = false;
        displays += display.name + " " + display.frame.originText() + " " + display.frame.sizeText() + " @" +
                    scaleText(display.scale) + "x";
    }
    print(displays);
}

QCoro::Task<> SelfTest::measureEnumeration() {
    // The loops repeat the whole read, parse and filter path.
    auto timeEnumeration = [](Scope scope, int runs, std::size_t& count) {
        const Clock::time_point start = Clock::now();
        // count keeps the size from the last run. The average is the total time divided by the
        // number of runs: 50 runs in 25 ms give 0.50 ms.
        for (int run = 0; run < runs; ++run)
            count = WindowEnumerationService::windows(scope, true).size();
        return millisecondsSince(start) / runs;
    };
    std::size_t count = 0;
    double average = timeEnumeration(Scope::onScreen, 50, count);
    measure("on-screen enumeration",
            std::to_string(count) + " windows, " + decimal(average, 2) + " ms avg (50 runs)");
    average = timeEnumeration(Scope::all, 20, count);
    measure("full enumeration",
            std::to_string(count) + " windows, " + decimal(average, 2) + " ms avg (20 runs)");

    // The full list is read before the clock starts, so only the owner lookup, the display read
    // and row building are timed.
    const std::vector<WindowInfo> all = WindowEnumerationService::windows(Scope::all, true);
    const Clock::time_point start = Clock::now();
    const auto owners = OwnerDirectory::shared().owners(all);
    const std::vector<DisplayInfo> displays = DisplayService::displays();
    const std::vector<WindowRow> rows = WindowRowBuilder::rows(all, owners, displays);
    const double elapsed = millisecondsSince(start);
    measure("browser rows for " + std::to_string(rows.size()) + " windows (incl. owner lookup)",
            decimal(elapsed, 1) + " ms");
    // co_return makes this a coroutine even though it never suspends.
    co_return;
}

void SelfTest::checkClassification(const std::vector<WindowInfo>& windows,
                                   const std::vector<std::vector<WindowInfo>>& groups) {
    // Passes only for exactly one group of exactly two windows whose standardized size is within 3
    // of 100×132. For example, 101×130 passes, while two groups or a group of three fail.
    bool identical = groups.size() == 1 && groups.front().size() == 2;
    if (identical) {
        const Rect bounds = groups.front().front().bounds.standardized();
        identical = std::abs(bounds.size.width - 100) <= 3 && std::abs(bounds.size.height - 132) <= 3;
    }
    check(identical, "identical ~100\u00D7132 windows detected", groupsText(groups));
    // Each of the other three checks needs only one fixture window with that property.
    auto any = [&windows](auto predicate) { return std::any_of(windows.begin(), windows.end(), predicate); };
    check(any([](const WindowInfo& w) { return w.alpha == 0; }),
          "fully transparent window reported with alpha 0");
    check(any([](const WindowInfo& w) { return w.alpha > 0 && w.alpha < 0.1; }),
          "nearly transparent window reported");
    check(any([](const WindowInfo& w) { return w.layer == 3; }), "floating panel reported at layer 3");
}

// Ranks every on-screen window at the centre of the pair's first window, with system and
// transparent windows included and desktop windows excluded. It then checks that both windows of
// the pair are candidates and that the suggestion is one of them.
void SelfTest::checkRanking(const std::vector<WindowInfo>& pair) {
    const WindowInfo& first = pair.front();
    const Point point{first.bounds.midX(), first.bounds.midY()};
    const std::vector<WindowInfo> onScreen = WindowEnumerationService::windows(Scope::onScreen, true);
    // The ranker takes owner traits keyed by PID, gathered from the owners of the on-screen
    // windows.
    std::unordered_map<std::int32_t, OwnerTraits> traits;
    for (const auto& [pid, owner] : OwnerDirectory::shared().owners(onScreen))
        traits.emplace(pid, owner.traits);
    const std::vector<DisplayInfo> displays = DisplayService::displays();
    CandidateFilter filter;
    filter.includeSystem = true;
    filter.includeTransparent = true;
    filter.includeDesktop = false;
    const CandidateResult result =
        CandidateRanker::rank(onScreen, point, displays, traits, filter, RankingPreference::balanced);

    const bool both = std::all_of(pair.begin(), pair.end(), [&result](const WindowInfo& window) {
        return std::any_of(
            result.candidates.begin(), result.candidates.end(),
            [&window](const Candidate& candidate) { return candidate.window.id == window.id; });
    });
    check(both, "both identical windows are candidates at their centre",
          std::to_string(result.candidates.size()) + " candidates");

    const std::optional<Candidate> suggested = result.suggested();
    check(suggested && contains(pair, suggested->window.id), "suggestion is one of the identical windows",
          suggested
              ? "#" + std::to_string(suggested->window.id) + " " + std::string(label(suggested->category))
              : "none");

    // The insight context is filled in by hand for the pair's first window, with the fixture's
    // owner name and both owner traits false. Titles count as available only when screen recording
    // is granted.
    InsightContext context;
    context.window = first;
    context.allWindows = onScreen;
    context.windowsAtPoint = static_cast<std::int64_t>(result.candidates.size());
    context.displays = displays;
    context.owner = OwnerTraits{false, false};
    context.ownerName = "PaneprobeFixture";
    context.titlesAvailable = PermissionService::isGranted(PermissionService::Kind::screenRecording);
    const std::vector<Insight> insights = InsightEngine::insights(context);
    check(std::any_of(insights.begin(), insights.end(),
                      [](const Insight& insight) { return insight.kind == Insight::Kind::identicalBounds; }),
          "identical-bounds observation");
}

void SelfTest::checkProcessFacts(const std::optional<ProcessDetails>& details) {
    // The fixture's bundle identifier must be this program's identifier followed by ".fixture".
    // Without details, every check here fails and shows nil.
    check(details && details->bundleIdentifier == bundleIdentifier() + ".fixture", "bundle identifier",
          details ? orNil(details->bundleIdentifier) : "nil");
    check(details && details->executablePath && details->executablePath->ends_with(kFixtureExecutableSuffix),
          "executable path", details ? orNil(details->executablePath) : "nil");
    // Both fields must be present, and the owner must be this process's real user id.
    check(details && details->startMicros && details->uid && *details->uid == ThisProcess::realUid(),
          "start time and owner");
    if (!details)
        check(false, "ad-hoc signature recognised", "nil");
    else if (details->signing)
        check(details->signing->isAdHoc, "ad-hoc signature recognised", details->signing->status);
    else
        skip("ad-hoc signature recognised",
             "Linux has no code signing, so there is no signature to recognise");
    std::string architecture = details ? orNil(details->runningArchitecture) : "nil";
    // " (inferred)" is added when the architecture was flagged as inferred rather than read.
    if (details && details->architectureInferred)
        architecture += " (inferred)";
    check(details && details->runningArchitecture, "architecture", architecture);
    // The fixture must be allowed by the protection policy, unlike the system processes checked
    // next.
    check(details && ProtectionPolicy::evaluate(details->facts()).isAllowed(), "fixture may be managed");
    if (details) {
        // The identity built from the details is read again through LibProc for the same pid and
        // must match it.
        const ProcessIdentity expected{details->pid, details->startMicros, details->executablePath,
                                       details->bundleIdentifier};
        const IdentityCheck identity =
            IdentityValidator::check(expected, LibProc::identity(details->pid, details->bundleIdentifier));
        check(identity.isSame(), "identity re-validation");
    }
}

// Two passes: first the system window owners named in the profile, then the PIDs that own window
// frames. checked keeps a PID from being reported twice, and each process found must be refused by
// the protection policy.
void SelfTest::checkProtectedSystemProcesses() {
    const std::vector<WindowInfo> all = WindowEnumerationService::windows(Scope::all, true);
    const SystemProfile profile = SystemComponents::profile();
    std::vector<std::int32_t> checked;
    for (const std::string& name : profile.systemWindowOwners) {
        // Only the first window with that owner name is used; a name with no window, or with no
        // readable details, is passed over without a line.
        const auto window =
            std::find_if(all.begin(), all.end(), [name](const WindowInfo& w) { return w.ownerName == name; });
        if (window == all.end())
            continue;
        const std::optional<ProcessDetails> details = ProcessMetadataService::details(window->ownerPID, name);
        if (!details)
            continue;
        checked.push_back(details->pid);
        const Protection protection = ProtectionPolicy::evaluate(details->facts(), profile);
        check(!protection.isAllowed(), name + " protected", protection.reason().value_or(""));
    }
    // The running window manager, whatever it is called, by the frames it
    // holds the clients in: few managers announce themselves otherwise.
    for (const std::int32_t pid : SystemComponents::frameOwnerPids()) {
        if (std::find(checked.begin(), checked.end(), pid) != checked.end())
            continue;
        const std::optional<ProcessDetails> details = ProcessMetadataService::details(pid, std::nullopt);
        if (!details)
            continue;
        checked.push_back(pid);
        const Protection protection = ProtectionPolicy::evaluate(details->facts(), profile);
        // The process name is used for the check's title when present, otherwise the plain name.
        check(!protection.isAllowed(), details->processName.value_or(details->name) + " protected",
              protection.reason().value_or(""));
    }
}

void SelfTest::checkClose(const std::vector<WindowInfo>& fixtureWindows,
                          const std::vector<WindowInfo>& pair) {
    using Match = AccessibilityWindowService::Match;
    // With a pair, Close Window must be unavailable for its first window, since another window has
    // identical bounds.
    if (!pair.empty()) {
        const Match match = AccessibilityWindowService::closeAvailability(pair.front(), fixtureWindows);
        check(match.kind == Match::Kind::unavailable, "Close Window disabled for identical windows",
              match.reason);
    }

    // The first layer-0 fixture window wider than 500 is used for the availability check.
    const auto wide =
        std::find_if(fixtureWindows.begin(), fixtureWindows.end(), [](const WindowInfo& window) {
            return window.layer == 0 && window.bounds.standardized().size.width > 500;
        });
    const PlatformWording& wording = Wording::table();
    if (!PermissionService::isGranted(PermissionService::Kind::accessibility) ||
        wide == fixtureWindows.end()) {
        skip(kCloseSkipName, wording.closeCheckUnavailable);
        return;
    }
    const Match match = AccessibilityWindowService::closeAvailability(*wide, fixtureWindows);
    // The reasons that say the owner's windows could not be found at all.
    const std::string_view unreadable = wording.closeWindowsUnreadable;
    // The unreadable wording is matched by its text before %1, because the filled reason carries
    // the rest. When there is no %1, find gives npos and substr keeps the whole text.
    const bool noWindows = match.reason == wording.closeNoWindows ||
                           match.reason.starts_with(unreadable.substr(0, unreadable.find("%1")));
    // A unique match passes. A reason saying the owner's windows could not be found becomes a
    // SKIP, and any other reason is a FAIL.
    if (match.isUnique())
        check(true, "Close Window available for the regular titled window");
    else if (noWindows)
        skip(kCloseSkipName, fill(wording.closeCheckNoWindows, {match.reason}));
    else
        check(false, "Close Window available for the regular titled window", match.reason);
}

QCoro::Task<> SelfTest::inspectSessions(const std::vector<WindowInfo>& fixtureWindows) {
    auto ownCount = [] { return ownOnScreenWindows().size(); };
    auto beyondBefore = [this, &ownCount] {
        // The difference is signed: 3 windows against a before_ of 1 give "2", and fewer windows
        // than before give a negative number.
        return std::to_string(static_cast<long long>(ownCount()) - static_cast<long long>(before_));
    };
    // before_ is the baseline of this process's own on-screen windows; every later check compares
    // the current count with it.
    before_ = ownCount();
    const AppSettings defaults;

    // The completions may outlive this frame; what they set is shared.
    const auto ended = std::make_shared<bool>(false);
    const auto session =
        InspectionSession::create(defaults, [ended](std::optional<InspectionResult>) { *ended = true; });
    session->start();
    co_await sleepSeconds(0.5);
    const std::size_t screens = static_cast<std::size_t>(QGuiApplication::screens().size());
    // At least one new window per screen is expected while the session runs.
    check(ownCount() >= before_ + screens, "inspection overlays shown",
          beyondBefore() + " overlay windows on " + std::to_string(screens) + " display(s)");
    session->cancel();
    co_await sleepSeconds(0.4);
    check(*ended && ownCount() == before_, "no overlay left after cancel", beyondBefore() + " remaining");

    // Five sessions, each started and confirmed after 0.15 s; after a further 0.4 s the count must
    // be back to before_.
    for (int round = 0; round < 5; ++round) {
        const auto confirmed = InspectionSession::create(defaults, [](std::optional<InspectionResult>) {});
        confirmed->start();
        co_await sleepSeconds(0.15);
        confirmed->confirm();
    }
    co_await sleepSeconds(0.4);
    check(ownCount() == before_, "no overlay left after 5 confirmed sessions");

    // Kept alive only by itself.
    const auto delivered = std::make_shared<bool>(false);
    // The returned pointer is dropped at once, and the session is then reached only through
    // InspectionSession::current.
    InspectionSession::create(defaults, [delivered](std::optional<InspectionResult>) {
        *delivered = true;
    })->start();
    co_await sleepSeconds(0.4);
    check(InspectionSession::current() != nullptr, "session alive without an outside reference");
    if (const auto current = InspectionSession::current())
        current->confirm();
    co_await sleepSeconds(0.4);
    check(*delivered && ownCount() == before_, "unreferenced session confirms and cleans up");

    // Each completion writes into a shared slot, which stays alive as long as the completion
    // holding it.
    auto storeInto = [](std::shared_ptr<std::optional<InspectionResult>> store) {
        return [store](std::optional<InspectionResult> result) { *store = std::move(result); };
    };
    auto captured = std::make_shared<std::optional<InspectionResult>>();
    TimedCaptureSession::create(defaults, 1, storeInto(captured))->start();
    co_await sleepSeconds(1.6);
    check(captured->has_value() && ownCount() == before_,
          "unreferenced timed capture delivers and cleans up");

    // A fresh slot, so the previous capture's result cannot satisfy this check.
    captured = std::make_shared<std::optional<InspectionResult>>();
    const auto timed = TimedCaptureSession::create(defaults, 1, storeInto(captured));
    timed->start();
    co_await sleepSeconds(1.6);
    const std::optional<InspectionResult>& result = *captured;
    check(result && result->origin == InspectionResult::Origin::timed, "timed capture delivers a result",
          std::to_string(result ? static_cast<long long>(result->ranking.candidates.size()) : -1LL) +
              " candidates");
    check(ownCount() == before_, "no countdown badge left");

    if (!fixtureWindows.empty()) {
        // Exactly one more own window is expected 0.1 s after the flash, and none a further 0.6 s
        // later.
        HighlightFlasher::shared().flash(fixtureWindows.front(), QStringLiteral("Fixture"), QIcon(), defaults,
                                         0.3);
        co_await sleepSeconds(0.1);
        check(ownCount() == before_ + 1, "browser highlight shown");
        co_await sleepSeconds(0.6);
        check(ownCount() == before_, "browser highlight removed");
    }
}

QCoro::Task<> SelfTest::restart(const ProcessDetails& details, const RunningApplication& fixture) {
    using Kind = RestartCoordinator::Phase::Kind;
    const std::int32_t pid = details.pid;
    RestartCoordinator coordinator(details);
    coordinator.start();
    RestartCoordinator::Phase phase = coordinator.phase();
    // Polls every 0.1 s, up to 99 more reads (about 10 s), until the phase is finished or failed.
    for (int reads = 1; reads < 100 && phase.kind() != Kind::finished && phase.kind() != Kind::failed;
         ++reads) {
        co_await sleepSeconds(0.1);
        phase = coordinator.phase();
    }

    // Any other final phase, including one still waiting when polling stops, is a FAIL with its
    // phase text, and the original fixture is force-terminated.
    if (phase.kind() != Kind::finished) {
        check(false, "restart", phaseText(phase));
        fixture.forceTerminate();
        co_return;
    }
    const std::int32_t newPID = phase.newPID();
    // The relaunched instance joins fixtures_, so an interrupt ends it too.
    if (const auto relaunched = RunningApplications::withProcessIdentifier(newPID))
        fixtures_.push_back(*relaunched);
    // The old instance counts as gone if the new PID differs and the old PID no longer exists, or
    // if the service reports it exited.
    const bool probeSaysGone = newPID != pid && !ProcessHandle::exists(pid);
    check(probeSaysGone || ProcessManagementService::hasExited(details), "restart relaunched a new instance",
          "PID " + std::to_string(pid) + " \u2192 " + std::to_string(newPID));
    co_await sleepSeconds(1);
    // One second later the old PID must own no on-screen windows.
    check(fixtureWindows(pid).empty(), "old windows gone after restart");

    const std::optional<RunningApplication> relaunched = RunningApplications::withProcessIdentifier(newPID);
    if (!relaunched)
        co_return;
    // terminate is a polite request; up to 30 polls, 0.1 s apart (about 3 s), wait for it to take
    // effect.
    relaunched->terminate();
    bool terminated = relaunched->isTerminated();
    for (int sleeps = 0; !terminated && sleeps < 30; ++sleeps) {
        co_await sleepSeconds(0.1);
        terminated = relaunched->isTerminated();
    }
    check(terminated, "relaunched fixture quits gracefully");
}

// Launches a fixture told to refuse quitting. It checks that a polite quit is not reported as an
// exit within 2 s, that force quit ends the process within 3 s, and that a request on the exited
// process is refused.
QCoro::Task<> SelfTest::refusingFixture() {
    const std::optional<RunningApplication> refusing =
        co_await launchFixture(fixturePath_, refusingArguments(), this);
    if (!refusing)
        co_return;
    fixtures_.push_back(*refusing);
    co_await sleepSeconds(1);
    const std::optional<ProcessDetails> details =
        ProcessMetadataService::details(refusing->processIdentifier(), std::nullopt);
    if (!details) {
        // It ignores polite requests and would outlive the self-test.
        refusing->forceTerminate();
        co_return;
    }
    (void)ProcessManagementService::requestQuit(*details);
    check(!co_await waitForExit(*details, std::chrono::milliseconds(2000), this),
          "refusing app is not reported as exited");
    // A failed force quit adds a FAIL with the service's message; the wait that follows still
    // decides the exit check.
    if (const auto forced = ProcessManagementService::forceQuit(*details); !forced)
        check(false, "force quit", forced.error().message);
    check(co_await waitForExit(*details, std::chrono::milliseconds(3000), this),
          "force quit ends the process");
    check(!ProcessManagementService::requestQuit(*details), "action on exited process refused");
}

void SelfTest::measureMemory() {
    // No line is printed when the resident size cannot be read.
    if (const auto bytes = ProcFs::residentBytes())
        measure("resident memory after self-test", DetailBuilder::byteCount(std::int64_t(*bytes)));
}

} // namespace paneprobe
