/*
 * Tests parsing of desktop entries and lookup of entries across XDG application folders.
 * DesktopEntry::parse is checked on localized names, field reading, rejections, UTF-8 repair and
 * splitting of Exec lines, and couldHaveStarted on how Exec words line up with a process's
 * arguments. The DesktopEntriesTest fixture points XDG_DATA_HOME, XDG_DATA_DIRS and PATH at a
 * temporary folder through a ScopedEnvironment, and restores them in TearDown. Its entry() writes
 * a [Desktop Entry] file and executable() makes a runnable script. Its tests cover precedence
 * among folders, rereading after changes, and matching by window class, executable, process
 * arguments and interpreter scripts.
 */
#include "platform/desktop/DesktopEntry.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace paneprobe {
namespace {

namespace fs = std::filesystem;

TEST(DesktopEntryParse, LocalizedNames) {
    const std::string text = "[Desktop Entry]\nType=Application\nName=Files\nName[de]=Dateien\n"
                             "Name[de_DE]=Dateien (DE)\nName[sr@latin]=Datoteke\n"
                             "[Desktop Action New]\nName=New Window\nName[fr]=Nouvelle fenêtre\n";
    struct Case {
        const char* locale;
        const char* expected;
    };
    // Lookup goes from the fullest locale form down. de_DE.UTF-8 drops the encoding and matches
    // Name[de_DE], de_AT falls back to Name[de], and sr_RS.UTF-8@latin matches Name[sr@latin].
    // sr_RS without the modifier gets the plain Name, as do the empty and C locales.
    const Case cases[] = {
        {"", "Files"},
        {"C", "Files"},
        {"de_DE.UTF-8", "Dateien (DE)"},
        {"de_AT.UTF-8", "Dateien"},
        {"de", "Dateien"},
        {"sr_RS.UTF-8@latin", "Datoteke"},
        {"sr_RS", "Files"},
        // Keys of other groups never count.
        {"fr_FR", "Files"},
    };
    for (const auto& c : cases) {
        // The fourth argument chooses the locale; the id and the path are passed apart from the
        // text.
        auto entry = DesktopEntry::parse(text, "files.desktop", "/x/files.desktop", c.locale);
        ASSERT_TRUE(entry) << c.locale;
        EXPECT_EQ(entry->name, c.expected) << c.locale;
    }
}

TEST(DesktopEntryParse, FieldsAndRejections) {
    // Shows a comment before the group, CRLF endings, spaces around '=' and the \s escape, which
    // becomes a space in Name.
    auto entry = DesktopEntry::parse("# comment\n[Desktop Entry]\r\nType = Application\r\nName=A\\sB\r\n"
                                     "Icon=org.example.A\nStartupWMClass=AMain\nNoDisplay=true\n"
                                     "Terminal=true\nExec=env LANG=C A_DEBUG=1 a-bin --open %U\n",
                                     "a.desktop", "/x/a.desktop");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "A B");
    EXPECT_EQ(entry->icon, "org.example.A");
    EXPECT_EQ(entry->startupWMClass, "AMain");
    EXPECT_TRUE(entry->noDisplay);
    EXPECT_TRUE(entry->terminal);
    // program() skips env and its NAME=VALUE words and returns the first word after them, so here
    // it is a-bin.
    EXPECT_EQ(entry->program(), "a-bin");

    // The rejected texts are: a Type other than Application, Hidden=true, no Name, no Type, no
    // [Desktop Entry] group, and empty text.
    const char* rejected[] = {
        "[Desktop Entry]\nType=Link\nName=L\nURL=http://x\n",
        "[Desktop Entry]\nType=Application\nName=H\nHidden=true\n",
        "[Desktop Entry]\nType=Application\n",
        "[Desktop Entry]\nName=No type\n",
        "[Other]\nType=Application\nName=X\n",
        "",
    };
    for (const char* text : rejected)
        EXPECT_FALSE(DesktopEntry::parse(text, "r.desktop", "/x/r.desktop")) << text;
}

