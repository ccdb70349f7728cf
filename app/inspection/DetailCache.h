#pragma once

#include "app/detail/WindowDetailModel.h"

#include <cstdint>
#include <map>
#include <memory>

namespace paneprobe {

// One detail model per window id of one result; filled on first use, never
// emptied. Publishes nothing.
class DetailCache {
  public:
    WindowDetailModel* find(std::uint32_t windowID) const;
    WindowDetailModel* insert(std::uint32_t windowID, std::unique_ptr<WindowDetailModel> model);
    std::size_t size() const { return models_.size(); }

  private:
    std::map<std::uint32_t, std::unique_ptr<WindowDetailModel>> models_;
};

} // namespace paneprobe
