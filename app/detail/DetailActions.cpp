#include "app/detail/DetailActions.h"

#include "app/detail/WindowDetailModel.h"
#include "app/model/AppModel.h"
#include "app/services/DiagnosticExportService.h"
#include "app/ui/Pasteboard.h"
#include "app/ui/QtText.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>

namespace paneprobe {
namespace {

// Tells the user that a confirmed action did not run, on a later turn: this
// may run while the window is being torn down, and then it says nothing.
void tellNothingWasDone(QWidget* window, const QString& notice) {
    QObject* context = window ? static_cast<QObject*>(window) : QCoreApplication::instance();
    QTimer::singleShot(0, context,
                       [window, notice] { DetailDialogs::current().inform(notice, QString(), window); });
}

// Asks, holding the model while the alert is open, and runs `action` on it
// when the answer is yes. When the model's owner lets go of the window
// meanwhile (it has closed), or the model goes, the alert closes and says
// that nothing was done.
template <class Action>
void confirmed(WindowDetailModel* model, const DetailConfirmation& alert, QWidget* window, Action action) {
    const QString notice =
        QStringLiteral("%1's window has closed; nothing was done.").arg(qtShownText(model->appName()));
    auto hold = std::make_shared<WindowDetailModel::Hold>(model);
    QWidget* open = DetailDialogs::current().confirm(
        alert, window, model, [model, hold = std::move(hold), action, window, notice](bool confirmed) {
            if (!confirmed)
                return;
            if (model->isRetired())
                tellNothingWasDone(window, notice);
            else
                action(*model);
        });
    if (!open)
        return;
    // The alert is the window's child: these run only while both are there.
    // A retired window (a refresh no longer lists it) has its notice open
    // before the alert closes, so that what waits for the program's alerts,
    // the hot key, waits for the notice too.
    const auto retired = [open, window, notice] {
        DetailDialogs::current().inform(notice, QString(), window);
        // Closing answers no; the alert goes, and its hold with it.
        open->close();
    };
    const auto withdraw = [open, window, notice] {
        open->close();
        tellNothingWasDone(window, notice);
    };
    QObject::connect(model, &WindowDetailModel::retired, open, retired);
    QObject::connect(model, &QObject::destroyed, open, withdraw);
}

} // namespace

void DetailActions::copyReport(ReportFormat format) const {
    DiagnosticReport report = model->report();
    if (app->settings().redactSensitiveData)
        report = report.applying(DiagnosticExportService::userRedactor());
    Pasteboard::copy(ReportRenderer::render(report, format));
}

std::vector<DetailProperty> DetailActions::selected(const std::set<std::string>& keys) const {
    if (keys.empty())
        return model->visibleProperties(app->settings().showAdvancedProperties);
    std::vector<DetailProperty> chosen;
    for (const DetailProperty& property : model->properties()) {
        if (keys.count(property.key))
            chosen.push_back(property);
    }
    return chosen;
}

void DetailActions::copySelected(const std::set<std::string>& keys) const {
    Pasteboard::copy(ReportRenderer::lines(selected(keys)));
}

void DetailActions::exportReport() const {
    const AppSettings& settings = app->settings();
    DiagnosticExportService::exportReport(model->report(), settings.defaultExportFormat,
                                          settings.redactSensitiveData, window,
                                          DetailDialogs::current().exportDialogs());
}

void DetailActions::confirmClose() const {
    if (model)
        confirmed(model, closeConfirmation(*model), window, [](WindowDetailModel& m) { m.closeWindow(); });
}

void DetailActions::confirmQuit(bool force) const {
    if (model)
        confirmed(model, quitConfirmation(*model, force), window,
                  [force](WindowDetailModel& m) { m.quit(force); });
}

void DetailActions::confirmRestart() const {
    if (model)
        confirmed(model, restartConfirmation(*model), window, [](WindowDetailModel& m) { m.beginRestart(); });
}

DetailConfirmation DetailActions::closeConfirmation(const WindowDetailModel& model) {
    DetailConfirmation alert;
    alert.messageText = QStringLiteral("Close this window?");
    alert.informativeText =
        QStringLiteral("Paneprobe presses the window's own close button in %1. The app decides "
                       "what happens next and may ask to save changes.")
            .arg(qtShownText(model.appName()));
    alert.actionTitle = QStringLiteral("Close Window");
    alert.icon = model.icon();
    return alert;
}

DetailConfirmation DetailActions::quitConfirmation(const WindowDetailModel& model, bool force) {
    const QString app = qtShownText(model.appName());
    DetailConfirmation alert;
    alert.icon = model.icon();
    if (force) {
        alert.messageText = QStringLiteral("Force quit %1?").arg(app);
        alert.informativeText =
            QStringLiteral("%1 (PID %2) will end immediately. All of its windows close and "
                           "unsaved work is lost.")
                .arg(app, QString::number(model.window().ownerPID));
        alert.style = DetailConfirmation::Style::critical;
        alert.actionTitle = QStringLiteral("Force Quit");
        alert.destructive = true;
    } else {
        alert.messageText = QStringLiteral("Quit %1?").arg(app);
        alert.informativeText =
            QStringLiteral("This asks %1 to quit, which closes all of its windows \u2013 not only "
                           "the selected one. Save your work in %1 first; it may ask you about "
                           "unsaved changes.")
                .arg(app);
        alert.actionTitle = QStringLiteral("Quit");
    }
    return alert;
}

DetailConfirmation DetailActions::restartConfirmation(const WindowDetailModel& model) {
    DetailConfirmation alert;
    alert.messageText = QStringLiteral("Restart %1?").arg(qtShownText(model.appName()));
    alert.informativeText =
        QStringLiteral("Paneprobe asks %1 to quit, waits until it has really exited, and then "
                       "opens it again. All of its windows close; save your work in %1 first. If "
                       "it does not quit, you can choose to force quit it.")
            .arg(qtShownText(model.appName()));
    alert.actionTitle = QStringLiteral("Restart");
    alert.icon = model.icon();
    return alert;
}

} // namespace paneprobe
