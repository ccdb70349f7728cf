/*
 * Tests Bundle::open on files written into a temporary folder: .app folders with XML, binary,
 * missing or broken Info.plist files, plain executables and desktop entries. It also tests the
 * path rules of enclosingApplication and PropertyList::parse on its own. The fixture writes files
 * under a QTemporaryDir and installs copies of /bin/true as executables, so architectures can be
 * read from real headers. Expected paths are built with the same path() helper that the bundle is
 * opened with.
 */
#include "platform/Bundle.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace paneprobe {
namespace {

namespace fs = std::filesystem;

// Written by another implementation (Python's plistlib) as a binary property
// list: CFBundleIdentifier "org.example.Binary", CFBundleName "Binary",
// CFBundleExecutable "Tool", CFBundleShortVersionString "2.5",
// CFBundleVersion 42 (a number), LSUIElement true and CFBundleDocumentTypes
// [{CFBundleTypeName "Text"}].
const unsigned char binaryInfo[] = {
    0x62, 0x70, 0x6c, 0x69, 0x73, 0x74, 0x30, 0x30, 0xd7, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
    0x08, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x5f, 0x10, 0x15, 0x43, 0x46, 0x42, 0x75, 0x6e, 0x64,
    0x6c, 0x65, 0x44, 0x6f, 0x63, 0x75, 0x6d, 0x65, 0x6e, 0x74, 0x54, 0x79, 0x70, 0x65, 0x73, 0x5f,
    0x10, 0x12, 0x43, 0x46, 0x42, 0x75, 0x6e, 0x64, 0x6c, 0x65, 0x45, 0x78, 0x65, 0x63, 0x75, 0x74,
    0x61, 0x62, 0x6c, 0x65, 0x5f, 0x10, 0x12, 0x43, 0x46, 0x42, 0x75, 0x6e, 0x64, 0x6c, 0x65, 0x49,
    0x64, 0x65, 0x6e, 0x74, 0x69, 0x66, 0x69, 0x65, 0x72, 0x5c, 0x43, 0x46, 0x42, 0x75, 0x6e, 0x64,
    0x6c, 0x65, 0x4e, 0x61, 0x6d, 0x65, 0x5f, 0x10, 0x1a, 0x43, 0x46, 0x42, 0x75, 0x6e, 0x64, 0x6c,
    0x65, 0x53, 0x68, 0x6f, 0x72, 0x74, 0x56, 0x65, 0x72, 0x73, 0x69, 0x6f, 0x6e, 0x53, 0x74, 0x72,
    0x69, 0x6e, 0x67, 0x5f, 0x10, 0x0f, 0x43, 0x46, 0x42, 0x75, 0x6e, 0x64, 0x6c, 0x65, 0x56, 0x65,
    0x72, 0x73, 0x69, 0x6f, 0x6e, 0x5b, 0x4c, 0x53, 0x55, 0x49, 0x45, 0x6c, 0x65, 0x6d, 0x65, 0x6e,
    0x74, 0xa1, 0x09, 0xd1, 0x0a, 0x0b, 0x5f, 0x10, 0x10, 0x43, 0x46, 0x42, 0x75, 0x6e, 0x64, 0x6c,
    0x65, 0x54, 0x79, 0x70, 0x65, 0x4e, 0x61, 0x6d, 0x65, 0x54, 0x54, 0x65, 0x78, 0x74, 0x54, 0x54,
    0x6f, 0x6f, 0x6c, 0x5f, 0x10, 0x12, 0x6f, 0x72, 0x67, 0x2e, 0x65, 0x78, 0x61, 0x6d, 0x70, 0x6c,
    0x65, 0x2e, 0x42, 0x69, 0x6e, 0x61, 0x72, 0x79, 0x56, 0x42, 0x69, 0x6e, 0x61, 0x72, 0x79, 0x53,
    0x32, 0x2e, 0x35, 0x10, 0x2a, 0x09, 0x08, 0x17, 0x2f, 0x44, 0x59, 0x66, 0x83, 0x95, 0xa1, 0xa3,
    0xa6, 0xb9, 0xbe, 0xc3, 0xd8, 0xdf, 0xe3, 0xe5, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe6,
};

// CFBundleVersion is a string here and Ratio a real, showing that infoString returns only string
// values while infoDictionary keeps the other types.
const char* xmlInfo = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>CFBundleIdentifier</key><string>org.example.Demo</string>
    <key>CFBundleName</key><string>Demo</string>
    <key>CFBundleExecutable</key><string>DemoMain</string>
    <key>CFBundleShortVersionString</key><string>1.2.3</string>
    <key>CFBundleVersion</key><string>123</string>
    <key>Ratio</key><real>0.5</real>
</dict>
</plist>
)";

