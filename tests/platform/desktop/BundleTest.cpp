/*
 * Checks Bundle::open and PropertyList::parse and read against files made inside a temporary
 * folder for each test. The cases cover application folders with XML, binary, broken, hostile or
 * non-regular Info.plist files, plain executables and desktop entries. The BundleTest fixture maps
 * relative names into that folder with path(). Its write() creates parent folders and stores raw
 * bytes, and installExecutable() copies /bin/true so that architectures can be read. Free helper
 * functions build binary property lists byte by byte for the hostile-input cases. Standalone tests
 * check enclosingApplication's path rules, UTF-8 repair of texts and rereading of an Info.plist
 * after it changes.
 */
#include "platform/desktop/Bundle.h"
#include "platform/desktop/PropertyList.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>

namespace paneprobe {
namespace {

namespace fs = std::filesystem;

// Written by another implementation (Python's plistlib) as a binary property
// list: CFBundleIdentifier "org.example.Binary", CFBundleName "Binary",
// CFBundleExecutable "Tool", CFBundleShortVersionString "2.5",
// CFBundleVersion 42 (a number), LSUIElement true and CFBundleDocumentTypes
// [{CFBundleTypeName "Text"}].
const unsigned char binaryInfo[] = {
    0x62, 0x70, 0x6c, 0x69, 0x73, 0x74, 0x30, 0x30, 0xd7, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
    0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x5f, 0x10, 0x15, 0x43, 0x46, 0x42, 0x75, 0x6e, 0x64, 0x6c, 0x65,
    0x44, 0x6f, 0x63, 0x75, 0x6d, 0x65, 0x6e, 0x74, 0x54, 0x79, 0x70, 0x65, 0x73, 0x5f, 0x10, 0x12, 0x43,
    0x46, 0x42, 0x75, 0x6e, 0x64, 0x6c, 0x65, 0x45, 0x78, 0x65, 0x63, 0x75, 0x74, 0x61, 0x62, 0x6c, 0x65,
    0x5f, 0x10, 0x12, 0x43, 0x46, 0x42, 0x75, 0x6e, 0x64, 0x6c, 0x65, 0x49, 0x64, 0x65, 0x6e, 0x74, 0x69,
    0x66, 0x69, 0x65, 0x72, 0x5c, 0x43, 0x46, 0x42, 0x75, 0x6e, 0x64, 0x6c, 0x65, 0x4e, 0x61, 0x6d, 0x65,
    0x5f, 0x10, 0x1a, 0x43, 0x46, 0x42, 0x75, 0x6e, 0x64, 0x6c, 0x65, 0x53, 0x68, 0x6f, 0x72, 0x74, 0x56,
    0x65, 0x72, 0x73, 0x69, 0x6f, 0x6e, 0x53, 0x74, 0x72, 0x69, 0x6e, 0x67, 0x5f, 0x10, 0x0f, 0x43, 0x46,
    0x42, 0x75, 0x6e, 0x64, 0x6c, 0x65, 0x56, 0x65, 0x72, 0x73, 0x69, 0x6f, 0x6e, 0x5b, 0x4c, 0x53, 0x55,
    0x49, 0x45, 0x6c, 0x65, 0x6d, 0x65, 0x6e, 0x74, 0xa1, 0x09, 0xd1, 0x0a, 0x0b, 0x5f, 0x10, 0x10, 0x43,
    0x46, 0x42, 0x75, 0x6e, 0x64, 0x6c, 0x65, 0x54, 0x79, 0x70, 0x65, 0x4e, 0x61, 0x6d, 0x65, 0x54, 0x54,
    0x65, 0x78, 0x74, 0x54, 0x54, 0x6f, 0x6f, 0x6c, 0x5f, 0x10, 0x12, 0x6f, 0x72, 0x67, 0x2e, 0x65, 0x78,
    0x61, 0x6d, 0x70, 0x6c, 0x65, 0x2e, 0x42, 0x69, 0x6e, 0x61, 0x72, 0x79, 0x56, 0x42, 0x69, 0x6e, 0x61,
    0x72, 0x79, 0x53, 0x32, 0x2e, 0x35, 0x10, 0x2a, 0x09, 0x08, 0x17, 0x2f, 0x44, 0x59, 0x66, 0x83, 0x95,
    0xa1, 0xa3, 0xa6, 0xb9, 0xbe, 0xc3, 0xd8, 0xdf, 0xe3, 0xe5, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe6,
};

// Ratio is a real, so infoString must give nothing for it while infoDictionary still holds 0.5.
// CFBundleVersion is a string here, unlike the number in binaryInfo, so infoString returns it.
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
    // A fatal assertion in SetUp stops gtest from running the test body, so no test writes into a
    // folder that could not be created.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Every expected path in the tests is built through this same join, so equality compares
    // strings formed the same way.
    std::string path(const std::string& relative) const {
        return dir.filePath(QString::fromStdString(relative)).toStdString();
    }

