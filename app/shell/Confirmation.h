#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace paneprobe {

// A question put before a disruptive change: a title, a message and the one
// action that goes ahead; the dialog adds the way to cancel.
struct Confirmation {
    QString title;
    QString message;
    QString actionTitle;
    bool destructive = false;
};

// Answers whether the user chose the action. Views hold one of these so that
// tests can answer in the user's place.
using ConfirmationPrompt = std::function<bool(QWidget* parent, const Confirmation& confirmation)>;

// Asks with a message box, modal to the parent's window.
bool askForConfirmation(QWidget* parent, const Confirmation& confirmation);

} // namespace paneprobe
