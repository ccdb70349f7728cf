/*
 * Opens an application folder, a desktop entry or a plain file as a Bundle, and reads property
 * lists through libplist into the program's Value, Dictionary and Array types. PropertyList::read
 * caps the file size and hands the bytes to parse. parse accepts only a dictionary root and
 * converts it recursively through toDictionary and toValue under a depth limit, freeing libplist
 * nodes and strings through the two deleters. Bundle::open picks the kind from the file system and
 * fills info_ and executable_, which the accessors then read. enclosingApplication goes the other
 * way, from an executable path up to its .app folder.
 */
#include "platform/Bundle.h"

#include "platform/DesktopEntry.h"
#include "platform/ExecutableArchitecture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>

#include <plist/plist.h>

namespace fs = std::filesystem;

namespace paneprobe {

namespace {

// Frees the whole libplist tree when the root handle goes out of scope, on every return path of
// parse.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Strings that libplist hands out are malloc'd and have to be released with free.
struct MallocDeleter {
    void operator()(char* p) const { std::free(p); }
};

std::optional<Value> toValue(plist_t node, int depth);

// Walks the dictionary with libplist's iterator until it yields no item. Entries without a key are
// skipped, and entries that toValue rejects (too deep or of an unsupported kind) are left out
// rather than failing the whole dictionary. A null iterator gives an empty dictionary.
Dictionary toDictionary(plist_t node, int depth)
{
    Dictionary dictionary;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(node, &it);
    if (!it)
        return dictionary;
    for (;;) {
        char* rawKey = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, it, &rawKey, &item);
        // Taken into ownership before the checks, so the key is freed on the break and continue
        // paths too.
        std::unique_ptr<char, MallocDeleter> key(rawKey);
        if (!item)
            break;
        if (!key)
            continue;
        if (auto value = toValue(item, depth + 1))
            dictionary.insert_or_assign(std::string(key.get()), std::move(*value));
    }
    // The iterator is released only after the loop's last plist_dict_next_item call.
    std::free(it);
    return dictionary;
}

// Depth is 0 at the root dictionary, and each dictionary or array level adds one. A value nested
// beyond 64 comes back as nullopt and is dropped, while its siblings survive.
std::optional<Value> toValue(plist_t node, int depth)
{
    // Info.plist files are shallow; the limit only guards the recursion
    // against hostile files.
    if (depth > 64)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(Number::boolean(b != 0));
    }
    case PLIST_UINT: {
        std::uint64_t u = 0;
        // For example, a stored 2^64 − 1 casts back to −1.
        plist_get_uint_val(node, &u);
        // libplist keeps negative integers as their two's complement.
        return Value(Number::integer(static_cast<std::int64_t>(u)));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return Value(Number::real(d));
    }
    case PLIST_STRING: {
        char* raw = nullptr;
        plist_get_string_val(node, &raw);
        std::unique_ptr<char, MallocDeleter> text(raw);
        // A null string becomes empty text, so the entry is kept rather than dropped.
        return Value(std::string(text ? text.get() : ""));
    }
    case PLIST_ARRAY: {
        Array array;
        std::uint32_t count = plist_array_get_size(node);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (auto value = toValue(plist_array_get_item(node, i), depth + 1))
                array.push_back(std::move(*value));
        }
        return Value(std::move(array));
    }
    case PLIST_DICT:
        return Value(toDictionary(node, depth));
    // Any other node kind, data and dates among them, yields nothing, and the caller leaves it
    // out.
    default:
        return std::nullopt;
    }
}

// Checks the size before reading, so an oversized file is refused without loading it. A failed
// stat, a size above limit, an open failure or a read error all give nothing; an empty file reads
// as an empty string.
std::optional<std::string> readFile(const std::string& path, std::size_t limit)
{
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec || size > limit)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

std::string lastComponent(const fs::path& path)
{
    return path.filename().string();
}

} // namespace