    void write(const std::string& relative, std::string_view bytes) const {
        // The parent folders must exist first because an ofstream does not create them. Binary
        // mode keeps the bytes unchanged, which the binary property list needs.
        fs::create_directories(fs::path(path(relative)).parent_path());
        std::ofstream out(path(relative), std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    // A real executable, so that its ELF header can be read.
    void installExecutable(const std::string& relative) const {
        fs::create_directories(fs::path(path(relative)).parent_path());
        // copy_file with default options throws if the target already exists, so each relative
        // name can be installed only once per test.
        fs::copy_file("/bin/true", path(relative));
    }

    // By default a QTemporaryDir is removed with its contents when the fixture is destroyed, so
    // each test starts from an empty folder.
    QTemporaryDir dir;
};

// A folder bundle whose XML Info.plist supplies the identifier, the strings and the executable
// name under Contents/MacOS.
TEST_F(BundleTest, XmlInfoPlist) {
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
    // infoString gives text values only; values of other types are still reachable through
    // infoDictionary and find.
    EXPECT_EQ(bundle->infoString("Ratio"), std::nullopt);
    const Value* ratio = find(bundle->infoDictionary(), "Ratio");
    ASSERT_TRUE(ratio && ratio->number());
    EXPECT_EQ(ratio->number()->doubleValue(), 0.5);
    EXPECT_EQ(bundle->executablePath(), path("Demo.app/Contents/MacOS/DemoMain"));
    // The /bin/true copy is expected to report exactly one architecture.
    EXPECT_EQ(bundle->executableArchitectures().size(), 1u);
}

TEST_F(BundleTest, BinaryInfoPlist) {
    write("Binary.app/Contents/Info.plist",
          std::string_view(reinterpret_cast<const char*>(binaryInfo), sizeof binaryInfo));
    installExecutable("Binary.app/Contents/MacOS/Tool");

    auto bundle = Bundle::open(path("Binary.app"));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundleIdentifier(), "org.example.Binary");
    EXPECT_EQ(bundle->infoString("CFBundleShortVersionString"), "2.5");
    // A number is not text.
    EXPECT_EQ(bundle->infoString("CFBundleVersion"), std::nullopt);
    // The same keys read through the raw dictionary keep their binary types: an integer, a boolean
    // and a nested array of dictionaries.
    const Dictionary& info = bundle->infoDictionary();
    ASSERT_TRUE(find(info, "CFBundleVersion") && find(info, "CFBundleVersion")->number());
    EXPECT_EQ(find(info, "CFBundleVersion")->number()->integerValue(), 42);
    ASSERT_TRUE(find(info, "LSUIElement") && find(info, "LSUIElement")->number());
    EXPECT_TRUE(find(info, "LSUIElement")->number()->boolValue());
    const Value* types = find(info, "CFBundleDocumentTypes");
    ASSERT_TRUE(types && types->array() && types->array()->size() == 1);
    // front() is only safe because the size was checked to be 1 just above.
    const Dictionary* first = types->array()->front().dictionary();
    ASSERT_TRUE(first);
    // Value compares as a whole, so the nested dictionary's entry must equal a Value built from
    // the same text.
    EXPECT_EQ(*find(*first, "CFBundleTypeName"), Value("Text"));
    EXPECT_EQ(bundle->executablePath(), path("Binary.app/Contents/MacOS/Tool"));
}

TEST_F(BundleTest, FoldersWithoutUsableInfo) {
    // No Info.plist: the executable is named after the bundle.
    installExecutable("Bare.app/Contents/MacOS/Bare");
    auto bare = Bundle::open(path("Bare.app"));
    ASSERT_TRUE(bare);
    // A missing Info.plist is not an error: open succeeds with an empty dictionary, and the
    // executable falls back to the bundle's own name.
    EXPECT_TRUE(bare->infoDictionary().empty());
    EXPECT_EQ(bare->bundleIdentifier(), std::nullopt);
    EXPECT_EQ(bare->executablePath(), path("Bare.app/Contents/MacOS/Bare"));

    // A broken Info.plist reads as none; a missing executable is absent.
    write("Broken.app/Contents/Info.plist", "<plist><dict><key>CFBundleIdentifier</key>");
    auto broken = Bundle::open(path("Broken.app"));
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->infoDictionary().empty());
    // Broken.app has neither a readable CFBundleExecutable nor a Contents/MacOS/Broken file, so
    // there is no path and the architecture list is empty.
    EXPECT_EQ(broken->executablePath(), std::nullopt);
    EXPECT_TRUE(broken->executableArchitectures().empty());

