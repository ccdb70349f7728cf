// The detail property catalogue, the report record and the version, date,
// number and byte-count texts.
#include "app/services/DetailBuilder.h"
#include "app/services/DisplayService.h"
#include "app/services/ProcessMetadataService.h"
#include "app/services/WindowEnumerationService.h"
#include "platform/desktop/SystemComponents.h"
#include "tests/support/FixtureProcess.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <cstdio>
#include <regex>
#include <tuple>

#include <sys/utsname.h>
#include <unistd.h>

namespace paneprobe {
namespace {

using Section = DetailProperty::Section;
using Source = DetailProperty::Source;
using Sensitivity = DetailProperty::Sensitivity;

// Linear search that returns a pointer to the first row whose key matches, or nullptr when no row
// has it. The pointer points into the list, so the list must outlive it. Callers that dereference
// the result straight away depend on the key being in the catalogue.
const DetailProperty* property(const std::vector<DetailProperty>& list, std::string_view key) {
    for (const DetailProperty& p : list) {
        if (p.key == key) {
            return &p;
        }
    }
    return nullptr;
}

// Collects the keys in catalogue order, so two lists can be compared for the same rows in the same
// sequence.
std::vector<std::string> keys(const std::vector<DetailProperty>& list) {
    std::vector<std::string> result;
    for (const DetailProperty& p : list) {
        result.push_back(p.key);
    }
    return result;
}

// Builds a system_clock instant from UTC calendar fields, going through Qt's milliseconds since
// the epoch. For example, utc(2026, 1, 2, 3, 4, 5) is the launch instant used by sampleProcess and
// by the expected "Launched" row.
std::chrono::system_clock::time_point utc(int year, int month, int day, int hour, int minute, int second) {
    const QDateTime date(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(date.toMSecsSinceEpoch()));
}

// The values are picked so that each formatted row can be worked out by hand. The padded title
// with a newline is expected back trimmed as "Quarterly Plan". Id 4242 is 0x1092. Bounds (100, 50,
// 800, 600) give the global range x 100…900 and y 50…650. Alpha 0.5 prints as "0.50".
WindowInfo sampleWindow() {
    WindowInfo w;
    w.id = 4242;
    w.ownerPID = 321;
    w.ownerName = "Owner App";
    w.title = "  Quarterly Plan\n";
    w.bounds = Rect(100, 50, 800, 600);
    w.layer = 3;
    w.alpha = 0.5;
    w.isOnScreen = true;
    return w;
}

// Each field feeds one expected row. Parent "init" with ppid 1 gives "init (1)". User "sam" with
// uid 1000 gives "sam (1000)". The two binary architectures are joined as "x86_64, arm64". The
// signing fields appear in the rows as identifier, team, authority and status, with both flags
// false.
ProcessDetails sampleProcess() {
    ProcessDetails p;
    p.pid = 321;
    p.name = "Sample";
    p.bundleIdentifier = "com.example.sample";
    p.bundlePath = "/opt/Sample.app";
    p.executablePath = "/opt/Sample.app/Contents/MacOS/Sample";
    p.version = "2.1";
    p.build = "210";
    p.activationPolicy = "Regular (taskbar app)";
    p.hasAppRecord = true;
    p.isRegularApp = true;
    p.launchDate = utc(2026, 1, 2, 3, 4, 5);
    p.ppid = 1;
    p.parentName = "init";
    p.uid = 1000;
    p.userName = "sam";
    p.translated = false;
    p.runningArchitecture = "x86_64";
    p.binaryArchitectures = {"x86_64", "arm64"};
    p.signing = SigningInfo{
        "com.example.sample", "TEAM123", "Developer ID Application: Example", false, false, "Valid"};
    p.isSystem = false;
    return p;
}

// The left display sits at negative x with scale 1. The built-in one is at the origin with scale 2
// and its last field set, which the rows show as "(main)" and "@2x". The sample window lies wholly
// inside the built-in display, so coverage is 800×600 ÷ 1600×1000 = 480000 ÷ 1600000 = 30.0 %.
const std::vector<DisplayInfo> kDisplays = {
    {1, "Left", Rect(-1920, 0, 1920, 1080), 1.0, false},
    {2, "Built-in", Rect(0, 0, 1600, 1000), 2.0, true},
};

// Mirrors the DetailProperty constructor arguments in the same order, so the expected catalogue
// can be written as one compact table.
struct Row {
    const char* key;
    const char* label;
    std::optional<std::string> value;
    Source source;
    Section section;
    std::optional<std::string> note;
    Sensitivity sensitivity;
    bool advanced;
};

// Compares the whole catalogue row by row by index, so order matters as well as content. The 33
// rows are 6 application, 12 window, 3 display, 8 process and 4 signing rows. Several rows carry
// their fallback note even though a value is present, for example app.bundleID's "Not reported".
// The note does not depend on whether the value exists.
TEST(DetailBuilderTest, CatalogueOfAFullyDescribedWindow) {
    const auto list = DetailBuilder::properties(sampleWindow(), sampleProcess(), kDisplays, true);
    // Formatted with the same shared formatter, so the expectation follows the machine's locale
    // and time zone instead of a fixed text.
    const std::string launched = DetailBuilder::dateFormatter().string(utc(2026, 1, 2, 3, 4, 5));
    const Row rows[] = {
        {"app.name", "Application", "Sample", Source::reported, Section::application, std::nullopt,
         Sensitivity::none, false},
        {"app.bundleID", "Application ID", "com.example.sample", Source::reported, Section::application,
         "Not reported", Sensitivity::none, false},
        {"app.path", "Application path", "/opt/Sample.app", Source::reported, Section::application,
         "No desktop entry for this program", Sensitivity::path, false},
        {"app.version", "Version", "2.1", Source::reported, Section::application,
         "Not in the application bundle", Sensitivity::none, false},
        {"app.build", "Build", "210", Source::reported, Section::application, "Not in the application bundle",
         Sensitivity::none, false},
        {"app.policy", "Activation policy", "Regular (taskbar app)", Source::reported, Section::application,
         "No application record (not registered with the window server as an app)", Sensitivity::none, true},
        {"win.title", "Window title", "Quarterly Plan", Source::reported, Section::window,
         "The window has no title", Sensitivity::title, false},
        {"win.id", "Window ID", "4242 (0x1092)", Source::reported, Section::window, std::nullopt,
         Sensitivity::none, false},
        {"win.pid", "Process ID", "321", Source::reported, Section::window, std::nullopt, Sensitivity::none,
         false},
        {"win.position", "Position", "X=100, Y=50", Source::reported, Section::window,
         "Global coordinates, pixels, origin top-left of the main display", Sensitivity::none, false},
        {"win.size", "Size", "800 \u00D7 600 pixels", Source::reported, Section::window, std::nullopt,
         Sensitivity::none, false},
        {"win.onscreen", "On screen", "Yes", Source::reported, Section::window,
         "As reported by the X server; occluded windows still count as on screen", Sensitivity::none, false},
        {"win.layer", "Layer", "3 (Floating)", Source::reported, Section::window, std::nullopt,
         Sensitivity::none, false},
        {"win.alpha", "Opacity", "0.50", Source::reported, Section::window, std::nullopt, Sensitivity::none,
         false},
        {"win.bounds", "Global bounds", "x 100\u2026900, y 50\u2026650", Source::reported, Section::window,
         std::nullopt, Sensitivity::none, true},
        {"win.memory", "Window memory", std::nullopt, Source::unavailable, Section::window,
         "Not reported by the X server", Sensitivity::none, true},
        {"win.sharing", "Sharing state", std::nullopt, Source::unavailable, Section::window, "Not reported",
         Sensitivity::none, true},
        {"win.store", "Backing store", std::nullopt, Source::unavailable, Section::window, "Not reported",
         Sensitivity::none, true},
        {"disp.name", "Display", "Built-in (main)", Source::inferred, Section::display,
         "The display holding most of the window's area", Sensitivity::none, false},
        {"disp.frame", "Display frame", "X=0, Y=0, 1600 \u00D7 1000 @2x", Source::reported, Section::display,
         std::nullopt, Sensitivity::none, true},
        {"disp.coverage", "Display coverage", "30.0 %", Source::inferred, Section::display,
         "Window area \u00F7 display area", Sensitivity::none, true},
        {"proc.exe", "Executable", "/opt/Sample.app/Contents/MacOS/Sample", Source::reported,
         Section::process, "Not reported (the process may have exited or be protected)", Sensitivity::path,
         false},
        {"proc.launch", "Launched", launched, Source::reported, Section::process, "Not reported",
         Sensitivity::none, false},
        {"proc.parent", "Parent process", "init (1)", Source::reported, Section::process, "Not reported",
         Sensitivity::none, true},
        {"proc.user", "Owning user", "sam (1000)", Source::reported, Section::process, "Not reported",
         Sensitivity::user, true},
        {"proc.arch", "Running architecture", "x86_64", Source::reported, Section::process, "Not reported",
         Sensitivity::none, true},
        {"proc.translated", "Binary translation", "No (native)", Source::reported, Section::process,
         "Not reported", Sensitivity::none, true},
        {"proc.binaryArch", "Executable contains", "x86_64, arm64", Source::reported, Section::process,
         "Could not read the executable", Sensitivity::none, true},
        {"proc.system", "System component", "No", Source::inferred, Section::process,
         "From the executable location and platform signature", Sensitivity::none, true},
        {"sign.status", "Signature", "Valid", Source::reported, Section::signing,
         "Signing information unavailable", Sensitivity::none, true},
        {"sign.authority", "Signed by", "Developer ID Application: Example", Source::reported,
         Section::signing, "Unavailable", Sensitivity::none, true},
        {"sign.team", "Team identifier", "TEAM123", Source::reported, Section::signing, "Not present",
         Sensitivity::none, true},
        {"sign.id", "Signing identifier", "com.example.sample", Source::reported, Section::signing,
         "Not present", Sensitivity::none, true},
    };
    // Checking the size first keeps rows[i] in range for the loop below.
    ASSERT_EQ(list.size(), std::size(rows));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Row& r = rows[i];
        // Names the key in any failure message, since the index alone would not say which row
        // differs.
        SCOPED_TRACE(r.key);
        EXPECT_EQ(list[i], DetailProperty(r.key, r.label, r.value, r.source, r.section, r.note, r.sensitivity,
                                          r.advanced));
    }
}

// Without process details the catalogue keeps all 33 rows. Only app.name still gets a value, taken
// from the window's owner name. Every other application, process and signing row is left without a
// value, marked unavailable, and given a note.
TEST(DetailBuilderTest, WithoutProcessDetailsEveryProcessRowIsAbsentWithItsNote) {
    const auto list = DetailBuilder::properties(sampleWindow(), std::nullopt, kDisplays, true);
    ASSERT_EQ(list.size(), 33u);
    EXPECT_EQ(property(list, "app.name")->value, "Owner App");
    EXPECT_EQ(property(list, "app.bundleID")->note, "Not reported");
    EXPECT_EQ(property(list, "proc.arch")->note, "Not reported");
    EXPECT_EQ(property(list, "sign.team")->note, "Not present");
    for (const DetailProperty& p : list) {
        if (p.key != "app.name" &&
            (p.key.starts_with("app.") || p.key.starts_with("proc.") || p.key.starts_with("sign."))) {
            SCOPED_TRACE(p.key);
            EXPECT_EQ(p.value, std::nullopt);
            EXPECT_EQ(p.source, Source::unavailable);
            EXPECT_TRUE(p.note);
        }
    }
    // With neither process details nor an owner name, app.name has nothing to fall back on and
    // stays empty.
    WindowInfo ownerless = sampleWindow();
    ownerless.ownerName.reset();
    EXPECT_EQ(
        property(DetailBuilder::properties(ownerless, std::nullopt, kDisplays, true), "app.name")->value,
        std::nullopt);
}

// A process with no app record and no bundle identifier gets "Not a desktop application" instead
// of the usual "Not reported".
TEST(DetailBuilderTest, ConditionalValuesAndNotes) {
    ProcessDetails daemon = sampleProcess();
    daemon.hasAppRecord = false;
    daemon.bundleIdentifier.reset();
    EXPECT_EQ(
        property(DetailBuilder::properties(sampleWindow(), daemon, kDisplays, true), "app.bundleID")->note,
        "Not a desktop application");

    // A title made only of whitespace counts as no title. The fourth argument of properties
    // decides which of the two notes below is used.
    WindowInfo untitled = sampleWindow();
    untitled.title = " ";
    EXPECT_EQ(
        property(DetailBuilder::properties(untitled, std::nullopt, kDisplays, false), "win.title")->note,
        "The X server reports no title for this window");
    EXPECT_EQ(property(DetailBuilder::properties(untitled, std::nullopt, kDisplays, true), "win.title")->note,
              "The window has no title");

    // Where a missing version would have come from: the desktop entry, the
    // bundle, or nothing at all.
    const std::pair<std::optional<std::string>, const char*> versionSources[] = {
        {"/usr/share/applications/org.example.Sample.desktop", "Not in the desktop entry"},
        {"/opt/Sample.app", "Not in the application bundle"},
        {std::nullopt, "Not reported (no desktop entry)"},
    };
    // The bundle path decides the note for a missing version and build. A .desktop file path names
    // the desktop entry, any other path names the application bundle, and no path gives "Not
    // reported (no desktop entry)". The app.path note stays the same in all three cases.
    for (const auto& [bundlePath, note] : versionSources) {
        ProcessDetails described = sampleProcess();
        described.bundlePath = bundlePath;
        described.version.reset();
        described.build.reset();
        const auto list = DetailBuilder::properties(sampleWindow(), described, kDisplays, true);
        for (const char* key : {"app.version", "app.build"})
            EXPECT_EQ(property(list, key)->note, note) << key << " " << bundlePath.value_or("none");
        EXPECT_EQ(property(list, "app.path")->note, "No desktop entry for this program");
    }

    // One process changed in several ways at once. An inferred architecture switches the source to
    // inferred with a host-CPU note. A missing parent name becomes "?" and a missing user name
    // becomes "uid", each still followed by the number. An empty architecture list gives no value,
    // not an empty string.
    ProcessDetails p = sampleProcess();
    p.architectureInferred = true;
    p.parentName.reset();
    p.userName.reset();
    p.translated = true;
    p.binaryArchitectures.clear();
    p.isSystem = true;
    auto list = DetailBuilder::properties(sampleWindow(), p, kDisplays, true);
    EXPECT_EQ(property(list, "proc.arch")->source, Source::inferred);
    EXPECT_EQ(property(list, "proc.arch")->note, "From the host CPU");
    EXPECT_EQ(property(list, "proc.parent")->value, "? (1)");
    EXPECT_EQ(property(list, "proc.user")->value, "uid (1000)");
    EXPECT_EQ(property(list, "proc.translated")->value, "Yes (code of another architecture translated)");
    EXPECT_EQ(property(list, "proc.binaryArch")->value, std::nullopt);
    EXPECT_EQ(property(list, "proc.system")->value, "Yes");

    // Each case keeps the changed process p from above and only swaps its signing record. The team
    // is absent in every case, so the team note stays "Not present".
    struct SigningCase {
        const char* name;
        SigningInfo signing;
        std::optional<std::string> signer;
        std::string teamNote;
    };
    // Setting the fifth field makes the authority read "Ad-hoc (no certificate)" even when an
    // authority is given. A missing authority shows an em dash rather than no value. Setting the
    // fourth field leaves the authority as reported.
    const SigningCase signings[] = {
        {"ad-hoc wins over certificates",
         {"id", std::nullopt, "Some CA", false, true, "Valid"},
         "Ad-hoc (no certificate)",
         "Not present"},
        {"no authority", {"id", std::nullopt, std::nullopt, false, false, "Valid"}, "\u2014", "Not present"},
        // Linux has no platform binaries to tell apart.
        {"platform binary",
         {"id", std::nullopt, "Software Signing", true, false, "Valid"},
         "Software Signing",
         "Not present"},
    };
    for (const SigningCase& c : signings) {
        SCOPED_TRACE(c.name);
        p.signing = c.signing;
        list = DetailBuilder::properties(sampleWindow(), p, kDisplays, true);
        EXPECT_EQ(property(list, "sign.authority")->value, c.signer);
        EXPECT_EQ(property(list, "sign.team")->note, c.teamNote);
    }
}

// Fills the optional window-server fields. That moves the memory, sharing and store rows from
// unavailable to reported, and the video-memory flag adds a win.vram row, raising the count from
// 33 to 34.
TEST(DetailBuilderTest, WindowServerFactsAndDisplayRows) {
    WindowInfo w = sampleWindow();
    // A fractional width is kept in the bounds text: 10 + 100.5 = 110.5, while the height 50 gives
    // y 20…70.
    w.bounds = Rect(10, 20, 100.5, 50);
    w.sharingState = 5;
    w.storeType = 2;
    // 1572864 bytes, that is 1.5 MB. The expected text comes from byteCount with its default
    // locale, so the test does not fix the decimal separator.
    w.memoryUsage = 3 * 1024 * 1024 / 2;
    w.backingInVideoMemory = true;
    w.isOnScreen = false;
    auto list = DetailBuilder::properties(w, std::nullopt, kDisplays, true);
    ASSERT_EQ(list.size(), 34u);
    EXPECT_EQ(property(list, "win.bounds")->value, "x 10\u2026110.5, y 20\u202670");
    // Sharing state 5 has no name and is shown as the bare number. Values that have a name, such
    // as 1 below, are shown as "Name (n)".
    EXPECT_EQ(property(list, "win.sharing")->value, "5");
    EXPECT_EQ(property(list, "win.store")->value, "Buffered (2)");
    EXPECT_EQ(property(list, "win.memory")->value, DetailBuilder::byteCount(3 * 1024 * 1024 / 2));
    EXPECT_EQ(property(list, "win.onscreen")->value, "No");
    // Index 18 is the first row after the six application rows and twelve window rows (0…17), so
    // the new row comes before the display rows.
    EXPECT_EQ(list[18].key, "win.vram") << "right after the backing store";
    EXPECT_EQ(list[18].value, "Yes");

    w.sharingState = 1;
    w.storeType = 0;
    list = DetailBuilder::properties(w, std::nullopt, kDisplays, true);
    EXPECT_EQ(property(list, "win.sharing")->value, "Read-only (1)");
    EXPECT_EQ(property(list, "win.store")->value, "Retained (0)");

    // A window on the secondary display only, half covering it.
    w.bounds = Rect(-1920, 0, 960, 1080);
    list = DetailBuilder::properties(w, std::nullopt, kDisplays, true);
    EXPECT_EQ(property(list, "disp.name")->value, "Left");
    EXPECT_EQ(property(list, "disp.frame")->value, "X=-1920, Y=0, 1920 \u00D7 1080 @1x");
    EXPECT_EQ(property(list, "disp.coverage")->value, "50.0 %");

    // With no displays, the frame and coverage rows are dropped (34 − 2 = 32). The display name
    // row stays, with no value, a reported source and an explanatory note.
    list = DetailBuilder::properties(w, std::nullopt, {}, true);
    ASSERT_EQ(list.size(), 32u);
    EXPECT_EQ(*property(list, "disp.name"),
              DetailProperty("disp.name", "Display", std::nullopt, Source::reported, Section::display,
                             "The window is outside every connected display", Sensitivity::none, false));
    EXPECT_EQ(property(list, "disp.frame"), nullptr);
    EXPECT_EQ(property(list, "disp.coverage"), nullptr);
}

// Whole numbers lose their decimals and other values keep one decimal. 12.25 rounds down to
// "12.2". 0.04 keeps "0.0", so the whole-number test is made on the value itself, not on the
// rounded text.
TEST(DetailBuilderTest, NumberTexts) {
    const std::pair<double, const char*> cases[] = {
        {12.0, "12"}, {12.5, "12.5"}, {-3.0, "-3"}, {12.25, "12.2"}, {0.04, "0.0"}, {-0.5, "-0.5"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(DetailBuilder::fmt(value), text) << value;
    }
}

TEST(DetailBuilderTest, ByteCountsInTheMemoryStyle) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {1000, "1,000 bytes"},
        {1024, "1 KB"},
        {1536, "2 KB"},
        {1024 * 1024, "1 MB"},
        {3 * 1024 * 1024 / 2, "1.5 MB"},
        {std::int64_t{5} * 1024 * 1024 * 1024 / 2, "2.5 GB"},
        {std::int64_t{1234567890123}, "1.12 TB"},
        {-2048, "-2 KB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(DetailBuilder::byteCount(bytes, english), text) << bytes;
    }
    // A German locale turns the decimal point into a comma.
    EXPECT_EQ(DetailBuilder::byteCount(3 * 1024 * 1024 / 2, QLocale(QLocale::German, QLocale::Germany)),
              "1,5 MB");
}

// An empty dictionary gives "dev" with build 0. An integer CFBundleVersion is not taken as the
// build, so that case still shows 0, while the string "42" is used.
TEST(DetailBuilderTest, VersionTexts) {
    EXPECT_EQ(DetailBuilder::appVersionString(Dictionary{}), "Paneprobe dev (0)");
    EXPECT_EQ(DetailBuilder::appVersionString(Dictionary{{"CFBundleShortVersionString", Value("2.1")},
                                                         {"CFBundleVersion", Value(std::int64_t{7})}}),
              "Paneprobe 2.1 (0)");
    EXPECT_EQ(DetailBuilder::appVersionString(
                  Dictionary{{"CFBundleShortVersionString", Value("2.1")}, {"CFBundleVersion", Value("42")}}),
              "Paneprobe 2.1 (42)");
    // The test runs outside any bundle: the values built in.
    EXPECT_EQ(DetailBuilder::appVersionString(), "Paneprobe 1.0.0 (1)");

    const std::pair<const char*, const char*> releases[] = {
        {"6.1.0-18-amd64", "6.1.0"},
        {"5.15.133.1-microsoft-standard-WSL2", "5.15.133"},
        {"6.8", "6.8.0"},
        {"6.1-rc2", "6.1.0"},
        {"4.19.0+1", "4.19.0"},
        {"7", "7.0.0"},
        {"", "0.0.0"},
        {"abc", "0.0.0"},
    };
    for (const auto& [release, version] : releases) {
        EXPECT_EQ(DetailBuilder::macOSVersion(release), version) << release;
    }
    // Checks that the no-argument form parses the running kernel's release and always yields three
    // numbers.
    utsname name{};
    ASSERT_EQ(::uname(&name), 0);
    EXPECT_EQ(DetailBuilder::macOSVersion(), DetailBuilder::macOSVersion(name.release));
    EXPECT_TRUE(std::regex_match(DetailBuilder::macOSVersion(), std::regex(R"(\d+\.\d+\.\d+)")));
}

TEST(DetailBuilderTest, MediumDateAndTime) {
    // The expected values are Qt date format strings for the medium style of each locale.
    const std::pair<QLocale, const char*> cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "MMM d, yyyy, h:mm:ss AP"},
        {QLocale(QLocale::German, QLocale::Germany), "d. MMM yyyy, HH:mm:ss"},
        {QLocale(QLocale::French, QLocale::France), "d MMM yyyy, HH:mm:ss"},
    };
    for (const auto& [locale, format] : cases) {
        EXPECT_EQ(DateFormatter::mediumFormat(locale), QString::fromUtf8(format))
            << locale.name().toStdString();
    }
    // The formatter's text should equal QLocale formatting of the same instant in local time,
    // since fromMSecsSinceEpoch gives local time. The year check holds in any zone, because 03:04
    // UTC on 2 January is still 2026 from −12 h to +14 h.
    const DateFormatter english(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto date = utc(2026, 1, 2, 3, 4, 5);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
    EXPECT_EQ(
        english.string(date),
        QLocale(QLocale::English, QLocale::UnitedStates).toString(local, english.format()).toStdString());
    EXPECT_NE(english.string(date).find("2026"), std::string::npos);
    // The same address on every call shows that one formatter instance is shared.
    EXPECT_EQ(&DetailBuilder::dateFormatter(), &DetailBuilder::dateFormatter()) << "one shared formatter";
}

