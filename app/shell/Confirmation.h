#pragma once

#include <QString>

#include <functional>

class QObject;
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

// Asks and returns at once; `answer` later learns whether the user chose the
// action, only while `context` lives. Views hold one of these so that tests
// can answer in the user's place.
using ConfirmationPrompt =
    std::function<void(QWidget* parent, const Confirmation& confirmation, const QObject* context,
                       std::function<void(bool confirmed)> answer)>;

// Asks with a message box, modal to the parent's window.
void askForConfirmation(QWidget* parent, const Confirmation& confirmation, const QObject* context,
                        std::function<void(bool confirmed)> answer);

} // namespace paneprobe
