/*
 * Turns a heap message box into a non-blocking modal alert that deletes itself on close and
 * reports, through a guarded callback, whether the given button ended it.
 */
#include "app/ui/ModalAlert.h"

#include <QMessageBox>

namespace paneprobe {

void openModalAlert(QMessageBox* alert, const QAbstractButton* action, const QObject* context,
                    std::function<void(bool confirmed)> answer) {
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // The QPointer turns null once context is destroyed, so the answer is then skipped.
    const QPointer<const QObject> asked(context);
    QObject::connect(alert, &QDialog::finished, alert, [alert, action, asked, answer = std::move(answer)] {
        if (asked && answer)
            answer(alert->clickedButton() == action);
    });
    alert->open();
}

} // namespace paneprobe