TEST(DesktopEntryParse, TextsThatAreNotUtf8GetReplacementCharacters) {
    // Each invalid byte in a value, in the id or in the path becomes one U+FFFD: FF in the name, a
    // lone C3 at the end of Icon, and FE in the file name.
    auto entry = DesktopEntry::parse("[Desktop Entry]\nType=Application\nName=Hos\xFFtile\nIcon=i\xC3\n",
                                     "bad\xFE.desktop", "/x/bad\xFE.desktop");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Hos\xEF\xBF\xBDtile");
    EXPECT_EQ(entry->icon, "i\xEF\xBF\xBD");
    EXPECT_EQ(entry->id, "bad\xEF\xBF\xBD.desktop");
    EXPECT_EQ(entry->path, "/x/bad\xEF\xBF\xBD.desktop");
}

TEST(DesktopEntryParse, ExecQuoting) {
    using Args = std::vector<std::string>;
    struct Case {
        const char* exec;
        Args expected;
    };
    const Case cases[] = {
        {"foo --bar %U", {"foo", "--bar", "%U"}},
        {"\"/opt/My App/app\" --x", {"/opt/My App/app", "--x"}},
        {R"(sh -c "echo \"hi\" \$HOME \\")", {"sh", "-c", "echo \"hi\" $HOME \\"}},
        {"  spaced   out  ", {"spaced", "out"}},
        {"\"\"", {""}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopEntry::splitExec(c.exec), c.expected) << c.exec;

    DesktopEntry entry;
    // program() on words that are already split: env and its assignments are skipped, so env with
    // only assignments gives nothing, no words give nothing, and a plain path is returned as it
    // is.
    for (const auto& [exec, program] : std::vector<std::pair<Args, std::optional<std::string>>>{
             {{"/usr/bin/env", "A=1", "prog", "x"}, "prog"},
             {{"env", "A=1"}, std::nullopt},
             {{}, std::nullopt},
             {{"/opt/app/run"}, "/opt/app/run"},
         }) {
        entry.exec = exec;
        EXPECT_EQ(entry.program(), program);
    }
}

// Whether an Exec line could have started a process with its command line:
// literal words in order, a field code for any number of arguments.
TEST(DesktopEntryParse, CommandLinesAnExecLineCouldHaveStarted) {
    using Args = std::vector<std::string>;
    struct Case {
        const char* exec;
        Args arguments;
        bool expected;
    };
    // An absolute Exec program accepts an argument that is only its file name, as python3 does for
    // /usr/bin/python3. A field code may take no argument or several, even one that repeats a
    // later literal. --file=%f takes a word with any tail, %% is a literal percent sign, and env
    // with its assignments is skipped. Empty arguments or an empty Exec never match.
    const Case cases[] = {
        {"python3", {"python3"}, true},
        {"python3", {"/usr/bin/python3", "tool.py"}, false},
        {"/usr/bin/python3 /opt/tool/tool.py", {"python3", "/opt/tool/tool.py"}, true},
        {"/usr/bin/python3 /opt/tool/tool.py", {"python3", "/opt/other.py"}, false},
        {"/usr/bin/python3 /opt/tool/tool.py", {"python3"}, false},
        {"viewer %U", {"viewer"}, true},
        {"viewer %U", {"viewer", "a.png", "b.png"}, true},
        {"viewer --new %f --fast", {"viewer", "--new", "--fast"}, true},
        {"viewer --new %f --fast", {"viewer", "--new", "a --fast", "--fast"}, true},
        {"viewer --new %f --fast", {"viewer", "--fast"}, false},
        {"viewer --file=%f", {"viewer", "--file=a"}, true},
        {"viewer 100%%", {"viewer", "100%"}, true},
        {"env A=1 viewer --x", {"viewer", "--x"}, true},
        {"env A=1 viewer --x", {"viewer"}, false},
        {"viewer", {}, false},
        {"", {"viewer"}, false},
    };
    for (const auto& c : cases) {
        DesktopEntry entry;
        entry.exec = DesktopEntry::splitExec(c.exec);
        // Brackets around each argument make empty words and spaces visible in a failure message.
        std::string shown;
        for (const auto& argument : c.arguments)
            shown += "[" + argument + "]";
        EXPECT_EQ(entry.couldHaveStarted(c.arguments), c.expected) << c.exec << " / " << shown;
    }
}

