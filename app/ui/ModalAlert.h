#pragma once

#include <QPointer>

class QAbstractButton;
class QMessageBox;

namespace paneprobe {

// Runs an alert made on the heap and tells whether `action` ended it. Its
// event loop can let the alert's parent window go, and the alert with it:
// that answers no. The alert is deleted either way.
bool runModalAlert(const QPointer<QMessageBox>& alert, const QAbstractButton* action);

} // namespace paneprobe
