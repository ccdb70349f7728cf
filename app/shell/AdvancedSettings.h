#pragma once

#include "app/shell/Confirmation.h"

#include <QWidget>

namespace paneprobe {

class AppModel;

// The Advanced tab: the window list's refresh interval, advanced detail
// properties, reports, and a confirmed reset of every setting that also
// takes the program off the login items.
class AdvancedSettings : public QWidget {
    Q_OBJECT

  public:
    static const Confirmation resetConfirmation;

    explicit AdvancedSettings(AppModel& model, QWidget* parent = nullptr);

    // Whether the reset confirmation is shown.
    bool confirmReset() const { return confirmReset_; }
    // "Reset All Settings…": asks, then resets when the user agrees.
    void askToReset();

    // Puts the reset question; a message box unless a test answers instead.
    ConfirmationPrompt confirm = &askForConfirmation;

  private:
    void reset();

    AppModel& model_;
    bool confirmReset_ = false;
};

} // namespace paneprobe
