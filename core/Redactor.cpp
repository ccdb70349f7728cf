#include "core/Redactor.h"

#include "core/Text.h"
#include "core/TextCompare.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <utf8proc.h>
#include <vector>

namespace paneprobe {

void to_json(nlohmann::json& j, const RedactionOptions& options) {
    j = nlohmann::json{{"windowTitles", options.windowTitles},
                       {"userNames", options.userNames},
                       {"homePaths", options.homePaths}};
}

void from_json(const nlohmann::json& j, RedactionOptions& options) {
    options = RedactionOptions{j.at("windowTitles").get<bool>(), j.at("userNames").get<bool>(),
                               j.at("homePaths").get<bool>()};
}

namespace {

bool isAsciiAlphanumeric(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A malformed pattern can only match part of a character in well-formed text;
// replacing it there would corrupt the text, so it is not looked for.
bool fitsText(std::string_view text, std::string_view pattern) {
    return isValidUtf8(pattern) || !isValidUtf8(text);
}

// Replaces every occurrence of a non-empty pattern, left to right and non-overlapping.
bool replaceBytes(std::string& text, std::string_view pattern, std::string_view replacement) {
    bool replaced = false;
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, from)) {
        out.append(text, from, at - from).append(replacement);
        from = at + pattern.size();
        replaced = true;
    }
    if (replaced) {
        out.append(text, from);
        text = std::move(out);
    }
    return replaced;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Plain replacement under which canonically equivalent spellings match, and
// which keeps every byte outside the replaced spans as it was: on Linux a
// file name spelt "Cafe\u0301" is another file than "Caf\u00e9". The text is
// compared a character (grapheme cluster) at a time in composed form, so a
// match begins and ends at character boundaries.
void replaceText(std::string& text, std::string_view pattern, std::string_view replacement) {
    if (pattern.empty() || !fitsText(text, pattern))
        return;
    if (!isValidUtf8(text)) {
        replaceBytes(text, pattern, replacement);
        return;
    }
    const std::string wanted = nfc(pattern);
    if (isAscii(text)) {
        replaceBytes(text, wanted, replacement);
        return;
    }
    // The composed form of each character, and where it came from.
    struct Character {
        std::size_t begin;
        std::size_t end;
    };
    std::vector<Character> characters;
    std::vector<std::size_t> starts; // of each character in `composed`
    std::string composed;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    utf8proc_int32_t previous = -1;
    utf8proc_int32_t state = 0;
    std::size_t clusterBegin = 0;
    auto closeCluster = [&](std::size_t end) {
        const std::string_view piece(text.data() + clusterBegin, end - clusterBegin);
        starts.push_back(composed.size());
        characters.push_back({clusterBegin, end});
        composed += isAscii(piece) ? std::string(piece) : nfc(piece);
        clusterBegin = end;
    };
    for (utf8proc_ssize_t at = 0; at < size;) {
        utf8proc_int32_t codepoint = 0;
        const utf8proc_ssize_t used = utf8proc_iterate(bytes + at, size - at, &codepoint);
        if (previous >= 0 && utf8proc_grapheme_break_stateful(previous, codepoint, &state)) {
            closeCluster(static_cast<std::size_t>(at));
        }
        previous = codepoint;
        at += used;
    }
    closeCluster(text.size());
    starts.push_back(composed.size());

    auto characterAt = [&starts](std::size_t offset) -> std::optional<std::size_t> {
        const auto it = std::lower_bound(starts.begin(), starts.end(), offset);
        if (it == starts.end() || *it != offset)
            return std::nullopt;
        return static_cast<std::size_t>(it - starts.begin());
    };
    std::string out;
    std::size_t copied = 0;
    std::size_t from = 0;
    for (std::size_t at = composed.find(wanted); at != std::string::npos; at = composed.find(wanted, from)) {
        const auto first = characterAt(at);
        const auto last = characterAt(at + wanted.size());
        if (!first || !last) {
            from = at + 1; // inside a character: no match there
            continue;
        }
        out.append(text, copied, characters[*first].begin - copied).append(replacement);
        copied = characters[*last - 1].end;
        from = at + wanted.size();
    }
    if (copied == 0 && out.empty())
        return;
    out.append(text, copied);
    text = std::move(out);
}

// Whole-word replacement: an ASCII letter or digit right before or after an
// occurrence keeps it; any other neighbour (blank, punctuation, underscore,
// non-ASCII) does not. The name matches only itself, literally. Occurrences
// inside a "[user]" placeholder are left alone, so a user called "user" does
// not turn the placeholders into "[[user]]".
std::string replaceWholeWord(const std::string& text, std::string_view name) {
    if (!fitsText(text, name))
        return text;
    std::vector<std::pair<std::size_t, std::size_t>> placeholders;
    for (std::size_t at = text.find(Redactor::userPlaceholder); at != std::string::npos;
         at = text.find(Redactor::userPlaceholder, at + Redactor::userPlaceholder.size())) {
        placeholders.emplace_back(at, at + Redactor::userPlaceholder.size());
    }
    auto insidePlaceholder = [&placeholders](std::size_t begin, std::size_t end) {
        return std::any_of(placeholders.begin(), placeholders.end(),
                           [=](auto range) { return range.first <= begin && end <= range.second; });
    };

    std::string out;
    std::size_t copied = 0;
    std::size_t at = text.find(name);
    while (at != std::string::npos) {
        std::size_t end = at + name.size();
        bool boundedBefore = at == 0 || !isAsciiAlphanumeric(text[at - 1]);
        bool boundedAfter = end == text.size() || !isAsciiAlphanumeric(text[end]);
        if (boundedBefore && boundedAfter && !insidePlaceholder(at, end)) {
            out.append(text, copied, at - copied).append(Redactor::userPlaceholder);
            copied = end;
            at = text.find(name, end);
        } else {
            at = text.find(name, at + 1);
        }
    }
    if (copied == 0)
        return text;
    out.append(text, copied);
    return out;
}

} // namespace

Redactor::Redactor(RedactionOptions options, std::string homeDirectory, std::string userName,
                   std::optional<std::string> fullUserName)
    : options(options), homeDirectory(std::move(homeDirectory)), userName(std::move(userName)),
      fullUserName(std::move(fullUserName)) {
    if (this->homeDirectory.ends_with('/'))
        this->homeDirectory.pop_back();
}

std::string Redactor::redact(std::string_view input) const {
    std::string text(input);
    // An empty home would match everywhere; "/" was trimmed to empty.
    if (options.homePaths && !homeDirectory.empty() && homeDirectory != "/")
        replaceText(text, homeDirectory, "~");
    if (!options.userNames)
        return text;
    // The full name goes first so that "Sam Roe" becomes one placeholder, not "[user] Roe".
    if (fullUserName && characterCount(*fullUserName) >= 2)
        replaceText(text, *fullUserName, userPlaceholder);
    if (characterCount(userName) >= 2)
        text = replaceWholeWord(text, userName);
    return text;
}

DetailProperty Redactor::redact(const DetailProperty& property) const {
    if (!property.value)
        return property;
    DetailProperty result = property;
    if (property.sensitivity == DetailProperty::Sensitivity::title && options.windowTitles) {
        if (!property.value->empty())
            result.value = std::string(titlePlaceholder);
        return result;
    }
    result.value = redact(*property.value);
    return result;
}

} // namespace paneprobe
