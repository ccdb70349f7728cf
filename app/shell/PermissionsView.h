#pragma once

#include "app/services/PermissionService.h"
#include "app/services/Wording.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>

class QPushButton;

namespace paneprobe {

class TextLabel;

// The Permissions tab: for each optional permission, whether it is granted,
// what it adds and what works without it, with buttons to ask for it and to
// open its settings. While shown it reads the permissions every 2 s, so a
// change made elsewhere shows without any action here.
class PermissionsView : public QWidget {
    Q_OBJECT

  public:
    using Kind = PermissionService::Kind;

    // `wording` says what the platform has of each permission.
    explicit PermissionsView(QWidget* parent = nullptr, const PlatformWording& wording = Wording::table());

    // Reads the permissions; redraws only when one of them changed.
    void refresh();

    // The last known state; a missing entry counts as not granted.
    const std::map<Kind, bool>& granted() const { return granted_; }
    const QTimer& timer() const { return timer_; }
    QPushButton* requestButton(Kind kind) const;
    QWidget* grantedStatus(Kind kind) const;
    TextLabel* notGrantedStatus(Kind kind) const;

    // How the permissions are read and asked for; tests stand in for the system.
    std::function<bool(Kind)> isGranted = &PermissionService::isGranted;
    std::function<void(Kind)> request = &PermissionService::request;

    // What the row of a permission is about, in the platform's words.
    static QString name(Kind kind, const PlatformWording& wording = Wording::table());

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    struct Rows {
        QWidget* granted = nullptr;
        TextLabel* notGranted = nullptr;
        QPushButton* request = nullptr;
    };

    void showStatus();

    std::map<Kind, bool> granted_;
    const PlatformWording& wording_;
    std::map<Kind, Rows> rows_;
    QTimer timer_;
};

} // namespace paneprobe