class BundleTest : public ::testing::Test {
protected:
    // Without a valid temporary folder every path below would be meaningless, so the test stops
    // here.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Maps a relative name to an absolute path inside the temporary folder; the same mapping gives
    // the expected values, because Bundle reports absolute paths.
    std::string path(const std::string& relative) const { return dir.filePath(QString::fromStdString(relative)).toStdString(); }

    void write(const std::string& relative, std::string_view bytes) const
    {
        // Parent folders are created first, and the file is opened in binary mode so the plist
        // bytes are written unchanged.
        fs::create_directories(fs::path(path(relative)).parent_path());
        std::ofstream out(path(relative), std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    // A real executable, so that its ELF header can be read.
    void installExecutable(const std::string& relative) const
    {
        fs::create_directories(fs::path(path(relative)).parent_path());
        // With default options copy_file throws if the target already exists, so each test
        // installs any given relative path once.
        fs::copy_file("/bin/true", path(relative));
    }

    QTemporaryDir dir;
};

TEST_F(BundleTest, XmlInfoPlist)
{
    write("Demo.app/Contents/Info.plist", xmlInfo);
    installExecutable("Demo.app/Contents/MacOS/DemoMain");

    auto bundle = Bundle::open(path("Demo.app"));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->kind(), Bundle::Kind::Folder);
    EXPECT_EQ(bundle->bundlePath(), path("Demo.app"));
    EXPECT_EQ(bundle->bundleIdentifier(), "org.example.Demo");
    EXPECT_EQ(bundle->infoString("CFBundleName"), "Demo");
    EXPECT_EQ(bundle->infoString("CFBundleShortVersionString"), "1.2.3");
    EXPECT_EQ(bundle->infoString("CFBundleVersion"), "123");
    // Ratio is a real, so infoString gives nullopt and the value is read through the dictionary
    // instead.
    EXPECT_EQ(bundle->infoString("Ratio"), std::nullopt);
    const Value* ratio = find(bundle->infoDictionary(), "Ratio");
    ASSERT_TRUE(ratio && ratio->number());
    EXPECT_EQ(ratio->number()->doubleValue(), 0.5);
    EXPECT_EQ(bundle->executablePath(), path("Demo.app/Contents/MacOS/DemoMain"));
    // A copy of /bin/true yields one architecture.
    EXPECT_EQ(bundle->executableArchitectures().size(), 1u);
}

TEST_F(BundleTest, BinaryInfoPlist)
{
    // The view takes an explicit size because the array contains zero bytes, which a plain char
    // pointer would stop at.
    write("Binary.app/Contents/Info.plist",
          std::string_view(reinterpret_cast<const char*>(binaryInfo), sizeof binaryInfo));
    installExecutable("Binary.app/Contents/MacOS/Tool");

    auto bundle = Bundle::open(path("Binary.app"));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundleIdentifier(), "org.example.Binary");
    EXPECT_EQ(bundle->infoString("CFBundleShortVersionString"), "2.5");
    // A number is not text.
    EXPECT_EQ(bundle->infoString("CFBundleVersion"), std::nullopt);
    const Dictionary& info = bundle->infoDictionary();
    ASSERT_TRUE(find(info, "CFBundleVersion") && find(info, "CFBundleVersion")->number());
    EXPECT_EQ(find(info, "CFBundleVersion")->number()->integerValue(), 42);
    ASSERT_TRUE(find(info, "LSUIElement") && find(info, "LSUIElement")->number());
    EXPECT_TRUE(find(info, "LSUIElement")->number()->boolValue());
    const Value* types = find(info, "CFBundleDocumentTypes");
    ASSERT_TRUE(types && types->array() && types->array()->size() == 1);
    // The array's only element must itself be a dictionary.
    const Dictionary* first = types->array()->front().dictionary();
    ASSERT_TRUE(first);
    EXPECT_EQ(*find(*first, "CFBundleTypeName"), Value("Text"));
    EXPECT_EQ(bundle->executablePath(), path("Binary.app/Contents/MacOS/Tool"));
}

