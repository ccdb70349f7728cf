#include "app/shell/Confirmation.h"

#include "app/shell/ProgramIcon.h"
#include "app/ui/ModalAlert.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace paneprobe {

bool askForConfirmation(QWidget* parent, const Confirmation& confirmation) {
    // On the heap and watched: its event loop lets the parent window go, and
    // the box with it.
    const QPointer<QMessageBox> box = new QMessageBox(parent ? parent->window() : nullptr);
    box->setIconPixmap(ProgramIcon::icon().pixmap(64, 64));
    box->setWindowTitle(confirmation.title);
    box->setText(confirmation.title);
    box->setInformativeText(confirmation.message);
    box->setWindowModality(Qt::WindowModal);
    QPushButton* action =
        box->addButton(confirmation.actionTitle,
                       confirmation.destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return runModalAlert(box, action);
}

} // namespace paneprobe
