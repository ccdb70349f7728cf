/*
 * Builds a window-modal message box from a Confirmation and passes it to openModalAlert. That call
 * reports to `answer` whether the action button was the one chosen.
 */
#include "app/shell/Confirmation.h"

#include "app/shell/ProgramIcon.h"
#include "app/ui/ModalAlert.h"

#include <QMessageBox>
#include <QPushButton>

namespace paneprobe {

void askForConfirmation(QWidget* parent, const Confirmation& confirmation, const QObject* context,
                        std::function<void(bool confirmed)> answer) {
    // The box is parented to the parent's top-level window, so window modality blocks that whole
    // window. With no parent the box has no owner.
    auto* box = new QMessageBox(parent ? parent->window() : nullptr);
    box->setIconPixmap(ProgramIcon::icon().pixmap(64, 64));
    box->setWindowTitle(confirmation.title);
    box->setText(confirmation.title);
    box->setInformativeText(confirmation.message);
    box->setWindowModality(Qt::WindowModal);
    QPushButton* action =
        box->addButton(confirmation.actionTitle,
                       confirmation.destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    // Cancel is both the default and the escape button, so Return and Escape both decline; only
    // choosing the action button confirms.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    openModalAlert(box, action, context, std::move(answer));
}

} // namespace paneprobe
