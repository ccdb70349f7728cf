/*
 * Turns one window's record, its process details and the display list into the ordered rows of the
 * detail pane, then packages those rows with insights and neighbouring windows into a report. Each
 * row carries a key, a label, a value, whether that value was reported or inferred, a section, a
 * note, a sensitivity kind and an advanced flag. A missing value is kept as an absent optional
 * rather than dropped. Platform-specific labels and notes come from the wording table. Byte
 * counts, numbers and dates go through the helpers at the end.
 */
#include "app/services/DetailBuilder.h"

#include "app/services/Wording.h"
#include "core/FixedPoint.h"
#include "core/WindowClassifier.h"
#include "platform/desktop/SystemComponents.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace paneprobe {

namespace {

std::string decimal(std::int64_t value) {
    return std::to_string(value);
}

std::optional<std::string> stateText(const std::optional<std::int64_t>& value,
                                     std::initializer_list<const char*> names) {
    if (!value) {
        return std::nullopt;
    }
    if (*value >= 0 && static_cast<std::size_t>(*value) < names.size()) {
        // Names a state by its index in names: 1 with {"None", "Read-only", "Read-write"} gives
        // "Read-only (1)". A negative or out-of-range value such as 7 stays a bare "7", and no
        // value stays absent.
        return std::string(names.begin()[*value]) + " (" + decimal(*value) + ")";
    }
    return decimal(*value);
}

// Decimal, and hexadecimal as xwininfo prints it, so the ID matches what the
// X tools show: "4194314 (0x40000a)".
std::string windowIDText(std::uint32_t id) {
    // Room for "0x", the eight hex digits of any 32-bit ID and the terminator.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(id));
    return decimal(id) + " (" + hex + ")";
}

std::optional<std::string> yesNo(std::optional<bool> value) {
    // An unknown flag stays absent rather than becoming "No".
    if (!value) {
        return std::nullopt;
    }
    return *value ? "Yes" : "No";
}

} // namespace