// Application folders in a temporary XDG_DATA_HOME and XDG_DATA_DIRS.
class DesktopEntriesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path().toStdString();
        // XDG_DATA_DIRS lists system and then vendor, the latter with a trailing slash, which
        // applicationFolders is expected to drop. PATH puts root/bin first so that scripts made by
        // executable() are found by name.
        environment.set("XDG_DATA_HOME", root + "/home");
        environment.set("XDG_DATA_DIRS", root + "/system:" + root + "/vendor/");
        environment.set("PATH", root + "/bin:/usr/bin:/bin");
    }
    void TearDown() override { environment.restore(); }

    void entry(const std::string& relative, const std::string& body) {
        fs::path file = fs::path(root) / relative;
        fs::create_directories(file.parent_path());
        // Every file gets the group header and Type=Application, so a body needs only the
        // remaining keys. The temporary ofstream is flushed and closed at the end of the
        // statement.
        std::ofstream(file) << "[Desktop Entry]\nType=Application\n" << body;
    }

    std::string executable(const std::string& relative) {
        fs::path file = fs::path(root) / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "#!/bin/sh\n";
        // owner_all replaces all permission bits with read, write and execute for the owner only,
        // and the shebang line makes the file a script.
        fs::permissions(file, fs::perms::owner_all);
        return file.string();
    }

    QTemporaryDir dir;
    std::string root;
    test::ScopedEnvironment environment;
};

TEST_F(DesktopEntriesTest, FoldersAndPrecedence) {
    EXPECT_EQ(DesktopEntries::applicationFolders(),
              (std::vector<std::string>{root + "/home/applications", root + "/system/applications",
                                        root + "/vendor/applications"}));

    entry("home/applications/dup.desktop", "Name=Home copy\n");
    entry("system/applications/dup.desktop", "Name=System copy\n");
    // A hidden entry in the user's folder masks the system's entry.
    entry("home/applications/masked.desktop", "Name=Gone\nHidden=true\n");
    entry("system/applications/masked.desktop", "Name=Masked\n");
    entry("vendor/applications/kde/editor.desktop", "Name=Nested\n");

    // dup.desktop exists in both home and system. The home copy wins because XDG_DATA_HOME is
    // searched first.
    EXPECT_EQ(DesktopEntries::byId("dup.desktop")->name, "Home copy");
    EXPECT_FALSE(DesktopEntries::byId("masked.desktop"));
    // A file in a subfolder gets the subfolder name joined to its file name with '-'.
    auto nested = DesktopEntries::byId("kde-editor.desktop");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->path, root + "/vendor/applications/kde/editor.desktop");
    // Two entries are visible: dup, counted once, and the nested editor. The masked id is gone
    // from every folder.
    EXPECT_EQ(DesktopEntries::all().size(), 2u);

    // A new entry is seen on the next lookup.
    entry("vendor/applications/late.desktop", "Name=Late\n");
    EXPECT_TRUE(DesktopEntries::byId("late.desktop"));
    // load of a file inside an application folder gives the same nested id as the index does.
    EXPECT_EQ(DesktopEntry::load(root + "/vendor/applications/kde/editor.desktop")->id, "kde-editor.desktop");
}

// The index is built once and kept until an application folder changes:
// folders made later, entries edited or removed are all seen next time.
TEST_F(DesktopEntriesTest, ChangesToTheFoldersAreSeen) {
    // This first lookup comes before any entry exists, so the later lookups show that the index is
    // refreshed.
    EXPECT_FALSE(DesktopEntries::byId("late.desktop"));
    entry("home/applications/late.desktop", "Name=First\n");
    ASSERT_TRUE(DesktopEntries::byId("late.desktop"));
    EXPECT_EQ(DesktopEntries::byId("late.desktop")->name, "First");
    // Rewriting the same file with another Name is picked up by the next lookup.
    entry("home/applications/late.desktop", "Name=Second\n");
    EXPECT_EQ(DesktopEntries::byId("late.desktop")->name, "Second");
    entry("home/applications/sub/deeper.desktop", "Name=Deeper\nStartupWMClass=Deep\n");
    // A subfolder made after the first lookup is indexed too, and its id takes the sub- prefix.
    EXPECT_EQ(DesktopEntries::forWindowClass(DesktopEntries::all(), "", "Deep")->id, "sub-deeper.desktop");
    fs::remove(fs::path(root) / "home/applications/late.desktop");
    EXPECT_FALSE(DesktopEntries::byId("late.desktop"));
    // Another set of folders is another index.
    environment.set("XDG_DATA_HOME", root + "/elsewhere");
    EXPECT_FALSE(DesktopEntries::byId("sub-deeper.desktop"));
}