// Builds a report from one insight and two neighbouring windows. The first neighbour has no owner
// name, so its owner reads "PID 77". The second one is named and is a system window. generatedAt
// must fall between the two clock readings around the call.
TEST(DetailBuilderTest, ReportOfOneWindow) {
    const WindowInfo window = sampleWindow();
    const auto properties = DetailBuilder::properties(window, sampleProcess(), kDisplays, true);
    Insight insight;
    insight.kind = Insight::Kind::noTitle;
    insight.message = "This window has no title.";
    Candidate near;
    near.window.id = 9;
    near.window.ownerPID = 77;
    near.window.bounds = Rect(1, 2, 30, 40.5);
    near.window.layer = 25;
    near.window.alpha = 0.25;
    near.category = WindowCategory::floatingPanel;
    Candidate named = near;
    named.window.ownerName = "Dock";
    named.category = WindowCategory::system;

    const auto before = std::chrono::system_clock::now();
    const DiagnosticReport report =
        DetailBuilder::report(window, sampleProcess(), properties, {insight}, {near, named});
    EXPECT_GE(report.generatedAt, before);
    EXPECT_LE(report.generatedAt, std::chrono::system_clock::now());
    EXPECT_EQ(report.generator, DetailBuilder::appVersionString());
    EXPECT_EQ(report.macOS, SystemComponents::systemVersion());
    EXPECT_EQ(report.subject, "Sample \u2013 window 4242");
    EXPECT_EQ(report.properties, properties);
    EXPECT_EQ(report.insights, std::vector<std::string>{"This window has no title."});
    EXPECT_FALSE(report.redacted);
    ASSERT_EQ(report.windowsAtPoint.size(), 2u);
    // Neighbour fields are id, pid, owner text, bounds text, layer, alpha and category label. The
    // bounds use the position/size style with the fractional height kept.
    EXPECT_EQ(report.windowsAtPoint[0],
              (DiagnosticReport::Neighbour{9, 77, "PID 77", "X=1, Y=2, 30 \u00D7 40.5", 25, 0.25,
                                           "Floating window"}));
    EXPECT_EQ(report.windowsAtPoint[1].owner, "Dock");
    EXPECT_EQ(report.windowsAtPoint[1].category, "System window");

    WindowInfo unknown = window;
    unknown.ownerName.reset();
    ProcessDetails unnamed = sampleProcess();
    unnamed.name.clear();
    // The process name, when there are details, comes first even when empty.
    const std::tuple<const char*, WindowInfo, std::optional<ProcessDetails>, const char*> subjects[] = {
        {"no process", window, std::nullopt, "Owner App \u2013 window 4242"},
        {"no process, no owner", unknown, std::nullopt, "Unknown \u2013 window 4242"},
        {"process without owner", unknown, sampleProcess(), "Sample \u2013 window 4242"},
        {"process with an empty name", window, unnamed, " \u2013 window 4242"},
    };
    // Properties, insights and neighbours are left empty, since the subject depends only on the
    // window and the process.
    for (const auto& [name, subjectWindow, subjectProcess, subject] : subjects) {
        EXPECT_EQ(DetailBuilder::report(subjectWindow, subjectProcess, {}, {}, {}).subject, subject) << name;
    }
}

