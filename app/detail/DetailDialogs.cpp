#include "app/detail/DetailDialogs.h"

#include "app/detail/ExportDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace paneprobe {
namespace {

DetailDialogs*& installed() {
    static DetailDialogs* dialogs = nullptr;
    return dialogs;
}

} // namespace

bool DetailDialogs::confirm(const DetailConfirmation& confirmation, QWidget* parent) {
    QMessageBox alert(parent);
    alert.setWindowModality(Qt::ApplicationModal);
    alert.setWindowTitle(confirmation.messageText);
    alert.setText(confirmation.messageText);
    alert.setInformativeText(confirmation.informativeText);
    alert.setTextFormat(Qt::PlainText);
    if (!confirmation.icon.isNull())
        alert.setIconPixmap(confirmation.icon.pixmap(64, 64));
    else
        alert.setIcon(confirmation.style == DetailConfirmation::Style::critical ? QMessageBox::Critical
                                                                                : QMessageBox::Warning);
    QPushButton* action =
        alert.addButton(confirmation.actionTitle,
                        confirmation.destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    QPushButton* cancel = alert.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    alert.setDefaultButton(action);
    alert.setEscapeButton(cancel);
    alert.exec();
    return alert.clickedButton() == action;
}

DiagnosticExportService::Dialogs& DetailDialogs::exportDialogs() {
    return standardExportDialogs();
}

std::optional<std::string> DetailDialogs::chooseCSVFile(const QString& suggestedName, QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Comma-separated values (*.csv)"));
    // A name typed without the extension still gets it.
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty() ||
        dialog.selectedFiles().front().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

DetailDialogs& DetailDialogs::current() {
    static DetailDialogs standard;
    return installed() ? *installed() : standard;
}

void DetailDialogs::install(DetailDialogs* dialogs) {
    installed() = dialogs;
}

} // namespace paneprobe
