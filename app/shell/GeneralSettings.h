#pragma once

#include "app/services/LoginItemService.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QPushButton;
class QVBoxLayout;

namespace paneprobe {

class AppModel;
class TextLabel;

// The system's login item as the General tab uses it; tests stand in for it.
struct LoginItems {
    std::function<LoginItemService::State()> state = &LoginItemService::state;
    std::function<std::optional<std::string>(bool)> set = &LoginItemService::set;
    // Opens the place where the desktop lists what starts at login.
    std::function<void()> openSettings = &LoginItems::openAutostartFolder;

    static void openAutostartFolder();
};

// The General tab: presentation (taskbar and tray icon), launch at login,
// updates and restoring the defaults.
class GeneralSettings : public QWidget {
    Q_OBJECT

  public:
    explicit GeneralSettings(AppModel& model, LoginItems loginItems = {}, QWidget* parent = nullptr);

    const LoginItemService::State& loginState() const { return loginState_; }
    const std::optional<std::string>& loginError() const { return loginError_; }

    // Turning "Launch at login" to a value: the system is asked, and the
    // setting then shows what it did.
    void changeLoginItem(bool enabled);

    static QString statusText(const LoginItemService::State& state);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void showValues();
    void readLoginState();
    void updateLoginStatus();

    AppModel& model_;
    LoginItems loginItems_;
    LoginItemService::State loginState_;
    std::optional<std::string> loginError_;

    TextLabel* noTrayNotice_ = nullptr;
    QCheckBox* hideDockIcon_ = nullptr;
    QVBoxLayout* notes_ = nullptr;
    std::vector<std::string> shownNotes_;
    TextLabel* startupFooter_ = nullptr;
    TextLabel* loginStatus_ = nullptr;
    QPushButton* openLoginItems_ = nullptr;
};

} // namespace paneprobe
