#pragma once

#include <string>
#include <string_view>

namespace paneprobe {

// Canonical composition (NFC). Canonically equivalent texts have the same
// NFC form, so exact comparisons compare these. Invalid UTF-8 sequences are
// replaced by U+FFFD first.
std::string nfc(std::string_view text);

// The bytes as UTF-8, each ill-formed sequence replaced by one U+FFFD (its
// longest valid prefix, as Unicode recommends). Texts from other programs
// (process names, window properties, files) pass through this before they
// enter a record.
std::string toValidUtf8(std::string_view bytes);

// The form in which the browser searches compare texts: case-folded, with
// every diacritical mark removed, then composed. Locale-independent; invalid
// UTF-8 sequences become U+FFFD.
std::string searchFolded(std::string_view text);

// Case-folded and composed, diacritical marks kept: for comparisons that
// ignore case only.
std::string caseFolded(std::string_view text);

} // namespace paneprobe