TEST_F(BundleTest, FoldersWithoutUsableInfo)
{
    // No Info.plist: the executable is named after the bundle.
    installExecutable("Bare.app/Contents/MacOS/Bare");
    auto bare = Bundle::open(path("Bare.app"));
    ASSERT_TRUE(bare);
    // With no plist, the dictionary is empty and there is no identifier. The executable is taken
    // from the bundle name without .app, here "Bare".
    EXPECT_TRUE(bare->infoDictionary().empty());
    EXPECT_EQ(bare->bundleIdentifier(), std::nullopt);
    EXPECT_EQ(bare->executablePath(), path("Bare.app/Contents/MacOS/Bare"));

    // A broken Info.plist reads as none; a missing executable is absent.
    write("Broken.app/Contents/Info.plist", "<plist><dict><key>CFBundleIdentifier</key>");
    auto broken = Bundle::open(path("Broken.app"));
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->infoDictionary().empty());
    // The broken plist falls back the same way, to "Broken", but no such executable was installed,
    // so the path is absent and there are no architectures.
    EXPECT_EQ(broken->executablePath(), std::nullopt);
    EXPECT_TRUE(broken->executableArchitectures().empty());

    // An executable name that tries to leave the bundle is refused.
    write("Escape.app/Contents/Info.plist", R"(<?xml version="1.0"?><plist version="1.0"><dict>
        <key>CFBundleExecutable</key><string>../../../Outside</string></dict></plist>)");
    // Three levels up from Contents/MacOS is the temporary folder's root, where Outside does
    // exist; the path is refused anyway.
    installExecutable("Outside");
    auto escape = Bundle::open(path("Escape.app"));
    ASSERT_TRUE(escape);
    EXPECT_EQ(escape->executablePath(), std::nullopt);

    // A missing path and an empty path both give no bundle.
    EXPECT_FALSE(Bundle::open(path("Missing.app")));
    EXPECT_FALSE(Bundle::open(""));
}

TEST_F(BundleTest, PlainFilesAndDesktopEntries)
{
    installExecutable("bin/tool");
    // A plain executable is a File bundle: it is its own executable and has no info.
    auto file = Bundle::open(path("bin/tool"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->kind(), Bundle::Kind::File);
    EXPECT_EQ(file->executablePath(), path("bin/tool"));
    EXPECT_EQ(file->executableArchitectures().size(), 1u);
    EXPECT_TRUE(file->infoDictionary().empty());

    // For a desktop entry, the identifier is the file name including .desktop, Name is reported as
    // CFBundleName and Exec's first word becomes the executable path, with the %f argument left
    // off.
    write("share/applications/org.example.Viewer.desktop",
          "[Desktop Entry]\nType=Application\nName=Viewer\nIcon=viewer\nExec=" + path("bin/tool") + " %f\n");
    auto entry = Bundle::open(path("share/applications/org.example.Viewer.desktop"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->kind(), Bundle::Kind::DesktopEntry);
    EXPECT_EQ(entry->bundleIdentifier(), "org.example.Viewer.desktop");
    EXPECT_EQ(entry->infoString("CFBundleName"), "Viewer");
    EXPECT_EQ(entry->executablePath(), path("bin/tool"));
    EXPECT_EQ(entry->executableArchitectures(), file->executableArchitectures());
}

TEST(BundleLocation, EnclosingApplication)
{
    struct Case {
        const char* executable;
        std::optional<std::string> expected;
    };
    // Only an absolute path of the form <dir>/<name>.app/Contents/MacOS/<exe> gives the .app
    // folder, and spaces in the name are allowed. These are rejected: another extension,
    // Resources, a lowercase contents, an uppercase APP, an empty name before .app, an empty
    // executable, a relative path and an empty string.
    const Case cases[] = {
        {"/Applications/X.app/Contents/MacOS/X", "/Applications/X.app"},
        {"/home/u/Apps/My Tool.app/Contents/MacOS/helper", "/home/u/Apps/My Tool.app"},
        {"/opt/tool/bin/tool", std::nullopt},
        {"/Library/Foo.plugin/Contents/MacOS/Foo", std::nullopt},
        {"/a/X.app/Contents/Resources/X", std::nullopt},
        {"/a/X.app/contents/MacOS/X", std::nullopt},
        {"/a/X.APP/Contents/MacOS/X", std::nullopt},
        {"/a/.app/Contents/MacOS/X", std::nullopt},
        {"/a/X.app/Contents/MacOS/", std::nullopt},
        {"X.app/Contents/MacOS/X", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bundle::enclosingApplication(c.executable), c.expected) << c.executable;
}

TEST(PropertyList, RejectsWhatIsNotADictionary)
{
    // Empty text, text that is not a plist, and a plist whose root is an array are all rejected.
    // An empty dict parses to an empty dictionary.
    EXPECT_FALSE(PropertyList::parse(""));
    EXPECT_FALSE(PropertyList::parse("not a property list"));
    EXPECT_FALSE(PropertyList::parse(R"(<?xml version="1.0"?><plist version="1.0"><array><string>a</string></array></plist>)"));
    auto empty = PropertyList::parse(R"(<?xml version="1.0"?><plist version="1.0"><dict/></plist>)");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

} // namespace
} // namespace paneprobe
