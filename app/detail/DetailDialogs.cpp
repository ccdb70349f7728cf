/*
 * Provides the standard dialogs of the window detail: confirmation alerts and notices built on
 * QMessageBox, and a CSV save panel built on QFileDialog. Each dialog is created on the heap,
 * opened without a loop of its own, and answers later through a callback. confirm and inform hand
 * their alert to openModalAlert; chooseCSVFile connects its own finished handler, which checks the
 * context first. current() returns the instance passed to install() when there is one, and
 * otherwise a function-local standard instance.
 */
#include "app/detail/DetailDialogs.h"

#include "app/detail/ExportDialogs.h"
#include "app/ui/ModalAlert.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

namespace paneprobe {
namespace {

// One slot shared by install() and current(); null means the standard dialogs are in use.
DetailDialogs*& installed() {
    static DetailDialogs* dialogs = nullptr;
    return dialogs;
}

// The critical symbol, with the application's icon small in its corner.
QPixmap criticalIcon(const QIcon& appIcon, const QStyle* style, qreal ratio) {
    constexpr int size = 64;
    // The pixmap is sized in device pixels (64 × ratio, e.g. 128 at ratio 2), while
    // setDevicePixelRatio keeps the painting below in 64-unit logical coordinates.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    style->standardIcon(QStyle::SP_MessageBoxCritical).paint(&painter, QRect(0, 0, size, size));
    // The 28-unit application icon is drawn at (36, 36), the bottom-right corner of the 64-unit
    // square, over the critical symbol.
    if (!appIcon.isNull())
        appIcon.paint(&painter, QRect(size - 28, size - 28, 28, 28));
    return pixmap;
}

// The action that cannot be undone reads red.
void markDestructive(QPushButton* button) {
    button->setProperty("destructive", true);
    QPalette palette = button->palette();
    const QColor red(215, 0, 21);
    // Only the Active and Inactive groups turn red; a disabled button keeps the style's colour.
    for (auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::ButtonText, red);
    button->setPalette(palette);
}

} // namespace

QWidget* DetailDialogs::confirm(const DetailConfirmation& confirmation, QWidget* parent,
                                const QObject* context, std::function<void(bool confirmed)> answer) {
    auto* alert = new QMessageBox(parent);
    alert->setWindowModality(Qt::ApplicationModal);
    alert->setWindowTitle(confirmation.messageText);
    alert->setText(confirmation.messageText);
    alert->setInformativeText(confirmation.informativeText);
    alert->setTextFormat(Qt::PlainText);
    // Critical alerts get the composite icon. Otherwise the confirmation's own icon is shown at
    // 64×64, or the standard warning icon when that icon is null.
    const bool critical = confirmation.style == DetailConfirmation::Style::critical;
    if (critical)
        alert->setIconPixmap(criticalIcon(confirmation.icon, alert->style(), alert->devicePixelRatioF()));
    else if (!confirmation.icon.isNull())
        alert->setIconPixmap(confirmation.icon.pixmap(64, 64));
    else
        alert->setIcon(QMessageBox::Warning);
    QPushButton* action =
        alert->addButton(confirmation.actionTitle,
                         confirmation.destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    if (confirmation.destructive)
        markDestructive(action);
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Return triggers the action button, and Escape maps to Cancel, so only the action button
    // answers true.
    alert->setDefaultButton(action);
    alert->setEscapeButton(cancel);
    openModalAlert(alert, action, context, std::move(answer));
    return alert;
}

void DetailDialogs::inform(const QString& message, const QString& informativeText, QWidget* parent) {
    auto* alert = new QMessageBox(QMessageBox::Information, message, message, QMessageBox::Ok, parent);
    alert->setWindowModality(Qt::ApplicationModal);
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(informativeText);
    // With no action button, the alert as its own context and an empty answer, nothing is called
    // when the notice closes.
    openModalAlert(alert, nullptr, alert, {});
}

DiagnosticExportService::Dialogs& DetailDialogs::exportDialogs() {
    return standardExportDialogs();
}

void DetailDialogs::chooseCSVFile(const QString& suggestedName, QWidget* parent, const QObject* context,
                                  std::function<void(std::optional<std::string> chosen)> chosen) {
    auto* dialog = new QFileDialog(parent);
    // The dialog deletes itself once closed, taking its finished connection (whose context is the
    // dialog) with it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("Comma-separated values (*.csv)"));
    // A name typed without the extension still gets it.
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->selectFile(suggestedName);
    // The answer is dropped when `context` is destroyed before the user finishes, or when `chosen`
    // is empty.
    const QPointer<const QObject> asked(context);
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [dialog, asked, chosen = std::move(chosen)](int result) {
                         if (!asked || !chosen)
                             return;
                         const QStringList files = dialog->selectedFiles();
                         // An accepted dialog with no file, or with an empty name, counts as
                         // cancelled and yields nullopt.
                         if (result != QDialog::Accepted || files.isEmpty() || files.front().isEmpty())
                             chosen(std::nullopt);
                         else
                             chosen(files.front().toStdString());
                     });
    // open() returns at once; the answer arrives through finished.
    dialog->open();
}

DetailDialogs& DetailDialogs::current() {
    static DetailDialogs standard;
    return installed() ? *installed() : standard;
}

void DetailDialogs::install(DetailDialogs* dialogs) {
    installed() = dialogs;
}

} // namespace paneprobe
