#pragma once

#include "core/AppSettings.h"
#include "core/UserDefaults.h"

#include <memory>
#include <string_view>

namespace paneprobe {

// Keeps the whole settings record as one JSON data value in a user-defaults
// domain. Nothing is cached: every call goes to the defaults, so stores over
// the same defaults see each other's saves at once.
class SettingsStore {
  public:
    static constexpr std::string_view key = "Paneprobe.settings.v1";

    explicit SettingsStore(std::shared_ptr<UserDefaults> defaults);

    const std::shared_ptr<UserDefaults>& defaults() const { return defaults_; }

    // The stored settings, normalised; the defaults when nothing usable is
    // stored. An undecodable entry is left as it is.
    AppSettings load() const;
    // Stores the normalised settings.
    void save(const AppSettings& settings) const;
    // Stores only the members in which `after` differs from `before`, over
    // what is stored now, so that what another writer stored meanwhile
    // stays. Returns the settings stored, normalised.
    AppSettings saveChange(const AppSettings& before, const AppSettings& after) const;
    void reset() const;

  private:
    const std::shared_ptr<UserDefaults> defaults_;
};

} // namespace paneprobe
