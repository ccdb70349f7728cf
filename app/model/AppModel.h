#pragma once

#include "app/model/InspectionResult.h"
#include "app/model/SidebarSection.h"
#include "core/AppSettings.h"
#include "core/SettingsStore.h"
#include "platform/FileWatch.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

namespace paneprobe {

// The one shared state of the application's windows. Every published field
// has its own notify signal, emitted on every assignment, equal or not.
// Main thread only.
class AppModel : public QObject {
    Q_OBJECT

  public:
    // Loads the settings from the store; that first value is neither saved
    // nor broadcast.
    explicit AppModel(SettingsStore store, QObject* parent = nullptr);

    SidebarSection section() const { return section_; }
    void setSection(SidebarSection section);

    const AppSettings& settings() const { return settings_; }
    // Notifies settingsAssigned; when the value differs from the previous
    // one, also saves the members that changed through the store (over what
    // another writer may have stored) and broadcasts settingsChanged with
    // the settings that are stored now.
    // Takes a copy: the value may be this model's own settings.
    void setSettings(AppSettings settings);
    // Takes in what another writer stored: when the stored settings differ
    // from ours, assigns them without saving and broadcasts them.
    void reloadSettings();
    // Reloads the settings whenever that file (the store's) changes.
    void watchSettingsFile(const QString& filePath);
    // Changes one field of the settings, as a settings control does.
    void updateSettings(const std::function<void(AppSettings&)>& change);

    const std::optional<InspectionResult>& result() const { return result_; }
    void setResult(std::optional<InspectionResult> result);

    std::optional<std::uint32_t> selectedCandidateID() const { return selectedCandidateID_; }
    void setSelectedCandidateID(std::optional<std::uint32_t> id);

    bool showHiddenCandidates() const { return showHiddenCandidates_; }
    void setShowHiddenCandidates(bool show);

    qint64 refreshToken() const { return refreshToken_; }
    void setRefreshToken(qint64 token);

    std::optional<std::int32_t> processFocusPID() const { return processFocusPID_; }
    void setProcessFocusPID(std::optional<std::int32_t> pid);

    const SettingsStore& store() const { return store_; }

    // Takes a delivered inspection result: the result, its selection, the
    // hidden candidates folded away and the Inspect section shown.
    void accept(const InspectionResult& result);
    // Removes the stored settings, then assigns the defaults.
    void resetSettings();

    // Replaced once by the application controller; until then they do nothing.
    // No mode: the default inspection mode. No delay: the configured delay.
    std::function<void(std::optional<InspectionMode>)> startInspection = [](std::optional<InspectionMode>) {};
    std::function<void(std::optional<int>)> startTimed = [](std::optional<int>) {};
    std::function<void()> showSettingsWindow = [] {};

  signals:
    void sectionChanged();
    void settingsAssigned();
    void resultChanged();
    void selectedCandidateIDChanged();
    void showHiddenCandidatesChanged();
    void refreshTokenChanged();
    void processFocusPIDChanged();
    // Every effective settings change, after it has been saved.
    void settingsChanged(const paneprobe::AppSettings& settings);

  private:
    SidebarSection section_ = SidebarSection::inspect;
    AppSettings settings_;
    std::optional<InspectionResult> result_;
    std::optional<std::uint32_t> selectedCandidateID_;
    bool showHiddenCandidates_ = false;
    qint64 refreshToken_ = 0;
    std::optional<std::int32_t> processFocusPID_;
    SettingsStore store_;
    FileWatch* settingsWatch_ = nullptr;
};

} // namespace paneprobe
