/*
 * Saves a window's diagnostic report. exportReport redacts the report when asked and renders it to
 * text first, then hands that text to the save panel's completion. The completion writes the text
 * through QSaveFile once the user picks a path and reports any failure through the Dialogs
 * interface. The proposed file name is built from the current time, and a failed write yields an
 * alert message that tells a folder refusing writes apart from other failures.
 */
#include "app/services/DiagnosticExportService.h"

#include "platform/ThisProcess.h"
#include "platform/process/UserAccount.h"

#include <QByteArray>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <algorithm>

namespace paneprobe::DiagnosticExportService {

namespace {

// The folder refuses new files for this user (or is read-only).
bool writeIsForbidden(const QString& folder) {
    return ThisProcess::isRefusedWriting(QFile::encodeName(folder).toStdString());
}

} // namespace

std::string proposedFileName(ReportFormat format, std::chrono::system_clock::time_point now) {
    std::string time = iso8601(now);
    // The ISO 8601 time has its colons replaced, so "10:15:30" appears as "10-15-30" in the name.
    std::replace(time.begin(), time.end(), ':', '-');
    return "Paneprobe Report " + time + "." + std::string(fileExtension(format));
}

Redactor userRedactor() {
    // All three options on, with this account's home folder, user name and full name.
    return Redactor(RedactionOptions{true, true, true}, UserAccount::homeDirectory(), UserAccount::userName(),
                    UserAccount::fullUserName());
}

std::optional<WriteError> write(const std::string& text, const std::string& path) {
    const QString file = QString::fromStdString(path);
    QSaveFile output(file);
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    // Success needs all three steps: opening, writing every byte and committing; a short write
    // counts as a failure.
    if (output.open(QIODevice::WriteOnly) && output.write(bytes) == bytes.size() && output.commit()) {
        return std::nullopt;
    }
    // Qt's reason is read first and becomes the informative text; cancelWriting then discards the
    // temporary file.
    const QString reason = output.errorString();
    output.cancelWriting();
    const QFileInfo info(file);
    const QString name = info.fileName();
    const QString folder = info.absolutePath();
    // Uses the folder's last component, or the whole path when that is empty, as for "/".
    const QString folderName = QFileInfo(folder).fileName().isEmpty() ? folder : QFileInfo(folder).fileName();
    QString message =
        writeIsForbidden(folder)
            ? QStringLiteral("You don\u2019t have permission to save the file \u201C%1\u201D in the "
                             "folder \u201C%2\u201D.")
            : QStringLiteral("The file \u201C%1\u201D couldn\u2019t be saved in the folder \u201C%2\u201D.");
    return WriteError{message.arg(name, folderName).toStdString(), reason.toStdString()};
}

void exportReport(const DiagnosticReport& report, ReportFormat format, bool redact, QWidget* window,
                  Dialogs& dialogs) {
    const SavePanelRequest request{proposedFileName(format), format};
    // Prepared now, so the file holds the report as it was when asked for.
    const DiagnosticReport prepared = redact ? report.applying(userRedactor()) : report;
    std::string text = ReportRenderer::render(prepared, format);
    dialogs.runSavePanel(request, window,
                         [text = std::move(text), &dialogs](std::optional<std::string> path) {
                             if (!path) {
                                 return;
                             }
                             if (auto error = write(text, *path)) {
                                 dialogs.showError(*error);
                             }
                         });
}

} // namespace paneprobe::DiagnosticExportService
