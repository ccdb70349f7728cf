#pragma once

#include "app/detail/DetailDialogs.h"
#include "core/DetailProperty.h"
#include "core/ReportFormat.h"

#include <QPointer>
#include <QWidget>

#include <set>
#include <string>
#include <vector>

namespace paneprobe {

class AppModel;
class WindowDetailModel;

// The actions of one window's detail, made on the spot: copies, export and
// the confirmed process actions. Holds no state. Main thread only.
//
// The alerts return at once and answer later; a confirmed action runs only
// when the model is still there and its owner still lists the window, and
// the alert closes with a notice when either stops being so.
struct DetailActions {
    QPointer<WindowDetailModel> model;
    QPointer<AppModel> app;
    // Where the alerts and the save panel are shown from.
    QPointer<QWidget> window = nullptr;

    // The report, redacted when the settings say so, rendered and copied.
    void copyReport(ReportFormat format) const;
    // The properties with these keys in the model's order; without keys the
    // visible properties.
    std::vector<DetailProperty> selected(const std::set<std::string>& keys) const;
    // The copy of `selected` as lines of "label: value".
    void copySelected(const std::set<std::string>& keys) const;
    // Saves the report in the default format through the save panel.
    void exportReport() const;
    void confirmClose() const;
    void confirmQuit(bool force) const;
    void confirmRestart() const;

    // The alerts' texts.
    static DetailConfirmation closeConfirmation(const WindowDetailModel& model);
    static DetailConfirmation quitConfirmation(const WindowDetailModel& model, bool force);
    static DetailConfirmation restartConfirmation(const WindowDetailModel& model);
};

} // namespace paneprobe
