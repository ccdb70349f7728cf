/*
 * Builds a centred column for a section that has no view of its own. The column holds the
 * section's symbol tinted in the secondary text colour, its title in a demibold title font, and a
 * fixed note in the same faded colour.
 */
#include "app/shell/SectionPlaceholder.h"

#include "app/shell/QtText.h"
#include "app/shell/Symbols.h"
#include "app/shell/TextStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace paneprobe {

SectionPlaceholder::SectionPlaceholder(SidebarSection section, QWidget* parent) : QWidget(parent), section_(section)
{
    const QColor secondary = TextStyles::secondary(palette());
    auto* symbol = new QLabel(this);
    // The symbol is drawn 44 units wide at the widget's device pixel ratio, so it stays sharp on
    // scaled screens; the ratio is read once, here.
    symbol->setPixmap(Symbols::pixmap(qtText(systemImage(section)), 44, secondary, devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    auto* heading = new QLabel(qtText(title(section)), this);
    heading->setFont(TextStyles::font(TextStyle::title2, QFont::DemiBold));
    heading->setAlignment(Qt::AlignCenter);
    auto* note = new QLabel(QStringLiteral("Not available in this version of Paneprobe."), this);
    QPalette faded = note->palette();
    faded.setColor(QPalette::WindowText, secondary);
    note->setPalette(faded);
    note->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    // Equal stretches above and below keep the group vertically centred at any height.
    layout->addStretch(1);
    layout->addWidget(symbol);
    layout->addSpacing(8);
    layout->addWidget(heading);
    layout->addWidget(note);
    layout->addStretch(1);
}

} // namespace paneprobe
