#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace paneprobe {

// A user-defaults domain: values of a few kinds under text keys. A data
// value (raw bytes) and a text value are different kinds, so a reader that
// asks for data never gets text, and the other way round. Implementations
// lock internally and may be shared between threads.
class UserDefaults {
  public:
    using Data = std::vector<std::uint8_t>;
    // Numbers and Booleans exist so that values of other owners (the status
    // item's position and visibility) can be moved unchanged.
    using Object = std::variant<Data, std::string, std::int64_t, double, bool>;

    virtual ~UserDefaults() = default;

    // Absent when nothing is stored under the key.
    virtual std::optional<Object> object(std::string_view key) const = 0;
    virtual void setObject(std::string_view key, Object value) = 0;
    // Removing a missing key does nothing.
    virtual void removeObject(std::string_view key) = 0;

    // The bytes under the key; absent when the value is of another kind.
    std::optional<Data> data(std::string_view key) const;
    // The text under the key; absent when the value is of another kind.
    std::optional<std::string> string(std::string_view key) const;
    void setData(std::string_view key, Data value) { setObject(key, Object(std::move(value))); }
    void setString(std::string_view key, std::string value) { setObject(key, Object(std::move(value))); }
};

// Defaults kept in memory only, for tests and for code that must not
// persist anything.
class InMemoryUserDefaults final : public UserDefaults {
  public:
    std::optional<Object> object(std::string_view key) const override;
    void setObject(std::string_view key, Object value) override;
    void removeObject(std::string_view key) override;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, Object, std::less<>> values_;
};

} // namespace paneprobe