// What a class names among the entries it is given (here, all of them).
TEST_F(DesktopEntriesTest, WindowClassMatching) {
    entry("home/applications/org.example.Editor.desktop", "Name=Editor\nStartupWMClass=EditorMain\n");
    entry("home/applications/viewer.desktop", "Name=Viewer\n");
    // Two entries claim the same class; the one shown in menus wins.
    entry("home/applications/a-helper.desktop", "Name=Helper\nStartupWMClass=Shared\nNoDisplay=true\n");
    entry("home/applications/b-main.desktop", "Name=Main\nStartupWMClass=Shared\n");

    struct Case {
        const char* instance;
        const char* windowClass;
        std::optional<std::string> expectedId;
    };
    // Case is ignored. The instance or the class may match StartupWMClass, and the instance may
    // match the id without .desktop, as with org.example.Editor and VIEWER. Of the two entries
    // claiming Shared, the hidden helper loses to b-main. Empty names match nothing.
    const Case cases[] = {
        {"editor", "EditorMain", "org.example.Editor.desktop"},
        {"EditorMain", "Other", "org.example.Editor.desktop"},
        {"org.example.Editor", "Whatever", "org.example.Editor.desktop"},
        {"editormain", "EDITORMAIN", "org.example.Editor.desktop"},
        {"VIEWER", "", "viewer.desktop"},
        {"x", "Shared", "b-main.desktop"},
        {"nothing", "Nothing", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        auto found = DesktopEntries::forWindowClass(DesktopEntries::all(), c.instance, c.windowClass);
        EXPECT_EQ(found ? std::optional<std::string>(found->id) : std::nullopt, c.expectedId)
            << c.instance << " / " << c.windowClass;
    }
}

TEST_F(DesktopEntriesTest, ExecutableMatching) {
    std::string absolute = executable("opt/tool/tool-bin");
    std::string onPath = executable("bin/pathtool");
    fs::create_symlink(absolute, fs::path(root) / "bin/tool-link");
    entry("home/applications/tool.desktop", "Name=Tool\nExec=" + root + "/bin/tool-link --x\n");
    entry("home/applications/pathtool.desktop", "Name=Path tool\nExec=env A=1 pathtool %F\n");
    entry("home/applications/named.desktop", "Name=Named\nExec=named-only\n");

    // tool.desktop runs a symlink to tool-bin, so the match follows links to the file itself.
    EXPECT_EQ(DesktopEntries::forExecutable(absolute)->id, "tool.desktop");
    // pathtool is found through PATH after env and A=1 are skipped.
    EXPECT_EQ(DesktopEntries::forExecutable(onPath)->id, "pathtool.desktop");
    // The same file name elsewhere is the weaker match.
    EXPECT_EQ(DesktopEntries::forExecutable("/usr/lib/named/named-only")->id, "named.desktop");
    EXPECT_FALSE(DesktopEntries::forExecutable("/usr/lib/unrelated"));
    // An empty executable matches nothing.
    EXPECT_FALSE(DesktopEntries::forExecutable(""));

    auto pathTool = DesktopEntries::byId("pathtool.desktop");
    ASSERT_TRUE(pathTool);
    // programPath resolves the program through PATH. named-only is on no folder of PATH, so it
    // gives nothing.
    EXPECT_EQ(pathTool->programPath(), onPath);
    EXPECT_EQ(DesktopEntries::byId("named.desktop")->programPath(), std::nullopt);
}

// A process matches an entry that runs its executable only when the entry is
// shown in menus, runs its program directly, and its Exec line could have
// given the process's arguments: a program run by an interpreter is not the
// interpreter's entry.
TEST_F(DesktopEntriesTest, ProcessMatching) {
    const std::string interpreter = executable("bin/interp");
    entry("home/applications/interp-helper.desktop", "Name=Helper\nExec=interp\nNoDisplay=true\n");
    entry("home/applications/interp-terminal.desktop", "Name=Console\nExec=interp %f\nTerminal=true\n");
    entry("home/applications/interp-shell.desktop", "Name=Shell\nExec=interp\n");
    entry("home/applications/tool.desktop", "Name=Tool\nExec=interp /opt/tool.scr %F\n");

    using Args = std::vector<std::string>;
    const struct {
        Args arguments;
        std::optional<std::string> expectedId;
    } cases[] = {
        {{"interp"}, "interp-shell.desktop"},
        {{"interp", "/opt/tool.scr"}, "tool.desktop"},
        {{"interp", "/opt/tool.scr", "a.txt"}, "tool.desktop"},
        {{"interp", "/home/me/mytool.scr"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto found = DesktopEntries::forProcess(interpreter, c.arguments);
        EXPECT_EQ(found ? std::optional<std::string>(found->id) : std::nullopt, c.expectedId)
            << (c.arguments.size() > 1 ? c.arguments[1] : "");
    }
    // The file alone: the first entry shown in menus that runs it directly.
    EXPECT_EQ(DesktopEntries::forExecutable(interpreter)->id, "interp-shell.desktop");
}

// A process's own entries: a script its executable interprets (named in
// full, or found by env), given the arguments the Exec line could have given
// it; a TryExec of the executable behind a shell. A window class chooses only
// among them, so an entry that claims the class for another program is none
// of the process's.
TEST_F(DesktopEntriesTest, EntriesOfAProcessAndWhatAClassChoosesAmongThem) {
    const std::string interpreter = executable("bin/interp");
    const std::string viewer = executable("bin/viewer");
    const auto script = [&](const std::string& relative, const std::string& line) {
        const std::string path = executable(relative);
        std::ofstream(path) << line << "\nrest of the script\n";
        return path;
    };
    // tool's shebang names the interpreter by full path with -q. envtool finds it through env, and
    // splittool uses env -S to pass -u.
    const std::string tool = script("bin/tool", "#!" + interpreter + " -q");
    const std::string envTool = script("bin/envtool", "#! /usr/bin/env interp");
    const std::string splitTool = script("bin/splittool", "#!/usr/bin/env -S interp -u");
    entry("home/applications/tool.desktop", "Name=Tool\nExec=tool %F\nStartupWMClass=Tool\n");
    entry("home/applications/tool-helper.desktop",
          "Name=Helper\nExec=tool --helper\nNoDisplay=true\nStartupWMClass=ToolHelper\n");
    entry("home/applications/envtool.desktop", "Name=Env tool\nExec=envtool --x\n");
    entry("home/applications/splittool.desktop", "Name=Split tool\nExec=" + splitTool + "\n");
    entry("home/applications/viewer.desktop", "Name=Viewer\nExec=sh -c \"viewer --fast\"\nTryExec=viewer\n");
    entry("home/applications/other.desktop", "Name=Other\nExec=/usr/bin/other\nStartupWMClass=Tool\n");

    using Args = std::vector<std::string>;
    using Ids = std::vector<std::string>;
    const struct {
        std::string executable;
        Args arguments;
        Ids expected;
    } cases[] = {
        {interpreter, {interpreter, "-q", tool, "a.txt"}, {"tool.desktop"}},
        {interpreter, {interpreter, "-q", tool, "--helper"}, {"tool.desktop", "tool-helper.desktop"}},
        {interpreter, {interpreter, tool}, {}},
        {interpreter, {interpreter, "-q", "/elsewhere/tool"}, {}},
        {interpreter, {interpreter, "-q", "tool"}, {}},
        {interpreter, {"interp", envTool, "--x"}, {"envtool.desktop"}},
        {interpreter, {"interp", envTool}, {}},
        {interpreter, {"interp", "-u", splitTool}, {"splittool.desktop"}},
        {interpreter, {"interp", splitTool}, {}},
        {tool, {tool, "a.txt"}, {"tool.desktop"}},
        {viewer, {"viewer", "--fast"}, {"viewer.desktop"}},
        {viewer, {}, {}},
    };
    for (const auto& c : cases) {
        Ids found;
        for (const auto& own : DesktopEntries::ofProcess(c.executable, c.arguments))
            found.push_back(own.id);
        std::string shown;
        for (const auto& argument : c.arguments)
            shown += "[" + argument + "]";
        EXPECT_EQ(found, c.expected) << shown;
    }

    const auto own = DesktopEntries::ofProcess(interpreter, {interpreter, "-q", tool, "--helper"});
    // forProcess picks the entry shown in menus from the same own entries.
    EXPECT_EQ(DesktopEntries::forProcess(interpreter, {interpreter, "-q", tool, "--helper"})->id,
              "tool.desktop");
    // Among the process's own entries, the class chooses the helper; with an instance that matches
    // nothing, the class Tool chooses tool.desktop.
    EXPECT_EQ(DesktopEntries::forWindowClass(own, "tool", "ToolHelper")->id, "tool-helper.desktop");
    EXPECT_EQ(DesktopEntries::forWindowClass(own, "xterm", "Tool")->id, "tool.desktop");
    // Among all entries, the class names another program's entry first.
    EXPECT_EQ(DesktopEntries::forWindowClass(DesktopEntries::all(), "", "Tool")->id, "other.desktop");
    const auto viewers = DesktopEntries::ofProcess(viewer, {"viewer", "--fast"});
    // viewer's own entries hold only viewer.desktop, so classes claimed by other entries find
    // nothing there.
    EXPECT_FALSE(DesktopEntries::forWindowClass(viewers, "", "Tool"));
    EXPECT_FALSE(DesktopEntries::forWindowClass(viewers, "", "Other"));
}

// A program found through PATH matches the file it ends at, past a missing
// folder, a file of its name that cannot run, a linked folder (given with a
// trailing slash) and a linked program. Decoys of the same file names come
// first, so a match by name alone would pick them.
TEST_F(DesktopEntriesTest, ExecutableMatchingThroughPath) {
    const std::string linkedTarget = executable("opt/real/real-bin");
    const std::string inLinkedFolder = executable("opt/folder/plain");
    fs::create_directories(fs::path(root) / "links");
    fs::create_directory_symlink(fs::path(root) / "opt/folder", fs::path(root) / "linked-folder");
    fs::create_symlink(linkedTarget, fs::path(root) / "links/alias");
    std::ofstream(fs::path(root) / "links/plain") << "cannot run\n";
    // The PATH folders are, in order: a missing folder, links, the linked folder with a trailing
    // slash, a relative entry and /usr/bin. links holds alias, a link to real-bin, and plain,
    // which is written without execute permission.
    environment.set("PATH",
                    root + "/missing:" + root + "/links:" + root + "/linked-folder/:relative:/usr/bin");
    // The decoys' ids sort before the real entries, and their Exec paths share file names with the
    // targets.
    entry("home/applications/a-decoy.desktop", "Name=Decoy\nExec=/nowhere/plain\n");
    entry("home/applications/a-decoy2.desktop", "Name=Decoy 2\nExec=/nowhere/real-bin\n");
    entry("home/applications/alias.desktop", "Name=Alias\nExec=alias --x\n");
    entry("home/applications/plain.desktop", "Name=Plain\nExec=plain\n");

    const struct {
        std::string executable;
        std::string expectedId;
    } cases[] = {
        {linkedTarget, "alias.desktop"},
        {inLinkedFolder, "plain.desktop"},
        {"/elsewhere/plain", "a-decoy.desktop"},
    };
    for (const auto& c : cases) {
        auto found = DesktopEntries::forExecutable(c.executable);
        EXPECT_EQ(found ? std::optional<std::string>(found->id) : std::nullopt, c.expectedId) << c.executable;
    }
}

} // namespace
} // namespace paneprobe
