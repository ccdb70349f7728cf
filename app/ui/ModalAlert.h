#pragma once

#include <QPointer>

#include <functional>

class QAbstractButton;
class QMessageBox;
class QObject;

namespace paneprobe {

// Opens an alert made on the heap without a loop of its own and returns at
// once. When it closes it goes (deleteLater), and `answer` learns whether
// `action` ended it; the answer is dropped when `context` has gone by then.
void openModalAlert(QMessageBox* alert, const QAbstractButton* action, const QObject* context,
                    std::function<void(bool confirmed)> answer);

} // namespace paneprobe
