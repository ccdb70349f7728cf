/*
 * Forwards every read, write and removal to an InMemoryUserDefaults, and counts in saves each
 * setObject call under SettingsStore::key, so a test can tell how often settings were written.
 */
#pragma once

#include "core/SettingsStore.h"
#include "core/UserDefaults.h"

namespace paneprobe::test {

// In-memory defaults that count the writes of the settings key.
class CountingDefaults final : public UserDefaults {
  public:
    std::optional<Object> object(std::string_view key) const override { return inner_.object(key); }
    void setObject(std::string_view key, Object value) override {
        // Each call counts, even one that writes an unchanged value; other keys pass through
        // uncounted.
        if (key == SettingsStore::key)
            ++saves;
        inner_.setObject(key, std::move(value));
    }
    void removeObject(std::string_view key) override { inner_.removeObject(key); }

    int saves = 0;

  private:
    InMemoryUserDefaults inner_;
};

} // namespace paneprobe::test
