#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace paneprobe {

// Text roles of the detail views, scaled from the application font as the
// desktop's body text (body 13, callout 12, caption 10, headline 13 semibold,
// title 22, large title 26).
namespace TextStyle {

enum class Role { body, callout, caption, headline, title, largeTitle };

QFont font(Role role);
// The monospaced font at the role's size.
QFont monospaced(Role role);

// Secondary and tertiary text colours of a palette.
QColor secondary(const QPalette& palette);
QColor tertiary(const QPalette& palette);

// Sets the widget's font and its text colour.
void apply(QWidget* widget, const QFont& font);
void apply(QWidget* widget, const QFont& font, const QColor& color);

} // namespace TextStyle
} // namespace paneprobe
