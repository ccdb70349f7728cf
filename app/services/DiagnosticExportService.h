#pragma once

#include "core/DiagnosticReport.h"
#include "core/Redactor.h"
#include "core/ReportFormat.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace paneprobe {

// Saves the diagnostic report of one window to a file the user chooses.
// Main thread only.
namespace DiagnosticExportService {

// What the save panel offers.
struct SavePanelRequest {
    // "Paneprobe Report <time>.<ext>", extension shown.
    std::string proposedName;
    // The one allowed content type.
    ReportFormat format = ReportFormat::text;

    bool operator==(const SavePanelRequest&) const = default;
};

// A failed write as the standard error alert shows it.
struct WriteError {
    std::string message;
    std::string informativeText;

    bool operator==(const WriteError&) const = default;
};

// The dialogs of an export, so tests can answer them.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // Shows the save panel, as a sheet on `window` when there is one, else
    // application-modal, and calls `completion` once on the main thread with
    // the chosen file, or nothing when the user cancelled.
    virtual void runSavePanel(const SavePanelRequest& request, QWidget* window,
                              std::function<void(std::optional<std::string>)> completion) = 0;
    // Shows the error alert, modal.
    virtual void showError(const WriteError& error) = 0;
};

// "Paneprobe Report " + the time in ISO 8601 (UTC) with every ":" made "-",
// then "." and the format's extension.
std::string proposedFileName(ReportFormat format,
                             std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Removes window titles, user names and the home path of the user this
// program runs as.
Redactor userRedactor();

// Writes the text atomically (a temporary file renamed into place), so a
// failed write leaves nothing behind; the error when it failed.
std::optional<WriteError> write(const std::string& text, const std::string& path);

// Redacts and renders the report at once, then asks for a file and writes
// the text there; a failed write shows the error alert, a cancel does
// nothing. `dialogs` must outlive the save panel.
void exportReport(const DiagnosticReport& report, ReportFormat format, bool redact, QWidget* window,
                  Dialogs& dialogs);

} // namespace DiagnosticExportService

} // namespace paneprobe
