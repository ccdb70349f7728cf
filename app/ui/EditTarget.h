#pragma once

class QWidget;

namespace paneprobe {

// The standard editing commands of the Edit menu.
enum class EditCommand { undo, redo, cut, copy, paste, selectAll };

// A view of ours that carries out some editing commands itself, such as a
// list that copies its rows as text. Text fields need none: their own
// actions are used.
class EditTarget {
  public:
    virtual ~EditTarget() = default;
    // The commands the view carries out at all.
    virtual bool handlesEdit(EditCommand command) const = 0;
    // Whether it has something to act on now (a selection to copy).
    virtual bool canEdit(EditCommand command) const { return handlesEdit(command); }
    // Called only when canEdit answers true. Not edit(): item views have one.
    virtual void runEdit(EditCommand command) = 0;
};

// The Edit menu's commands on a focused widget: a text field's own edit
// actions, or an EditTarget's; every other widget offers none. A command
// never reaches a widget as a key press.
namespace EditCommands {

// Whether the widget offers the command at all, whatever its state.
bool handles(const QWidget* focus, EditCommand command);
// Whether the command would do something now.
bool canEdit(const QWidget* focus, EditCommand command);
// Carries the command out when it would do something; else nothing.
void edit(QWidget* focus, EditCommand command);

} // namespace EditCommands

} // namespace paneprobe
