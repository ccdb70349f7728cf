#pragma once

#include <QCollator>

#include <cstddef>
#include <string_view>
#include <vector>

namespace paneprobe {

// Texts in the order a file browser lists names: by the user's locale,
// ignoring case, numbers by their value ("Window 9" before "Window 10").
// Main thread only.
class LocalizedOrder {
  public:
    LocalizedOrder();

    // Negative, zero or positive as a sorts before, with or after b.
    int compare(std::string_view a, std::string_view b) const;

    // The positions 0..<texts.size() ordered by the texts, stably; each text
    // is prepared once.
    std::vector<std::size_t> sortedPositions(const std::vector<std::string_view>& texts,
                                             bool ascending) const;

  private:
    QCollator collator_;
};

} // namespace paneprobe
