#pragma once

#include "app/detail/DetailDialogs.h"
#include "app/detail/WindowDetailModel.h"
#include "app/model/AppModel.h"
#include "core/SettingsStore.h"
#include "core/UserDefaults.h"
#include "tests/support/ProcessControlSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QTextDocument>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace paneprobe::test {

// The shown push button of `parent` with this text; null when there is none.
inline QPushButton* shownButton(const QWidget* parent, const QString& text) {
    for (QPushButton* button : parent ? parent->findChildren<QPushButton*>() : QList<QPushButton*>()) {
        if (button->text() == text && button->isVisible())
            return button;
    }
    return nullptr;
}

inline std::unique_ptr<AppModel> makeAppModel(const AppSettings& settings = {}) {
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    SettingsStore store(defaults);
    store.save(settings);
    return std::make_unique<AppModel>(store);
}

inline WindowInfo makeWindow(std::uint32_t id, std::int32_t pid, std::optional<std::string> owner,
                             Rect bounds, std::optional<std::string> title = std::nullopt) {
    WindowInfo window;
    window.id = id;
    window.ownerPID = pid;
    window.ownerName = std::move(owner);
    window.title = std::move(title);
    window.bounds = bounds;
    window.isOnScreen = true;
    return window;
}

// Facts of a made-up process that is not running: the checks refuse it, so
// nothing here can reach a real process.
inline ProcessDetails madeUpDetails(std::int32_t pid = 999'999) {
    ProcessDetails details;
    details.pid = pid;
    details.name = "Sample";
    details.bundleIdentifier = "com.example.sample";
    details.bundlePath = "/opt/Sample.app";
    details.executablePath = "/opt/Sample.app/Contents/MacOS/Sample";
    details.version = "2.1";
    details.hasAppRecord = true;
    details.isRegularApp = true;
    details.ppid = 4321;
    details.uid = static_cast<std::uint32_t>(getuid());
    details.startMicros = 1;
    return details;
}

// A detail model whose load gives the facts handed in (none: no process).
inline std::unique_ptr<WindowDetailModel>
detailModel(const WindowInfo& window, std::optional<ProcessDetails> details, bool load = true) {
    WindowDetailModel::Options options;
    options.gatherDetails = [details](std::int32_t, const std::optional<std::string>&) { return details; };
    auto model =
        std::make_unique<WindowDetailModel>(window, std::vector<WindowInfo>{window}, std::vector<Candidate>{},
                                            std::vector<DisplayInfo>{}, options);
    if (load) {
        model->load();
        runUntil([&] { return !model->loading(); }, std::chrono::seconds(5));
    }
    return model;
}

// The text a tooltip shows: Qt reads a tooltip as markup when it looks like
// markup.
inline QString shownToolTip(const QString& toolTip) {
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

inline QString clipboardText() {
    return QApplication::clipboard()->text();
}

// Answers the detail's dialogs for the tests and records what they showed.
class AnsweringDialogs : public DetailDialogs, public DiagnosticExportService::Dialogs {
  public:
    AnsweringDialogs() { DetailDialogs::install(this); }
    ~AnsweringDialogs() override { DetailDialogs::install(nullptr); }

    // Answers at once, in the user's place; no alert opens.
    QWidget* confirm(const DetailConfirmation& confirmation, QWidget*, const QObject*,
                     std::function<void(bool)> answered) override {
        confirmations.push_back(confirmation);
        answered(answer);
        return nullptr;
    }
    void inform(const QString& message, const QString&, QWidget*) override { notices.push_back(message); }
    DiagnosticExportService::Dialogs& exportDialogs() override { return *this; }
    void runSavePanel(const DiagnosticExportService::SavePanelRequest& request, QWidget*,
                      std::function<void(std::optional<std::string>)> completion) override {
        savePanels.push_back(request);
        completion(savePath);
    }
    void showError(const DiagnosticExportService::WriteError& error) override { errors.push_back(error); }
    void chooseCSVFile(const QString& suggestedName, QWidget*, const QObject*,
                       std::function<void(std::optional<std::string>)> chosen) override {
        csvPanels.push_back(suggestedName);
        chosen(savePath);
    }

    bool answer = false;
    std::optional<std::string> savePath;
    std::vector<DetailConfirmation> confirmations;
    std::vector<QString> notices;
    std::vector<DiagnosticExportService::SavePanelRequest> savePanels;
    std::vector<QString> csvPanels;
    std::vector<DiagnosticExportService::WriteError> errors;
};

// Chooses a menu item as the menu does: its handler runs once the menu has
// returned, on a later turn of the event loop, which this gives it.
inline void choose(QAction* action) {
    action->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// The action of a menu with this text.
inline QAction* menuAction(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace paneprobe::test
