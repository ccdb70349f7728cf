/*
 * Reads property lists, binary or XML, into Dictionary values through libplist. Before libplist
 * sees them, the bytes are checked against depth and size limits by a separate scan of the
 * document's own structure. parse chains the checks, the libplist parse and the recursive
 * conversion by toDictionary and toValue, which drop values of kinds they do not convert. read
 * adds a process-wide, mutex-guarded cache of recent results, keyed by path and file stamp.
 * Results are shared through shared_ptr and copied out to callers.
 */
#include "platform/desktop/PropertyList.h"

#include "core/Text.h"
#include "platform/RegularFile.h"

#include <plist/plist.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace paneprobe::PropertyList {

namespace {

// The whole libplist tree is freed when the root owner goes out of scope, on every return path.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// ---- Limits of a binary document (bplist00), checked on its own tables.

std::uint64_t bigEndian(std::string_view bytes, std::size_t offset, std::size_t width) {
    // Reads `width` bytes, most significant first: bytes 01 02 with width 2 give 0x0102 = 258. The
    // caller keeps offset + width within the bytes.
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// The container objects' references, by object index; leaves have none.
struct BinaryObjects {
    // One entry per object index, listing the objects it refers to; a dictionary lists its key
    // references and then its value references.
    std::vector<std::vector<std::uint64_t>> references;
    std::uint64_t top = 0;
};

std::optional<BinaryObjects> binaryObjects(std::string_view bytes) {
    constexpr std::size_t header = 8;
    constexpr std::size_t trailerSize = 32;
    if (bytes.size() < header + trailerSize)
        return std::nullopt;
    const std::size_t trailer = bytes.size() - trailerSize;
    // The last 32 bytes form the trailer. Offset width and reference width sit at bytes 6 and 7,
    // followed by the object count, the top object and the start of the offset table, each eight
    // bytes.
    const std::size_t offsetSize = static_cast<unsigned char>(bytes[trailer + 6]);
    const std::size_t referenceSize = static_cast<unsigned char>(bytes[trailer + 7]);
    const std::uint64_t count = bigEndian(bytes, trailer + 8, 8);
    const std::uint64_t top = bigEndian(bytes, trailer + 16, 8);
    const std::uint64_t table = bigEndian(bytes, trailer + 24, 8);
    // Every table entry must fit between the table start and the trailer; the division avoids
    // overflowing count * offsetSize. For example, a 100-byte file has its trailer at 68, so a
    // table at 60 with 2-byte offsets holds at most 4 objects.
    if (offsetSize < 1 || offsetSize > 8 || referenceSize < 1 || referenceSize > 8 || count == 0 ||
        top >= count || table < header || table >= trailer || count > (trailer - table) / offsetSize)
        return std::nullopt;

    BinaryObjects objects;
    objects.top = top;
    objects.references.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t offset = bigEndian(bytes, table + i * offsetSize, offsetSize);
        // Objects must lie between the header and the offset table, which keeps the marker read in
        // range.
        if (offset < header || offset >= table)
            return std::nullopt;
        const auto marker = static_cast<unsigned char>(bytes[offset]);
        const unsigned kind = marker >> 4;
        // Only the container kinds (0xA arrays, 0xC sets, 0xD dictionaries) carry references;
        // every other object is a leaf here.
        if (kind != 0xA && kind != 0xC && kind != 0xD)
            continue;
        std::uint64_t length = marker & 0x0F;
        std::size_t at = offset + 1;
        // A low nibble of 0x0F means the count is too large for the marker. A marker of 0x11, for
        // example, gives a width of 2 bytes.
        if (length == 0x0F) {
            // The length follows as an integer object: 0x1n, then 2^n bytes.
            if (at >= table)
                return std::nullopt;
            const auto intMarker = static_cast<unsigned char>(bytes[at]);
            const std::size_t width = std::size_t(1) << (intMarker & 0x0F);
            // A width above 8 would overflow the 64-bit result of bigEndian.
            if (intMarker >> 4 != 0x1 || width > 8 || at + 1 + width > table)
                return std::nullopt;
            length = bigEndian(bytes, at + 1, width);
            at += 1 + width;
        }
        const std::uint64_t entries = kind == 0xD ? length * 2 : length;
        // Checking length against table first rules out a length whose doubling wrapped around.
        // The division keeps entries * referenceSize from overflowing.
        if (length > table || entries > (table - at) / referenceSize)
            return std::nullopt;
        auto& references = objects.references[i];
        references.reserve(entries);
        for (std::uint64_t e = 0; e < entries; ++e) {
            const std::uint64_t reference = bigEndian(bytes, at + e * referenceSize, referenceSize);
            // An out-of-range reference is refused, so later indexing by object stays in bounds.
            if (reference >= count)
                return std::nullopt;
            references.push_back(reference);
        }
    }
    return objects;
}

// Depth and expanded size of the tree a parser builds from the top object
// (a shared object is built once per reference); cycles are refused.
bool binaryWithinLimits(std::string_view bytes) {
    // Walks depth-first with an explicit stack, with no recursion. An object still open on the
    // stack that is reached again closes a cycle. A finished object is not walked again, but its
    // depth and node count are added for each reference to it. For example, a top array referring
    // to one string twice counts 1 + 1 + 1 = 3 nodes at depth 2.
    auto objects = binaryObjects(bytes);
    if (!objects)
        return false;
    const std::size_t count = objects->references.size();
    enum class State : std::uint8_t { unseen, open, done };
    std::vector<State> state(count, State::unseen);
    std::vector<int> depth(count, 1);
    std::vector<std::size_t> nodes(count, 1);
    struct Frame {
        std::uint64_t object;
        std::size_t next;
    };
    std::vector<Frame> stack{{objects->top, 0}};
    state[objects->top] = State::open;
    while (!stack.empty()) {
        // Taken afresh on each pass, because push_back may move the stack's frames.
        Frame& frame = stack.back();
        const auto& references = objects->references[frame.object];
        if (frame.next < references.size()) {
            const std::uint64_t child = references[frame.next++];
            if (state[child] == State::open)
                return false;
            if (state[child] == State::unseen) {
                // Checked before the push, so the stack never holds more than maxDepth frames.
                if (stack.size() >= std::size_t(maxDepth))
                    return false;
                state[child] = State::open;
                stack.push_back({child, 0});
            }
            continue;
        }
        // All children are done at this point, so their depths and sizes are final.
        int deepest = 0;
        std::size_t total = 1;
        for (std::uint64_t child : references) {
            deepest = std::max(deepest, depth[child]);
            total += nodes[child];
            // Stops as soon as the running total passes maxNodes, before the sum can grow large.
            if (total > maxNodes)
                return false;
        }
        depth[frame.object] = deepest + 1;
        nodes[frame.object] = total;
        // Still needed after the stack check: a finished shared subtree reached at a shallower
        // point adds its whole depth here.
        if (depth[frame.object] > maxDepth)
            return false;
        state[frame.object] = State::done;
        stack.pop_back();
    }
    return true;
}

// ---- Limits of an XML document, on a strict reading of its markup.

// Nesting of the elements. Markup that parsers could read in different ways
// (a "<" inside a comment, declaration or tag, a ">" inside a quoted
// attribute) is refused, so no element can hide from this count.
bool xmlWithinLimits(std::string_view text) {
    // Counts depth by open and close tags only, ignoring text and element names. A self-closing
    // tag ("/>") leaves the depth unchanged.
    int depth = 0;
    std::size_t i = 0;
    const std::size_t n = text.size();
    // Moves past the terminator, but refuses a "<" before it and a missing terminator.
    auto skipTo = [&](std::size_t from, std::string_view end) -> bool {
        const std::size_t at = text.find(end, from);
        if (at == std::string_view::npos || text.substr(from, at - from).find('<') != std::string_view::npos)
            return false;
        i = at + end.size();
        return true;
    };
    while (i < n) {
        const std::size_t open = text.find('<', i);
        if (open == std::string_view::npos)
            break;
        const std::string_view rest = text.substr(open);
        if (rest.starts_with("<!--")) {
            if (!skipTo(open + 4, "-->"))
                return false;
        } else if (rest.starts_with("<?")) {
            if (!skipTo(open + 2, "?>"))
                return false;
        } else if (rest.starts_with("<!")) {
            // A declaration with an internal subset ("[") could define entities.
            const std::size_t close = text.find('>', open);
            if (close == std::string_view::npos ||
                text.substr(open + 1, close - open).find_first_of("<[") != std::string_view::npos)
                return false;
            i = close + 1;
        } else {
            const bool closing = rest.starts_with("</");
            std::size_t j = open + 1;
            char quote = 0;
            for (; j < n; ++j) {
                const char c = text[j];
                if (c == '<')
                    return false;
                if (quote) {
                    if (c == quote)
                        quote = 0;
                    else if (c == '>')
                        return false;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            // A tag with no ">" before the end is refused.
            if (j >= n)
                return false;
            if (closing) {
                if (--depth < 0)
                    return false;
            } else if (text[j - 1] != '/' && ++depth > maxDepth + 1) {
                return false; // + 1: the <plist> element itself
            }
            i = j + 1;
        }
    }
    return true;
}

// ---- Conversion.

// A text ends at its first NUL, as keys and every other source's names do.
std::string text(const char* data, std::uint64_t length) {
    // No data gives an empty text.
    if (!data)
        return {};
    std::string_view bytes(data, std::size_t(length));
    return toValidUtf8(bytes.substr(0, bytes.find('\0')));
}

// Declared ahead because toDictionary and toValue call each other.
std::optional<Value> toValue(plist_t node, int depth);

Dictionary toDictionary(plist_t node, int depth) {
    Dictionary dictionary;
    plist_dict_iter it = nullptr;
    // No iterator means an empty dictionary.
    plist_dict_new_iter(node, &it);
    if (!it)
        return dictionary;
    for (;;) {
        char* rawKey = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, it, &rawKey, &item);
        // The key is freed on every pass, including the one that ends the loop.
        std::unique_ptr<char, decltype(&std::free)> key(rawKey, &std::free);
        if (!item)
            break;
        // An item without a key is skipped, not taken as the end.
        if (!key)
            continue;
        if (auto value = toValue(item, depth + 1))
            dictionary.insert_or_assign(text(key.get(), std::strlen(key.get())), std::move(*value));
    }
    std::free(it);
    return dictionary;
}

std::optional<Value> toValue(plist_t node, int depth) {
    // The root dictionary is depth 0 and each container adds one. A value past maxDepth is dropped
    // from its parent, and the rest is still read.
    if (depth > maxDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(Number::boolean(b != 0));
    }
    case PLIST_UINT: {
        std::uint64_t u = 0;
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
        // The length-aware getter: a string may hold a NUL.
        std::uint64_t length = 0;
        const char* data = plist_get_string_ptr(node, &length);
        return Value(text(data, length));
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
    // Any other node type gives no value, so its container leaves it out.
    default:
        return std::nullopt;
    }
}

// ---- The cache of files read.

struct CachedFile {
    std::string path;
    RegularFile::Stamp stamp;
    // A failed parse is kept too, so a file that does not parse is not read again until its stamp
    // changes.
    std::shared_ptr<const std::optional<Dictionary>> dictionary;
};

constexpr std::size_t kCachedFiles = 64;

// Guards the cache, since read may be called from several threads.
std::mutex cacheMutex;
std::list<CachedFile> cache; // most recently used first

// A match needs both path and stamp, so a changed file misses. The hit is moved to the front;
// splice keeps the iterator valid.
std::shared_ptr<const std::optional<Dictionary>> cached(const std::string& path,
                                                        const RegularFile::Stamp& stamp) {
    std::lock_guard lock(cacheMutex);
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->path == path && it->stamp == stamp) {
            cache.splice(cache.begin(), cache, it);
            return it->dictionary;
        }
    }
    return nullptr;
}

