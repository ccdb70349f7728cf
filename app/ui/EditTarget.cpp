/*
 * Routes edit commands (undo, redo, cut, copy, paste and select all) to the widget that has focus.
 * A QLineEdit is handled here from its own state; any other widget takes part only if it
 * implements EditTarget. handles says whether a command applies to the widget at all, and canEdit
 * whether it can run now. edit runs a command only after canEdit agrees.
 */
#include "app/ui/EditTarget.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>

namespace paneprobe::EditCommands {

namespace {

bool showsText(const QLineEdit& field) {
    // Any echo mode other than Normal hides the text, such as a password field, so cut and copy
    // are refused there.
    return field.echoMode() == QLineEdit::Normal;
}

bool lineEditHandles(const QLineEdit& field, EditCommand command) {
    switch (command) {
    case EditCommand::undo:
    case EditCommand::redo:
    case EditCommand::paste:
        // A read-only field refuses changes, but copy and select all still apply.
        return !field.isReadOnly();
    case EditCommand::cut:
        return !field.isReadOnly() && showsText(field);
    case EditCommand::copy:
        return showsText(field);
    case EditCommand::selectAll:
        return true;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

bool lineEditCan(const QLineEdit& field, EditCommand command) {
    if (!lineEditHandles(field, command))
        return false;
    switch (command) {
    case EditCommand::undo:
        return field.isUndoAvailable();
    case EditCommand::redo:
        return field.isRedoAvailable();
    case EditCommand::cut:
    case EditCommand::copy:
        return field.hasSelectedText();
    case EditCommand::paste: {
        // Paste is enabled only while the clipboard holds text; null mime data counts as no text.
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data && data->hasText();
    }
    case EditCommand::selectAll:
        // Select all on an empty field would do nothing, so it is reported as unavailable.
        return !field.text().isEmpty();
    }
    return false;
}

void lineEditDo(QLineEdit& field, EditCommand command) {
    switch (command) {
    case EditCommand::undo:
        field.undo();
        break;
    case EditCommand::redo:
        field.redo();
        break;
    case EditCommand::cut:
        field.cut();
        break;
    case EditCommand::copy:
        field.copy();
        break;
    case EditCommand::paste:
        field.paste();
        break;
    case EditCommand::selectAll:
        field.selectAll();
        break;
    }
}

} // namespace

bool handles(const QWidget* focus, EditCommand command) {
    // QLineEdit is tested first, so a line edit uses the rules above even if it also derives from
    // EditTarget. A null focus matches neither cast and gives false.
    if (const auto* field = qobject_cast<const QLineEdit*>(focus))
        return lineEditHandles(*field, command);
    if (const auto* target = dynamic_cast<const EditTarget*>(focus))
        return target->handlesEdit(command);
    return false;
}

bool canEdit(const QWidget* focus, EditCommand command) {
    if (const auto* field = qobject_cast<const QLineEdit*>(focus))
        return lineEditCan(*field, command);
    if (const auto* target = dynamic_cast<const EditTarget*>(focus))
        return target->handlesEdit(command) && target->canEdit(command);
    return false;
}

void edit(QWidget* focus, EditCommand command) {
    // canEdit is checked again here, so a command triggered while it is unavailable does nothing.
    if (!canEdit(focus, command))
        return;
    if (auto* field = qobject_cast<QLineEdit*>(focus))
        lineEditDo(*field, command);
    else if (auto* target = dynamic_cast<EditTarget*>(focus))
        target->runEdit(command);
}

} // namespace paneprobe::EditCommands
