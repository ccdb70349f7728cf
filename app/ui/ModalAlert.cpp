#include "app/ui/ModalAlert.h"

#include <QMessageBox>

namespace paneprobe {

bool runModalAlert(const QPointer<QMessageBox>& alert, const QAbstractButton* action) {
    alert->exec();
    if (!alert)
        return false;
    const bool confirmed = alert->clickedButton() == action;
    delete alert.data();
    return confirmed;
}

} // namespace paneprobe
