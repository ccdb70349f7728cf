/*
 * Keeps the settings record as one encoded data value under a fixed key. load decodes and
 * normalises it, falling back to default settings when nothing decodes. save normalises and
 * encodes before writing. saveChange merges a before/after difference into what load returns at
 * that moment.
 */
#include "core/SettingsStore.h"

namespace paneprobe {

SettingsStore::SettingsStore(std::shared_ptr<UserDefaults> defaults) : defaults_(std::move(defaults)) {}

AppSettings SettingsStore::load() const {
    // A value of another kind under the key counts as nothing stored.
    auto bytes = defaults_->data(key);
    if (!bytes)
        return AppSettings();
    auto decoded =
        AppSettings::decode(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!decoded)
        return AppSettings();
    return decoded.value().normalized();
}

void SettingsStore::save(const AppSettings& settings) const {
    auto text = settings.normalized().encode();
    // When encoding fails nothing is written and the stored value stays as it was.
    if (!text)
        return;
    defaults_->setData(key, UserDefaults::Data(text->begin(), text->end()));
}

AppSettings SettingsStore::saveChange(const AppSettings& before, const AppSettings& after) const {
    const auto from = before.normalized().toJson();
    const auto to = after.normalized().toJson();
    auto merged = load().toJson();
    // If any record cannot become JSON, the whole of `after` is saved, replacing what another
    // writer stored.
    if (!from || !to || !merged) {
        save(after);
        return after.normalized();
    }
    for (const auto& [name, value] : to->items()) {
        // A member missing from `before` compares with null, so it counts as changed and is
        // written.
        if (from->value(name, nlohmann::json()) != value)
            (*merged)[name] = value;
    }
    auto settings = AppSettings::fromJson(*merged);
    if (!settings)
        return after.normalized();
    save(settings.value());
    return settings.value().normalized();
}

void SettingsStore::reset() const {
    defaults_->removeObject(key);
}

} // namespace paneprobe
