/*
 * Owns the detail models in a map keyed by window id. find returns a borrowed pointer, or null
 * when the id is absent.
 */
#include "app/inspection/DetailCache.h"

namespace paneprobe {

WindowDetailModel* DetailCache::find(std::uint32_t windowID) const {
    const auto it = models_.find(windowID);
    return it == models_.end() ? nullptr : it->second.get();
}

WindowDetailModel* DetailCache::insert(std::uint32_t windowID, std::unique_ptr<WindowDetailModel> model) {
    // operator[] creates an empty slot for a new id. For an existing id, the new model replaces
    // the old one, which is destroyed, so earlier pointers to it are no longer valid.
    auto& slot = models_[windowID];
    slot = std::move(model);
    return slot.get();
}

} // namespace paneprobe
