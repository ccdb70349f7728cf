/*
 * Holds the windows' shared state. Each setter assigns its field and emits its signal. setSettings
 * and reloadSettings compare against the store and adopt the store's value when it differs, so
 * settingsChanged always carries what is stored. A FileWatch installed by watchSettingsFile
 * triggers reloadSettings.
 */
#include "app/model/AppModel.h"

#include <utility>

namespace paneprobe {

// settings_ is declared before store_, so load() runs on the parameter before it is moved from.
AppModel::AppModel(SettingsStore store, QObject* parent)
    : QObject(parent), settings_(store.load()), store_(std::move(store)) {}

void AppModel::setSection(SidebarSection section) {
    section_ = section;
    emit sectionChanged();
}

void AppModel::setSettings(AppSettings settings) {
    // Keeps the previous value so the store can save only the members that changed.
    const AppSettings previous = std::exchange(settings_, std::move(settings));
    // Emitted even for an equal value, so bound controls re-sync.
    emit settingsAssigned();
    if (settings_ == previous)
        return;
    // Only our change is written; what is stored besides it is taken in.
    AppSettings stored = store_.saveChange(previous, settings_);
    // When the stored result differs from our normalized settings, for example because of another
    // writer's members, it is adopted and settingsAssigned fires a second time.
    if (!(stored == settings_.normalized())) {
        settings_ = std::move(stored);
        emit settingsAssigned();
    }
    emit settingsChanged(settings_);
}

void AppModel::reloadSettings() {
    AppSettings stored = store_.load();
    // Neither signal is emitted when the file matches what is held.
    if (stored == settings_.normalized())
        return;
    settings_ = std::move(stored);
    emit settingsAssigned();
    emit settingsChanged(settings_);
}

void AppModel::watchSettingsFile(const QString& filePath) {
    // Replaces any earlier watch; deleting null does nothing.
    delete settingsWatch_;
    settingsWatch_ = new FileWatch(filePath, this);
    connect(settingsWatch_, &FileWatch::changed, this, &AppModel::reloadSettings);
}

void AppModel::updateSettings(const std::function<void(AppSettings&)>& change) {
    // The change edits a copy, so setSettings can compare old and new.
    AppSettings changed = settings_;
    change(changed);
    setSettings(changed);
}

void AppModel::setResult(std::optional<InspectionResult> result) {
    result_ = std::move(result);
    emit resultChanged();
}

void AppModel::setSelectedCandidateID(std::optional<std::uint32_t> id) {
    selectedCandidateID_ = id;
    emit selectedCandidateIDChanged();
}

void AppModel::setShowHiddenCandidates(bool show) {
    showHiddenCandidates_ = show;
    emit showHiddenCandidatesChanged();
}

void AppModel::setRefreshToken(qint64 token) {
    refreshToken_ = token;
    emit refreshTokenChanged();
}

void AppModel::setProcessFocusPID(std::optional<std::int32_t> pid) {
    processFocusPID_ = pid;
    emit processFocusPIDChanged();
}

void AppModel::accept(const InspectionResult& result) {
    setResult(result);
    setSelectedCandidateID(result.selectedID);
    setShowHiddenCandidates(false);
    setSection(SidebarSection::inspect);
}

void AppModel::resetSettings() {
    // If the settings already equal the defaults, setSettings saves nothing and emits no
    // settingsChanged.
    store_.reset();
    setSettings(AppSettings{});
}

} // namespace paneprobe