    // An executable name that tries to leave the bundle is refused.
    write("Escape.app/Contents/Info.plist", R"(<?xml version="1.0"?><plist version="1.0"><dict>
        <key>CFBundleExecutable</key><string>../../../Outside</string></dict></plist>)");
    // The name resolves from Contents/MacOS up three levels to the temporary folder's root, and
    // Outside really exists there. So the nullopt comes from the name leaving the bundle, not from
    // a missing file.
    installExecutable("Outside");
    auto escape = Bundle::open(path("Escape.app"));
    ASSERT_TRUE(escape);
    EXPECT_EQ(escape->executablePath(), std::nullopt);

    // A path that does not exist and an empty path both give no bundle at all.
    EXPECT_FALSE(Bundle::open(path("Missing.app")));
    EXPECT_FALSE(Bundle::open(""));
}

TEST_F(BundleTest, PlainFilesAndDesktopEntries) {
    installExecutable("bin/tool");
    // An ordinary executable opens as a File bundle that is its own executable and has no info.
    auto file = Bundle::open(path("bin/tool"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->kind(), Bundle::Kind::File);
    EXPECT_EQ(file->executablePath(), path("bin/tool"));
    EXPECT_EQ(file->executableArchitectures().size(), 1u);
    EXPECT_TRUE(file->infoDictionary().empty());

    // Exec holds the tool's absolute path followed by the %f field code. The entry's executable is
    // expected to be that path without the field code.
    write("share/applications/org.example.Viewer.desktop",
          "[Desktop Entry]\nType=Application\nName=Viewer\nIcon=viewer\nExec=" + path("bin/tool") + " %f\n");
    auto entry = Bundle::open(path("share/applications/org.example.Viewer.desktop"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->kind(), Bundle::Kind::DesktopEntry);
    // The identifier is the file name including its .desktop suffix, and Name is exposed under the
    // CFBundleName key.
    EXPECT_EQ(entry->bundleIdentifier(), "org.example.Viewer.desktop");
    EXPECT_EQ(entry->infoString("CFBundleName"), "Viewer");
    EXPECT_EQ(entry->executablePath(), path("bin/tool"));
    // Both bundles point at the same /bin/true copy, so their architecture lists must match.
    EXPECT_EQ(entry->executableArchitectures(), file->executableArchitectures());
}

TEST(BundleLocation, EnclosingApplication) {
    struct Case {
        const char* executable;
        std::optional<std::string> expected;
    };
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
    // Streaming the executable into the message shows which case failed.
    for (const auto& c : cases)
        EXPECT_EQ(Bundle::enclosingApplication(c.executable), c.expected) << c.executable;
}

TEST(PropertyList, RejectsWhatIsNotADictionary) {
    // parse returns an optional dictionary: empty input, text that is no property list and a
    // top-level array all give nothing.
    EXPECT_FALSE(PropertyList::parse(""));
    EXPECT_FALSE(PropertyList::parse("not a property list"));
    EXPECT_FALSE(PropertyList::parse(
        R"(<?xml version="1.0"?><plist version="1.0"><array><string>a</string></array></plist>)"));
    auto empty = PropertyList::parse(R"(<?xml version="1.0"?><plist version="1.0"><dict/></plist>)");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

// A binary property list: a header, the objects, their offset table and the
// trailer (1-byte offsets are too small here, so 4-byte ones).
std::string binaryPlist(const std::vector<std::string>& objects, std::size_t top = 0,
                        std::uint8_t referenceSize = 4) {
    // Objects follow the eight-byte magic back to back. Each offset is recorded before its object
    // is appended, so offsets[i] is where object i begins. For objects "ab" and "c", the offsets
    // are 8 and 10 and the table starts at 11.
    std::string out = "bplist00";
    std::vector<std::uint32_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(std::uint32_t(out.size()));
        out += object;
    }
    // Appends the low `width` bytes of value, most significant byte first.
    auto bigEndian = [&out](std::uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i)
            out += char((value >> (8 * i)) & 0xFF);
    };
    // The offset table starts right after the last object, and its position is written into the
    // trailer.
    const std::uint64_t table = out.size();
    // Every offset takes 4 bytes, matching the offset size of 4 written into the trailer below.
    for (std::uint32_t offset : offsets)
        bigEndian(offset, 4);
    // The trailer is six zero bytes, then the offset size and the reference size, then the object
    // count, the top object index and the table position as 8-byte big-endian numbers: 32 bytes in
    // all.
    out += std::string(6, '\0');
    out += char(4);
    out += char(referenceSize);
    bigEndian(objects.size(), 8);
    bigEndian(top, 8);
    bigEndian(table, 8);
    return out;
}

// An array object (0xA_) referring to the given objects by 4-byte index.
std::string binaryArray(const std::vector<std::uint32_t>& references) {
    std::string out;
    // Up to 14 references fit in the marker's low four bits, so 3 references give 0xA3. With 15 or
    // more, 0xAF is followed by the count as a separate 4-byte integer.
    if (references.size() < 15) {
        out += char(0xA0 | references.size());
    } else {
        out += char(0xAF);
        out += char(0x12); // a 4-byte integer follows
        for (int i = 3; i >= 0; --i)
            out += char((references.size() >> (8 * i)) & 0xFF);
    }
    // Each reference is written in 4 bytes, which matches binaryPlist's default reference size. No
    // caller here changes that size.
    for (std::uint32_t reference : references)
        for (int i = 3; i >= 0; --i)
            out += char((reference >> (8 * i)) & 0xFF);
    return out;
}

// A dictionary {"k": object 2} whose value is object `value`.
std::vector<std::string> dictionaryOver(std::uint32_t value) {
    // Object 0 is the dictionary and object 1 its key "k". The value reference is three zero bytes
    // followed by the low byte of `value`, so only values below 256 come out as given; every
    // caller here passes 2.
    return {std::string("\xD1\x00\x00\x00\x01", 5) + char(0) + char(0) + char(0) + char(value), "\x51k"};
}

TEST(PropertyList, HostileDocumentsAreRefusedWithoutCrashing) {
    const std::string xmlHead = R"(<?xml version="1.0"?><plist version="1.0"><dict><key>k</key>)";
    // Opens `depth` arrays under key k. When `closed` is false the text simply stops, so the
    // parser meets either its depth limit or the end of the input.
    auto nestedXml = [&](int depth, bool closed) {
        std::string text = xmlHead;
        for (int i = 0; i < depth; ++i)
            text += "<array>";
        if (closed) {
            for (int i = 0; i < depth; ++i)
                text += "</array>";
            text += "</dict></plist>";
        }
        return text;
    };
    // Arrays nested `depth` deep, each object holding the next.
    auto nestedBinary = [](std::uint32_t depth) {
        // Objects 0 and 1 are the dictionary and its key, and array i sits at index i + 2 and
        // refers to i + 3. With depth 3 the chain is 2 to 3 to 4, and index 4 is the empty array.
        std::vector<std::string> objects = dictionaryOver(2);
        for (std::uint32_t i = 0; i < depth; ++i)
            objects.push_back(i + 1 < depth ? binaryArray({i + 3}) : binaryArray({}));
        return binaryPlist(objects);
    };
    // Each level refers to the next twice: 2^60 values once expanded.
    auto expandingBinary = [] {
        // The arrays at indexes 2 to 61 each list the next index twice, and index 62 is empty. The
        // file holds only 61 arrays, yet expanding every reference would give 2^60 empty leaves.
        std::vector<std::string> objects = dictionaryOver(2);
        for (std::uint32_t i = 0; i < 60; ++i)
            objects.push_back(binaryArray({i + 3, i + 3}));
        objects.push_back(binaryArray({}));
        return binaryPlist(objects);
    };
    auto cyclicBinary = [] {
        // Index 2 refers to 3 and index 3 back to 2, so following references never ends.
        std::vector<std::string> objects = dictionaryOver(2);
        objects.push_back(binaryArray({3}));
        objects.push_back(binaryArray({2}));
        return binaryPlist(objects);
    };
    // A hidden element: ">" inside a quoted attribute reads differently to
    // different parsers, so it is refused rather than counted one way.
    std::string quoted = xmlHead;
    // Each piece is an array start tag whose quoted attribute holds "/>". Cut at the first '>',
    // the tag reads as self-closing; read with quotes honoured, it leaves 1000 arrays open.
    for (int i = 0; i < 1000; ++i)
        quoted += R"(<array x="/>">)";
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each document must make parse return nothing. The truncated case keeps only the first 30
    // bytes, so the 32-byte trailer is missing.
    const Case cases[] = {
        {"XML nested 1,000,000 deep, unclosed", nestedXml(1'000'000, false)},
        {"XML nested beyond the limit", nestedXml(PropertyList::maxDepth + 1, true)},
        {"binary nested 100,000 deep", nestedBinary(100'000)},
        {"binary expanding to 2^60 values", expandingBinary()},
        {"binary with a cycle", cyclicBinary()},
        {"binary reference past the objects", binaryPlist({binaryArray({7})})},
        {"binary truncated trailer", nestedBinary(3).substr(0, 30)},
        {"quoted '>' in a tag", quoted},
        {"'<' inside a comment", xmlHead + "<!-- <array> --><string>a</string></dict></plist>"},
        {"internal DTD subset",
         R"(<?xml version="1.0"?><!DOCTYPE plist [<!ENTITY a "b">]><plist><dict/></plist>)"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(PropertyList::parse(c.bytes)) << c.name;

    // Ordinary nesting still reads, binary and XML alike.
    for (const auto& bytes : {nestedXml(10, true), nestedBinary(10)}) {
        auto dictionary = PropertyList::parse(bytes);
        ASSERT_TRUE(dictionary);
        const Value* value = find(*dictionary, "k");
        ASSERT_TRUE(value && value->array());
    }
    // A comment without '<' is skipped, while the comment holding "<array>" in the cases above is
    // refused.
    auto commented = PropertyList::parse(xmlHead + "<!-- a comment --><string>a</string></dict></plist>");
    ASSERT_TRUE(commented);
    EXPECT_EQ(*find(*commented, "k"), Value("a"));
}

TEST(PropertyList, TextsAreTakenWholeAndMadeValidUtf8) {
    struct Case {
        const char* name;
        std::string element;
        std::string expected;
    };
    // The NUL case passes the explicit length 20 so that the string keeps the bytes after the NUL.
    // Without it, construction would stop at the NUL and the text would never reach the parser.
    // Each invalid sequence, the lone FF and the cut-off E2 82, becomes one EF BF BD.
    const Case cases[] = {
        // Names end at a NUL, as they do in every other source.
        {"NUL inside a string", std::string("<string>a\0b</string>", 20), "a"},
        {"bytes that are not UTF-8", "<string>Hos\xFFtile\xE2\x82</string>",
         "Hos\xEF\xBF\xBDtile\xEF\xBF\xBD"},
        {"UTF-8", "<string>\xC3\xA9t\xC3\xA9</string>", "\xC3\xA9t\xC3\xA9"},
    };
    for (const auto& c : cases) {
        auto dictionary =
            PropertyList::parse(R"(<?xml version="1.0"?><plist version="1.0"><dict><key>k</key>)" +
                                c.element + "</dict></plist>");
        ASSERT_TRUE(dictionary) << c.name;
        ASSERT_TRUE(find(*dictionary, "k")) << c.name;
        EXPECT_EQ(*find(*dictionary, "k"), Value(c.expected)) << c.name;
    }
    // Keys are repaired the same way, so this key is found only under its repaired spelling.
    auto badKey = PropertyList::parse(
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>K\xFF</key><true/></dict></plist>");
    ASSERT_TRUE(badKey);
    EXPECT_TRUE(find(*badKey, "K\xEF\xBF\xBD"));
}

TEST_F(BundleTest, AHostileInfoPlistLeavesTheBundleWithoutInfo) {
    std::string deep = R"(<?xml version="1.0"?><plist version="1.0"><dict><key>k</key>)";
    // Half a million arrays that are never closed.
    for (int i = 0; i < 500'000; ++i)
        deep += "<array>";
    write("Evil.app/Contents/Info.plist", deep);
    installExecutable("Evil.app/Contents/MacOS/Evil");
    // open still succeeds and treats the Info.plist like a broken one, and the executable is found
    // by the bundle's own name.
    auto bundle = Bundle::open(path("Evil.app"));
    ASSERT_TRUE(bundle);
    EXPECT_TRUE(bundle->infoDictionary().empty());
    EXPECT_EQ(bundle->executablePath(), path("Evil.app/Contents/MacOS/Evil"));
}

TEST_F(BundleTest, AChangedInfoPlistIsReadAgain) {
    const std::string file = "Cached.app/Contents/Info.plist";
    // Each write gives both times the same fixed value, so the modification time alone cannot tell
    // the versions apart.
    auto writeVersion = [&](const std::string& version) {
        write(file, R"(<?xml version="1.0"?><plist version="1.0"><dict><key>CFBundleVersion</key><string>)" +
                        version + "</string></dict></plist>");
        // An hour old, so that the reader may keep what it read.
        const timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
        // The flags value 0 follows symbolic links, and a result of 0 means both times were set.
        ASSERT_EQ(::utimensat(AT_FDCWD, path(file).c_str(), times, 0), 0);
    };
    writeVersion("1");
    // value_or turns a failed read into an empty dictionary, so a failure shows up as a mismatch
    // rather than as an empty optional.
    EXPECT_EQ(PropertyList::read(path(file)).value_or(Dictionary{}),
              (Dictionary{{"CFBundleVersion", Value("1")}}));
    // A second read of the unchanged file must give the same dictionary, whether it is cached or
    // read again.
    EXPECT_EQ(PropertyList::read(path(file)).value_or(Dictionary{}),
              (Dictionary{{"CFBundleVersion", Value("1")}}));
    // Same modification time, same size: only the change time and content differ.
    writeVersion("2");
    EXPECT_EQ(PropertyList::read(path(file)).value_or(Dictionary{}),
              (Dictionary{{"CFBundleVersion", Value("2")}}));
    // "10" is one byte longer than "2", so this time the size changes as well.
    writeVersion("10");
    EXPECT_EQ(PropertyList::read(path(file)).value_or(Dictionary{}),
              (Dictionary{{"CFBundleVersion", Value("10")}}));
}

TEST_F(BundleTest, InfoPlistThatIsNotARegularFile) {
    fs::create_directories(path("Fifo.app/Contents"));
    // Opening a FIFO for reading blocks until a writer appears. The test expects open to return
    // and to leave the info empty.
    ASSERT_EQ(::mkfifo(path("Fifo.app/Contents/Info.plist").c_str(), 0600), 0);
    auto fifo = Bundle::open(path("Fifo.app"));
    ASSERT_TRUE(fifo);
    EXPECT_TRUE(fifo->infoDictionary().empty());

    fs::create_directories(path("Zero.app/Contents"));
    // /dev/zero never reaches end of file, so reading it to the end would not stop. The dictionary
    // is expected to stay empty.
    fs::create_symlink("/dev/zero", path("Zero.app/Contents/Info.plist"));
    auto zero = Bundle::open(path("Zero.app"));
    ASSERT_TRUE(zero);
    EXPECT_TRUE(zero->infoDictionary().empty());
}

} // namespace
} // namespace paneprobe