namespace PropertyList {

std::optional<Dictionary> parse(std::string_view bytes)
{
    // plist_from_memory takes a 32-bit length, so empty input and input longer than a uint32 can
    // count are refused before the call.
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    plist_t raw = nullptr;
    // Success is judged by the root alone: a null or non-dictionary root gives nothing.
    plist_from_memory(bytes.data(), std::uint32_t(bytes.size()), &raw);
    PlistPtr root(raw);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return std::nullopt;
    return toDictionary(root.get(), 0);
}

std::optional<Dictionary> read(const std::string& path)
{
    // Info.plist files are a few kilobytes; anything far larger is not one.
    auto bytes = readFile(path, 16 << 20);
    if (!bytes)
        return std::nullopt;
    return parse(*bytes);
}

} // namespace PropertyList

// An empty path, or one whose status errors, gives nothing. A directory becomes a Folder: a
// readable Contents/Info.plist fills info_, and the executable is Contents/MacOS/<name> when that
// is a regular file. A regular file ending in .desktop becomes a DesktopEntry, with its id, name
// and icon stored under CFBundle keys. Any other regular file is its own executable, and any other
// file kind gives nothing.
std::optional<Bundle> Bundle::open(const std::string& path)
{
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (ec || path.empty())
        return std::nullopt;
    Bundle bundle;
    bundle.path_ = path;
    if (fs::is_directory(status)) {
        bundle.kind_ = Kind::Folder;
        fs::path contents = fs::path(path) / "Contents";
        if (auto info = PropertyList::read((contents / "Info.plist").string()))
            bundle.info_ = std::move(*info);
        // Without CFBundleExecutable the executable is named after the bundle.
        std::string name = fs::path(path).stem().string();
        // For /x/Foo.app without CFBundleExecutable, or with an empty one, the name stays Foo.
        if (auto executable = bundle.infoString("CFBundleExecutable"); executable && !executable->empty())
            name = *executable;
        fs::path executable = contents / "MacOS" / name;
        // Names holding a slash are refused, so the path stays one level below MacOS. A missing
        // executable leaves executable_ empty, but the bundle is still returned.
        if (name.find('/') == std::string::npos && fs::is_regular_file(executable, ec))
            bundle.executable_ = executable.string();
        return bundle;
    }
    if (!fs::is_regular_file(status))
        return std::nullopt;
    if (path.ends_with(".desktop")) {
        auto entry = DesktopEntry::load(path);
        if (!entry)
            return std::nullopt;
        bundle.kind_ = Kind::DesktopEntry;
        bundle.info_.insert_or_assign("CFBundleIdentifier", Value(entry->id));
        bundle.info_.insert_or_assign("CFBundleName", Value(entry->name));
        if (entry->icon)
            bundle.info_.insert_or_assign("CFBundleIconFile", Value(*entry->icon));
        bundle.executable_ = entry->programPath();
        return bundle;
    }
    bundle.kind_ = Kind::File;
    bundle.executable_ = path;
    return bundle;
}

// Only text values count; a key holding a number, array or dictionary reads as absent.
std::optional<std::string> Bundle::infoString(std::string_view key) const
{
    const Value* value = find(info_, key);
    if (!value || !value->text())
        return std::nullopt;
    return *value->text();
}

std::optional<std::string> Bundle::executablePath() const
{
    return executable_;
}

std::vector<std::int32_t> Bundle::executableArchitectures() const
{
    if (!executable_)
        return {};
    return ExecutableArchitecture::ofFile(*executable_);
}

// Works on the path text alone, without touching the disk. /A/Foo.app/Contents/MacOS/foo gives
// /A/Foo.app; a relative path, one ending in a separator, wrong folder names or a folder without
// the .app extension give nothing.
std::optional<std::string> Bundle::enclosingApplication(const std::string& executablePath)
{
    fs::path executable(executablePath);
    if (!executable.is_absolute() || !executable.has_filename())
        return std::nullopt;
    fs::path macos = executable.parent_path();
    fs::path contents = macos.parent_path();
    fs::path bundle = contents.parent_path();
    if (lastComponent(macos) != "MacOS" || lastComponent(contents) != "Contents" || bundle.extension() != ".app" ||
        bundle.stem().empty())
        return std::nullopt;
    return bundle.string();
}

} // namespace paneprobe
