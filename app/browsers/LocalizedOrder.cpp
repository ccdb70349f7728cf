/*
 * Orders texts the way a file browser lists names. It wraps one QCollator, set up once for
 * case-insensitive numeric comparison in the system locale, or in English when the system reports
 * the C locale. The collator is used both for single comparisons and for index sorts.
 */
#include "app/browsers/LocalizedOrder.h"

#include "app/ui/QtText.h"

#include <QString>

#include <algorithm>
#include <numeric>

namespace paneprobe {

namespace {

// The C locale compares plain code points; a file browser's order needs the
// language-neutral rules instead.
QLocale collationLocale() {
    const QLocale system = QLocale::system();
    return system.language() == QLocale::C ? QLocale(QLocale::English) : system;
}

} // namespace

LocalizedOrder::LocalizedOrder() : collator_(collationLocale()) {
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    collator_.setNumericMode(true);
}

int LocalizedOrder::compare(std::string_view a, std::string_view b) const {
    return collator_.compare(qtText(a), qtText(b));
}

std::vector<std::size_t> LocalizedOrder::sortedPositions(const std::vector<std::string_view>& texts,
                                                         bool ascending) const {
    // Each text gets one sort key up front, so the sort compares prepared keys instead of
    // collating raw strings on every comparison.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (std::string_view text : texts)
        keys.push_back(collator_.sortKey(qtText(text)));
    std::vector<std::size_t> positions(texts.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
        // Descending swaps the operands instead of negating the result, so equal keys still
        // compare false and stable_sort keeps their input order.
        return ascending ? keys[a].compare(keys[b]) < 0 : keys[b].compare(keys[a]) < 0;
    });
    return positions;
}

} // namespace paneprobe
