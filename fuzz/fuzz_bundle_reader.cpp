// The bundle reader's property-list parse: whatever the bytes, it returns
// (never crashes, overflows the stack or asserts inside libplist), and every
// text it hands back, keys included, is valid UTF-8.
#include "core/TextCompare.h"
#include "platform/desktop/PropertyList.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace paneprobe;

void check(const Value& value, int depth);

void check(const Dictionary& dictionary, int depth) {
    for (const auto& [key, value] : dictionary) {
        if (!isValidUtf8(key)) {
            std::abort();
        }
        check(value, depth + 1);
    }
}

void check(const Value& value, int depth) {
    if (depth > PropertyList::maxDepth + 1) {
        std::abort();
    }
    if (const std::string* text = value.text(); text && !isValidUtf8(*text)) {
        std::abort();
    }
    if (const Array* array = value.array()) {
        for (const Value& item : *array) {
            check(item, depth + 1);
        }
    }
    if (const Dictionary* dictionary = value.dictionary()) {
        check(*dictionary, depth);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto dictionary = PropertyList::parse(bytes)) {
        check(*dictionary, 0);
    }
    return 0;
}
