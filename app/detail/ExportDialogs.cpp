/*
 * Provides the Qt dialogs behind the export service's hooks. One is a save panel that returns
 * immediately and later hands the chosen path, or nothing, to a completion callback. The other is
 * a warning alert for write failures. Both delete themselves when closed, so callers keep no
 * pointers to them. A single function-local static instance serves every caller.
 */
#include "app/detail/ExportDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace paneprobe {

namespace {

class StandardDialogs final : public DiagnosticExportService::Dialogs {
  public:
    void runSavePanel(const DiagnosticExportService::SavePanelRequest& request, QWidget* window,
                      std::function<void(std::optional<std::string>)> completion) override {
        auto* dialog = new QFileDialog(window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        const QString extension = QString::fromLatin1(fileExtension(request.format));
        dialog->setNameFilter(
            QStringLiteral("%1 (*.%2)").arg(QLatin1String(label(request.format)), extension));
        // A name typed without the extension still gets it.
        dialog->setDefaultSuffix(extension);
        dialog->selectFile(QString::fromStdString(request.proposedName));
        // A sheet on the given window, else application-modal.
        dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
        // The connection's context object is the dialog itself, so the lambda and its captured
        // dialog pointer go away with the dialog.
        QObject::connect(
            dialog, &QFileDialog::finished, dialog, [dialog, completion = std::move(completion)](int result) {
                std::optional<std::string> path;
                const QStringList files = dialog->selectedFiles();
                // Cancelling, or confirming without a usable file name, reaches completion as
                // nullopt rather than an empty path.
                if (result == QDialog::Accepted && !files.isEmpty() && !files.front().isEmpty()) {
                    path = files.front().toStdString();
                }
                completion(std::move(path));
            });
        // open() does not block, so runSavePanel returns before the user chooses, and the result
        // arrives only through completion.
        dialog->open();
    }

    void showError(const DiagnosticExportService::WriteError& error) override {
        // There is no title, and the error's message becomes the main text.
        auto* alert = new QMessageBox(QMessageBox::Warning, QString(), QString::fromStdString(error.message),
                                      QMessageBox::Ok);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::ApplicationModal);
        // The program's own icon, once the application has one.
        if (const QIcon icon = QApplication::windowIcon(); !icon.isNull())
            alert->setIconPixmap(icon.pixmap(64, 64));
        alert->setInformativeText(QString::fromStdString(error.informativeText));
        alert->open();
    }
};

} // namespace

DiagnosticExportService::Dialogs& standardExportDialogs() {
    // It is built on the first call and lives until program exit, so the returned reference stays
    // valid for any later export.
    static StandardDialogs dialogs;
    return dialogs;
}

} // namespace paneprobe
