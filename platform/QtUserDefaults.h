#pragma once

#include "core/UserDefaults.h"

#include <QSettings>
#include <QString>
#include <memory>
#include <mutex>
#include <string_view>

namespace paneprobe {

// User defaults on QSettings: one INI file per domain in
// $XDG_CONFIG_HOME/Paneprobe/<domain>.conf. Data values are kept as
// QByteArray and text as QString, which the INI form tells apart. INI has no
// number or Boolean kinds: those come back as their text. Every write is
// synced at once; QSettings replaces the file by an atomic rename. Keys
// must not contain "/", which QSettings reads as a group separator.
class QtUserDefaults final : public UserDefaults {
  public:
    // The program's own domain, its bundle identifier.
    static constexpr std::string_view standardDomain = "com.kelpforge.Paneprobe";

    // The defaults of an explicit file; the folder is made on the first write.
    explicit QtUserDefaults(const QString& filePath);

    // The standard user defaults, one instance per process.
    static std::shared_ptr<QtUserDefaults> standard();
    // A named suite; null when the name is refused (see isValidSuiteName).
    static std::shared_ptr<QtUserDefaults> suite(std::string_view name);
    // A suite name must be usable as a file name of its own: not empty, not
    // "." or "..", no path separator, no control character, not the standard
    // domain or the global domain.
    static bool isValidSuiteName(std::string_view name);
    // Empties the domain of that name and deletes its file; refused names are
    // ignored.
    static void removePersistentDomain(std::string_view name);

    // Where the domain files live.
    static QString folder();
    static QString filePath(std::string_view domain);

    QString fileName() const;

    std::optional<Object> object(std::string_view key) const override;
    void setObject(std::string_view key, Object value) override;
    void removeObject(std::string_view key) override;

  private:
    void syncLocked() const;
    // The settings, once the file is known to be safe to read: absent or a
    // regular file of sensible size (QSettings would block for ever on a
    // FIFO, or read /dev/zero without end). Null while it is not.
    QSettings* settingsLocked() const;

    QString path_;
    mutable std::mutex mutex_;
    mutable std::unique_ptr<QSettings> settings_;
};

} // namespace paneprobe