namespace DetailBuilder {

std::vector<DetailProperty> properties(const WindowInfo& window, const std::optional<ProcessDetails>& process,
                                       const std::vector<DisplayInfo>& displays, bool titlesAvailable) {
    using Section = DetailProperty::Section;
    using Source = DetailProperty::Source;
    using Sensitivity = DetailProperty::Sensitivity;
    // Null when the details, or their signing part, are missing; the lambdas below read through
    // these pointers.
    const ProcessDetails* p = process ? &*process : nullptr;
    const SigningInfo* signing = p && p->signing ? &*p->signing : nullptr;
    const std::optional<std::string> notReported = "Not reported";
    const PlatformWording& wording = Wording::table();
    // A desktop entry stands for the bundle of an application without one.
    const bool desktopEntry = p && p->bundlePath && p->bundlePath->ends_with(".desktop");
    // The note for a missing version or build. A desktop-entry path, any other bundle path, and no
    // bundle path at all (including no process details) each get their own wording.
    const std::optional<std::string> notInPlist = desktopEntry         ? wording.notInDesktopEntry
                                                  : p && p->bundlePath ? wording.notInBundle
                                                                       : wording.noBundleVersion;
    const std::optional<std::string> none;

    std::vector<DetailProperty> list;
    // 34 is the most rows this function adds: 31 are always added, plus the video-memory row and
    // two more display rows when a display matches.
    list.reserve(34);
    auto add = [&list](const char* key, const char* label, std::optional<std::string> value, Source source,
                       Section section, std::optional<std::string> note,
                       Sensitivity sensitivity = Sensitivity::none, bool advanced = false) {
        list.emplace_back(key, label, std::move(value), source, section, std::move(note), sensitivity,
                          advanced);
    };
    // A value of the process details; absent without them.
    auto fromProcess = [p](auto read) -> std::optional<std::string> {
        if (!p) {
            return std::nullopt;
        }
        return read(*p);
    };

    // Application
    add("app.name", "Application", p ? std::optional<std::string>(p->name) : window.ownerName,
        Source::reported, Section::application, none);
    // The note is "Not reported" when there are no details or the process has an application
    // record; only a process without one gets the not-an-application wording.
    add("app.bundleID", wording.bundleIdentifierLabel.c_str(),
        fromProcess([](auto& d) { return d.bundleIdentifier; }), Source::reported, Section::application,
        (!p || p->hasAppRecord) ? "Not reported" : wording.notAnApplication);
    add("app.path", "Application path", fromProcess([](auto& d) { return d.bundlePath; }), Source::reported,
        Section::application, wording.noBundlePath, Sensitivity::path);
    add("app.version", "Version", fromProcess([](auto& d) { return d.version; }), Source::reported,
        Section::application, notInPlist);
    add("app.build", "Build", fromProcess([](auto& d) { return d.build; }), Source::reported,
        Section::application, notInPlist);
    add("app.policy", "Activation policy", fromProcess([](auto& d) { return d.activationPolicy; }),
        Source::reported, Section::application,
        "No application record (not registered with the window server as an app)", Sensitivity::none, true);

    // Window
    const Rect& bounds = window.bounds;
    // When titles are available, a missing title is explained as an untitled window; otherwise the
    // platform's untitled note is used.
    add("win.title", "Window title", window.displayTitle(), Source::reported, Section::window,
        titlesAvailable ? "The window has no title" : wording.untitledNote, Sensitivity::title);
    add("win.id", "Window ID", windowIDText(window.id), Source::reported, Section::window, none);
    // Without an owner PID, the text "Not reported" becomes the row's value, not its note.
    add("win.pid", "Process ID", window.hasOwnerPID() ? std::to_string(window.ownerPID) : "Not reported",
        Source::reported, Section::window, none);
    add("win.position", "Position", bounds.originText(), Source::reported, Section::window,
        wording.positionNote);
    add("win.size", "Size", fill(wording.sizeWithUnit, {bounds.sizeText()}), Source::reported,
        Section::window, none);
    add("win.onscreen", "On screen", window.isOnScreen ? "Yes" : "No", Source::reported, Section::window,
        wording.onScreenNote);
    add("win.layer", "Layer", WindowLevel::describe(window.layer), Source::reported, Section::window, none);
    add("win.alpha", "Opacity", fixedPoint(window.alpha, 2), Source::reported, Section::window, none);
    // Shows each axis as its minimum and maximum joined by an ellipsis, with each number passed
    // through fmt.
    add("win.bounds", "Global bounds",
        "x " + fmt(bounds.minX()) + "\u2026" + fmt(bounds.maxX()) + ", y " + fmt(bounds.minY()) + "\u2026" +
            fmt(bounds.maxY()),
        Source::reported, Section::window, none, Sensitivity::none, true);
    // A missing memory figure stays absent; a present one goes through byteCount, so 0 shows as
    // "Zero KB".
    add("win.memory", "Window memory",
        window.memoryUsage ? std::optional<std::string>(byteCount(*window.memoryUsage)) : std::nullopt,
        Source::reported, Section::window, wording.windowServerNote, Sensitivity::none, true);
    add("win.sharing", "Sharing state", stateText(window.sharingState, {"None", "Read-only", "Read-write"}),
        Source::reported, Section::window, notReported, Sensitivity::none, true);
    add("win.store", "Backing store", stateText(window.storeType, {"Retained", "Non-retained", "Buffered"}),
        Source::reported, Section::window, notReported, Sensitivity::none, true);
    // Added only when the flag is known, so yesNo never returns absent here; otherwise the row is
    // left out entirely.
    if (window.backingInVideoMemory) {
        add("win.vram", "Backing in video memory", yesNo(window.backingInVideoMemory), Source::reported,
            Section::window, none, Sensitivity::none, true);
    }

    // Display
    if (const auto display = Geometry::displayFor(bounds, displays)) {
        // The frame and coverage rows exist only for a matched display. The name is marked
        // inferred because the display is chosen by overlap, and a scale of 2 shows as "@2x" in
        // the frame.
        add("disp.name", "Display", display->name + (display->isPrimary ? " (main)" : ""), Source::inferred,
            Section::display, "The display holding most of the window's area");
        add("disp.frame", "Display frame",
            display->frame.originText() + ", " + display->frame.sizeText() + " @" + fmt(display->scale) + "x",
            Source::reported, Section::display, none, Sensitivity::none, true);
        // The coverage fraction is scaled to a percentage with one decimal.
        add("disp.coverage", "Display coverage",
            fixedPoint(Geometry::coverage(display->frame, bounds) * 100, 1) + " %", Source::inferred,
            Section::display, "Window area \u00F7 display area", Sensitivity::none, true);
    } else {
        // With no display holding the window, only the name row is added, and it has no value.
        add("disp.name", "Display", std::nullopt, Source::reported, Section::display,
            "The window is outside every connected display");
    }

    // Process
    add("proc.exe", "Executable", fromProcess([](auto& d) { return d.executablePath; }), Source::reported,
        Section::process, "Not reported (the process may have exited or be protected)", Sensitivity::path);
    // The shared dateFormatter formats the date in the user's locale; a missing launch date stays
    // absent.
    add("proc.launch", "Launched", fromProcess([](auto& d) -> std::optional<std::string> {
            if (!d.launchDate) {
                return std::nullopt;
            }
            return dateFormatter().string(*d.launchDate);
        }),
        Source::reported, Section::process, notReported);
    add("proc.parent", "Parent process", fromProcess([](auto& d) -> std::optional<std::string> {
            if (!d.ppid) {
                return std::nullopt;
            }
            // A parent with no known name shows as "? (1)" for PID 1.
            return d.parentName.value_or("?") + " (" + std::to_string(*d.ppid) + ")";
        }),
        Source::reported, Section::process, notReported, Sensitivity::none, true);
    add("proc.user", "Owning user", fromProcess([](auto& d) -> std::optional<std::string> {
            if (!d.uid) {
                return std::nullopt;
            }
            // Without a user name, the literal "uid" stands in, as in "uid (501)".
            return d.userName.value_or("uid") + " (" + std::to_string(*d.uid) + ")";
        }),
        Source::reported, Section::process, notReported, Sensitivity::user, true);
    // An inferred architecture changes both the source and the note of the row.
    const bool archInferred = p && p->architectureInferred;
    add("proc.arch", "Running architecture", fromProcess([](auto& d) { return d.runningArchitecture; }),
        archInferred ? Source::inferred : Source::reported, Section::process,
        archInferred ? wording.inferredArchNote : "Not reported", Sensitivity::none, true);
    add("proc.translated", wording.translationLabel.c_str(),
        fromProcess([&wording](auto& d) -> std::optional<std::string> {
            if (!d.translated) {
                return std::nullopt;
            }
            // An unknown translation state stays absent; false reads "No (native)", and true uses
            // the platform wording.
            return *d.translated ? wording.translatedYes : "No (native)";
        }),
        Source::reported, Section::process, notReported, Sensitivity::none, true);
    add("proc.binaryArch", "Executable contains", fromProcess([](auto& d) -> std::optional<std::string> {
            // An empty list stays absent; otherwise the names are joined with ", ", as in "x86_64,
            // arm64".
            if (d.binaryArchitectures.empty()) {
                return std::nullopt;
            }
            std::string joined;
            for (const std::string& architecture : d.binaryArchitectures) {
                joined += (joined.empty() ? "" : ", ") + architecture;
            }
            return joined;
        }),
        Source::reported, Section::process, "Could not read the executable", Sensitivity::none, true);
    add("proc.system", wording.systemComponentLabel.c_str(),
        fromProcess([](auto& d) { return yesNo(d.isSystem); }), Source::inferred, Section::process,
        "From the executable location and platform signature", Sensitivity::none, true);

    // Signing
    auto fromSigning = [signing](auto read) -> std::optional<std::string> {
        if (!signing) {
            return std::nullopt;
        }
        return read(*signing);
    };
    // fromSigning works like fromProcess for the signing part: it is absent when either the
    // details or their signing part is missing.
    add("sign.status", "Signature", fromSigning([](auto& s) { return std::optional<std::string>(s.status); }),
        Source::reported, Section::signing, "Signing information unavailable", Sensitivity::none, true);
    add("sign.authority", "Signed by", fromSigning([](auto& s) -> std::optional<std::string> {
            // Ad-hoc takes precedence over any authority, and a signature without one shows an em
            // dash, so this row is absent only when signing information is missing.
            if (s.isAdHoc) {
                return "Ad-hoc (no certificate)";
            }
            return s.authority.value_or("\u2014");
        }),
        Source::reported, Section::signing, "Unavailable", Sensitivity::none, true);
    // The note names the platform team only for a platform binary, and only when the wording table
    // has that text.
    add("sign.team", "Team identifier", fromSigning([](auto& s) { return s.teamIdentifier; }),
        Source::reported, Section::signing,
        signing && signing->isPlatformBinary && wording.platformBinaryTeam ? *wording.platformBinaryTeam
                                                                           : "Not present",
        Sensitivity::none, true);
    add("sign.id", "Signing identifier", fromSigning([](auto& s) { return s.identifier; }), Source::reported,
        Section::signing, "Not present", Sensitivity::none, true);
    return list;
}

DiagnosticReport report(const WindowInfo& window, const std::optional<ProcessDetails>& process,
                        const std::vector<DetailProperty>& properties, const std::vector<Insight>& insights,
                        const std::vector<Candidate>& candidates) {
    DiagnosticReport report;
    // Generator, time and system version are all taken at call time, so two reports of the same
    // window differ in these fields.
    report.generator = appVersionString();
    report.generatedAt = std::chrono::system_clock::now();
    report.macOS = SystemComponents::systemVersion();
    // The subject name falls back from the process name to the window's owner to "Unknown", giving
    // e.g. "<name> – window 42".
    const std::string name = process ? process->name : window.ownerName.value_or("Unknown");
    report.subject = name + " \u2013 window " + std::to_string(window.id);
    // Rows are copied as given; only each insight's message is kept.
    report.properties = properties;
    for (const Insight& insight : insights) {
        report.insights.push_back(insight.message);
    }
    for (const Candidate& candidate : candidates) {
        const WindowInfo& w = candidate.window;
        DiagnosticReport::Neighbour neighbour;
        neighbour.windowID = w.id;
        neighbour.pid = w.ownerPID;
        // Each candidate becomes a neighbour; an owner without a name shows its PID text instead.
        neighbour.owner = w.ownerName.value_or(w.pidText());
        neighbour.bounds = w.bounds.originText() + ", " + w.bounds.sizeText();
        neighbour.layer = w.layer;
        neighbour.alpha = w.alpha;
        neighbour.category = std::string(label(candidate.category));
        report.windowsAtPoint.push_back(std::move(neighbour));
    }
    // Always unredacted here; exportReport applies redaction to a copy when asked.
    report.redacted = false;
    return report;
}

std::string fmt(double value) {
    return Rect::fmt(value);
}

std::string byteCount(std::int64_t bytes, const QLocale& locale) {
    // Zero has its own wording and is never shown as "0 bytes".
    if (bytes == 0) {
        return "Zero KB";
    }
    const double magnitude = std::abs(static_cast<double>(bytes));
    // Below 1024, counts are exact, with the singular only for 1 or -1: 512 gives "512 bytes".
    if (magnitude < 1024) {
        const QString count = locale.toString(static_cast<qlonglong>(bytes));
        return (count + (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"))).toStdString();
    }
    static constexpr const char* units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    std::size_t unit = 0;
    double scaled = static_cast<double>(bytes) / 1024;
    // Divides by 1024 until the value is under 1024 or the last unit is reached, so no 64-bit
    // count goes past EB.
    while (unit + 1 < std::size(units) && std::abs(scaled) >= 1024) {
        scaled /= 1024;
        ++unit;
    }
    // KB shows no decimals, MB one, GB and above two: 1536 bytes is 1.5 KB and rounds to "2 KB",
    // while 1572864 bytes gives "1.5 MB".
    int decimals = unit == 0 ? 0 : unit == 1 ? 1 : 2;
    // Trailing zeros are dropped: 1.50 GB is "1.5 GB", 2.00 GB is "2 GB".
    auto rounded = std::llround(scaled * std::pow(10, decimals));
    // Strips zeros from the rounded integer: 2 GB rounds to 200 at two decimals, then 20, then 2,
    // leaving 0 decimals.
    while (decimals > 0 && rounded % 10 == 0) {
        rounded /= 10;
        --decimals;
    }
    const double shown = static_cast<double>(rounded) / std::pow(10, decimals);
    return (locale.toString(shown, 'f', decimals) + u' ' + QLatin1String(units[unit])).toStdString();
}

const DateFormatter& dateFormatter() {
    // Built on the first call with the system locale; locale changes after that are not picked up.
    static const DateFormatter formatter(QLocale::system());
    return formatter;
}

} // namespace DetailBuilder

} // namespace paneprobe