// Launches the fixture program and waits for at least its expected number of windows. It then
// picks the main window by owner pid and exact title; if several match, the last one found is
// used.
TEST(DetailBuilderFixtureTest, RowsOfTheFixtureWindow) {
    test::FixtureProcess fixture;
    ASSERT_TRUE(fixture.started()) << fixture.launchError();
    ASSERT_GE(fixture.waitForWindows().size(), test::FixtureProcess::kWindowCount);
    std::optional<WindowInfo> main;
    for (const WindowInfo& w :
         WindowEnumerationService::windows(WindowEnumerationService::Scope::all, true)) {
        if (w.ownerPID == fixture.pid() && w.title == "Paneprobe Fixture") {
            main = w;
        }
    }
    ASSERT_TRUE(main);
    // The bundle names the owner (the process name is cut to 15 characters).
    EXPECT_EQ(main->ownerName, "PaneprobeFixture");
    const auto displays = DisplayService::displays();
    ASSERT_FALSE(displays.empty());
    const auto details = ProcessMetadataService::details(fixture.pid(), main->ownerName);
    ASSERT_TRUE(details);

    // The hex id is built the same way as the "id (0x…)" text of the win.id row.
    const auto list = DetailBuilder::properties(*main, details, displays, true);
    char hexID[16];
    std::snprintf(hexID, sizeof hexID, "0x%x", main->id);
    // X11 reports no video-memory flag.
    ASSERT_EQ(list.size(), 33u);
    // Only the rows that can be predicted on any machine are checked by value. The display row
    // assumes the fixture window lies mostly on the first display reported, which is also the main
    // one. The user row uses this test's uid, since the fixture runs as the same user. Memory and
    // signing rows have no value here.
    const std::pair<const char*, std::optional<std::string>> expected[] = {
        {"app.name", "PaneprobeFixture"},
        {"app.bundleID", "com.kelpforge.Paneprobe.fixture"},
        {"app.path", test::FixtureProcess::bundlePath()},
        {"app.version", "1.0"},
        {"app.build", "1"},
        {"app.policy", "Regular (taskbar app)"},
        {"win.title", "Paneprobe Fixture"},
        {"win.id", std::to_string(main->id) + " (" + hexID + ")"},
        {"win.pid", std::to_string(fixture.pid())},
        {"win.onscreen", "Yes"},
        {"win.alpha", "1.00"},
        {"win.memory", std::nullopt},
        {"disp.name", displays.front().name + " (main)"},
        {"proc.exe", test::FixtureProcess::executablePath()},
        {"proc.user", *details->userName + " (" + std::to_string(::getuid()) + ")"},
        {"proc.translated", "No (native)"},
        {"proc.system", "No"},
        {"sign.status", std::nullopt},
        {"sign.id", std::nullopt},
    };
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        ASSERT_NE(property(list, key), nullptr);
        EXPECT_EQ(property(list, key)->value, value);
    }
    EXPECT_EQ(property(list, "proc.launch")->value,
              DetailBuilder::dateFormatter().string(*details->launchDate));
    EXPECT_EQ(property(list, "sign.status")->note, "Signing information unavailable");

    // Without process details the catalogue keeps the same keys in the same order. Only the values
    // change: app.name comes from the owner name and the process-derived rows are empty.
    const auto bare = DetailBuilder::properties(*main, std::nullopt, displays, true);
    EXPECT_EQ(keys(bare), keys(list));
    EXPECT_EQ(property(bare, "app.name")->value, main->ownerName);
    EXPECT_EQ(property(bare, "proc.exe")->value, std::nullopt);
    EXPECT_EQ(property(bare, "app.version")->value, std::nullopt);
}

// The threadsafe style runs the child in a freshly started copy of the test binary. DISPLAY is
// removed only in that child, so display discovery finds nothing. GoogleTest assertions inside the
// child would not reach the parent, so the result travels back as the exit code. std::_Exit ends
// the child without running atexit handlers or static destructors. The test's own pid is used so
// that process details can be read for a live process.
TEST(DetailBuilderNoServerDeathTest, RowsWithoutADisplay) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::unsetenv("DISPLAY");
            WindowInfo window = sampleWindow();
            window.ownerPID = ::getpid();
            const auto list =
                DetailBuilder::properties(window, ProcessMetadataService::details(::getpid(), std::nullopt),
                                          DisplayService::displays(), true);
            const DetailProperty* display = property(list, "disp.name");
            // No video-memory flag and no display: 34 - 1 - 2 rows.
            const bool asExpected = list.size() == 31 && display && !display->value &&
                                    display->note == "The window is outside every connected display" &&
                                    property(list, "proc.exe")->value;
            std::_Exit(asExpected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace paneprobe
