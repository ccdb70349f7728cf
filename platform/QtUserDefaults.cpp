#include "platform/QtUserDefaults.h"

#include "platform/RegularFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QVariant>
#include <QtDebug>

namespace paneprobe {

namespace {

QString keyString(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

// QSettings reads "/" as a group separator and drops empty segments, so a key
// of nothing but slashes would name the whole file: removing it clears all.
bool isUsableKey(std::string_view key) {
    return key.find_first_not_of('/') != std::string_view::npos;
}

// INI keeps no number or Boolean kinds, so they are written as the text they
// read back as; QSettings' in-process cache then agrees with the file.
QVariant toVariant(const UserDefaults::Object& value) {
    return std::visit(
        [](const auto& v) -> QVariant {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, UserDefaults::Data>) {
                return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
            } else if constexpr (std::is_same_v<T, std::string>) {
                return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return QString::number(static_cast<qlonglong>(v));
            } else if constexpr (std::is_same_v<T, double>) {
                return QString::number(v, 'g', QLocale::FloatingPointShortest);
            } else {
                return v ? QStringLiteral("true") : QStringLiteral("false");
            }
        },
        value);
}

} // namespace

namespace {

// Far more than any settings file of ours holds.
constexpr qint64 kMaxFileSize = 4 << 20;

bool isSafeToRead(const QString& path) {
    const std::string name = QFile::encodeName(path).toStdString();
    if (!RegularFile::isAbsentOrRegular(name))
        return false;
    const auto stamp = RegularFile::stamp(name);
    return !stamp || stamp->size <= static_cast<std::uint64_t>(kMaxFileSize);
}

} // namespace

QtUserDefaults::QtUserDefaults(const QString& filePath) : path_(filePath) {}

QSettings* QtUserDefaults::settingsLocked() const {
    // Checked before every use: QSettings reads the file again when it changed.
    if (!isSafeToRead(path_)) {
        qWarning("Paneprobe: %s is not a regular file of settings; it is left alone", qPrintable(path_));
        return nullptr;
    }
    if (!settings_)
        settings_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
    return settings_.get();
}

std::shared_ptr<QtUserDefaults> QtUserDefaults::standard() {
    static const std::shared_ptr<QtUserDefaults> instance =
        std::make_shared<QtUserDefaults>(filePath(standardDomain));
    return instance;
}

bool QtUserDefaults::isValidSuiteName(std::string_view name) {
    // Keeps the name (from the environment) from reaching outside the folder
    // or from meaning the standard domain under another name.
    if (name.empty() || name.size() > 200 || name == "." || name == ".." || name == standardDomain ||
        name == "NSGlobalDomain") {
        return false;
    }
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

std::shared_ptr<QtUserDefaults> QtUserDefaults::suite(std::string_view name) {
    if (!isValidSuiteName(name))
        return nullptr;
    return std::make_shared<QtUserDefaults>(filePath(name));
}

void QtUserDefaults::removePersistentDomain(std::string_view name) {
    if (!isValidSuiteName(name))
        return;
    QString path = filePath(name);
    {
        // Clearing through QSettings first also empties what other instances
        // of this process have cached for the same file.
        if (isSafeToRead(path)) {
            QSettings settings(path, QSettings::IniFormat);
            settings.clear();
            settings.sync();
        }
    }
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".lock"));
}

QString QtUserDefaults::folder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Paneprobe");
}

QString QtUserDefaults::filePath(std::string_view domain) {
    return folder() + QLatin1Char('/') + keyString(domain) + QStringLiteral(".conf");
}

QString QtUserDefaults::fileName() const {
    return path_;
}

std::optional<UserDefaults::Object> QtUserDefaults::object(std::string_view key) const {
    if (!isUsableKey(key))
        return std::nullopt;
    std::lock_guard lock(mutex_);
    // Picks up what other processes wrote; without changes on disk this is a stat.
    QSettings* settings = settingsLocked();
    if (!settings)
        return std::nullopt;
    settings->sync();
    QVariant value = settings->value(keyString(key));
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        QByteArray bytes = value.toByteArray();
        return Object(Data(bytes.begin(), bytes.end()));
    }
    case QMetaType::QString:
        return Object(value.toString().toStdString());
    default:
        // Lists and other kinds that hand-edited files may hold are not ours.
        return std::nullopt;
    }
}

void QtUserDefaults::setObject(std::string_view key, Object value) {
    if (!isUsableKey(key))
        return;
    std::lock_guard lock(mutex_);
    QSettings* settings = settingsLocked();
    if (!settings)
        return;
    settings->setValue(keyString(key), toVariant(value));
    syncLocked();
}

void QtUserDefaults::removeObject(std::string_view key) {
    if (!isUsableKey(key))
        return;
    std::lock_guard lock(mutex_);
    QSettings* settings = settingsLocked();
    if (!settings)
        return;
    settings->remove(keyString(key));
    syncLocked();
}

void QtUserDefaults::syncLocked() const {
    settings_->sync();
    if (settings_->status() != QSettings::NoError) {
        qWarning("Paneprobe: could not write the user defaults to %s", qPrintable(path_));
    }
}

} // namespace paneprobe
