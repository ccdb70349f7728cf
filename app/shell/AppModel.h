/*
 * Holds the application state that the views share: the shown section, the settings, the last
 * inspection result, the chosen candidate, whether hidden candidates are shown, a refresh token
 * and a focused process. Every setter stores its value and emits its own change signal. Settings
 * are loaded from the SettingsStore at construction and written back only when a new value
 * differs. accept installs an inspection result and resets the selection state around it. The
 * three std::function hooks do nothing until an owner assigns them.
 */
#pragma once

#include "app/inspection/InspectionResult.h"
#include "core/AppSettings.h"
#include "core/SettingsStore.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

namespace paneprobe {

enum class SidebarSection { inspect, windows, processes, settings, about };

// Provisional: the shared application model, as far as the detail and the
// results use it.
class AppModel : public QObject {
    Q_OBJECT

public:
    // store_ is declared before settings_, so it is initialised first; settings_ can load from it
    // only because of that declaration order.
    explicit AppModel(SettingsStore store, QObject* parent = nullptr)
        : QObject(parent), store_(std::move(store)), settings_(store_.load()) {}

    SidebarSection section() const { return section_; }
    // Like the other plain setters, it emits even when the value is unchanged.
    void setSection(SidebarSection value) { section_ = value; emit sectionChanged(); }
    const AppSettings& settings() const { return settings_; }
    void setSettings(const AppSettings& value)
    {
        // The old value is copied before assignment so the comparison can still see it.
        const AppSettings previous = settings_;
        settings_ = value;
        emit settingsValueChanged();
        // Setting equal settings emits only settingsValueChanged: nothing is saved and
        // settingsChanged is not emitted.
        if (!(previous == value)) { store_.save(value); emit settingsChanged(value); }
    }
    const std::optional<InspectionResult>& result() const { return result_; }
    void setResult(std::optional<InspectionResult> value) { result_ = std::move(value); emit resultChanged(); }
    std::optional<std::uint32_t> selectedCandidateID() const { return selectedCandidateID_; }
    void setSelectedCandidateID(std::optional<std::uint32_t> value) { selectedCandidateID_ = value; emit selectedCandidateIDChanged(); }
    bool showHiddenCandidates() const { return showHiddenCandidates_; }
    void setShowHiddenCandidates(bool value) { showHiddenCandidates_ = value; emit showHiddenCandidatesChanged(); }
    std::int64_t refreshToken() const { return refreshToken_; }
    void setRefreshToken(std::int64_t value) { refreshToken_ = value; emit refreshTokenChanged(); }
    std::optional<std::int32_t> processFocusPID() const { return processFocusPID_; }
    void setProcessFocusPID(std::optional<std::int32_t> value) { processFocusPID_ = value; emit processFocusPIDChanged(); }

    void accept(InspectionResult result)
    {
        // The selected ID is read before the result is moved into setResult, since a moved-from
        // result can no longer be relied on.
        const auto selected = result.selectedID;
        setResult(std::move(result));
        setSelectedCandidateID(selected);
        setShowHiddenCandidates(false);
        setSection(SidebarSection::inspect);
    }

    // The no-op defaults make a call before an owner assigns the hook harmless rather than an
    // empty std::function throwing.
    std::function<void(std::optional<InspectionMode>)> startInspection = [](std::optional<InspectionMode>) {};
    std::function<void(std::optional<int>)> startTimed = [](std::optional<int>) {};
    std::function<void()> showSettingsWindow = [] {};

signals:
    void sectionChanged();
    void settingsValueChanged();
    void settingsChanged(const paneprobe::AppSettings& settings);
    void resultChanged();
    void selectedCandidateIDChanged();
    void showHiddenCandidatesChanged();
    void refreshTokenChanged();
    void processFocusPIDChanged();

private:
    SettingsStore store_;
    SidebarSection section_ = SidebarSection::inspect;
    AppSettings settings_;
    std::optional<InspectionResult> result_;
    std::optional<std::uint32_t> selectedCandidateID_;
    bool showHiddenCandidates_ = false;
    std::int64_t refreshToken_ = 0;
    std::optional<std::int32_t> processFocusPID_;
};

} // namespace paneprobe
