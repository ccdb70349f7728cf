/*
 * Typed reads over the abstract object store, plus a map-backed store kept in memory. data and
 * string fetch a copy through the virtual object call and keep it only when its kind matches, so a
 * text value never reads as bytes. Each InMemoryUserDefaults operation holds mutex_ for its whole
 * body.
 */
#include "core/UserDefaults.h"

namespace paneprobe {

std::optional<UserDefaults::Data> UserDefaults::data(std::string_view key) const {
    auto value = object(key);
    if (!value)
        return std::nullopt;
    // get_if yields null for any other kind, numbers and Booleans included, which then read as
    // absent.
    if (auto* bytes = std::get_if<Data>(&*value))
        return std::move(*bytes);
    return std::nullopt;
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    auto value = object(key);
    if (!value)
        return std::nullopt;
    if (auto* text = std::get_if<std::string>(&*value))
        return std::move(*text);
    return std::nullopt;
}

std::optional<UserDefaults::Object> InMemoryUserDefaults::object(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

void InMemoryUserDefaults::setObject(std::string_view key, Object value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), std::move(value));
}

void InMemoryUserDefaults::removeObject(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (auto it = values_.find(key); it != values_.end())
        values_.erase(it);
}

} // namespace paneprobe