void remember(const std::string& path, const RegularFile::Stamp& stamp,
              std::shared_ptr<const std::optional<Dictionary>> dictionary) {
    // A file changed within the last moments could change again without its
    // time moving on (timestamps are coarse); it is read again next time.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto age = std::chrono::nanoseconds(now) -
                     std::chrono::nanoseconds(std::max(stamp.modifiedNanos, stamp.changedNanos));
    // For example, a file changed one second ago is parsed but not kept.
    if (age < std::chrono::seconds(2))
        return;
    std::lock_guard lock(cacheMutex);
    // Keeps at most one entry per path, dropping a result for an older stamp.
    std::erase_if(cache, [&](const CachedFile& file) { return file.path == path; });
    cache.push_front({path, stamp, std::move(dictionary)});
    if (cache.size() > kCachedFiles)
        cache.pop_back();
}

} // namespace

bool isWithinLimits(std::string_view bytes) {
    // libplist reads a document as binary exactly when it begins so.
    if (bytes.starts_with("bplist00"))
        return binaryWithinLimits(bytes);
    return xmlWithinLimits(bytes);
}

std::optional<Dictionary> parse(std::string_view bytes) {
    // Empty and oversized input is refused before any scan.
    if (bytes.empty() || bytes.size() > maxFileSize || !isWithinLimits(bytes))
        return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(bytes.data(), std::uint32_t(bytes.size()), &raw);
    PlistPtr root(raw);
    // A root that is not a dictionary, an array for instance, gives nothing.
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return std::nullopt;
    return toDictionary(root.get(), 0);
}

std::optional<Dictionary> read(const std::string& path) {
    // The stamp is checked first, so a cache hit needs no read of the file.
    const auto stamp = RegularFile::stamp(path);
    if (!stamp)
        return std::nullopt;
    if (auto hit = cached(path, *stamp))
        return *hit;
    auto contents = RegularFile::read(path, maxFileSize);
    if (!contents)
        return std::nullopt;
    auto dictionary = std::make_shared<const std::optional<Dictionary>>(parse(contents->bytes));
    // Stored under the stamp taken with the bytes, so the cache key matches what was parsed even
    // if the file changed since the first stamp.
    remember(path, contents->stamp, dictionary);
    return *dictionary;
}

} // namespace paneprobe::PropertyList
