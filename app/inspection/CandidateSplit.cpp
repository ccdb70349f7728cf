/*
 * Puts the candidate list and a pane side by side in a horizontal splitter whose parts cannot
 * collapse. The list is held between its minimum and maximum widths. Stretch factors 0 and 1 send
 * any resizing to the pane.
 */
#include "app/inspection/CandidateSplit.h"

#include <QSplitter>

namespace paneprobe {

QSplitter* makeCandidateSplit(QWidget* candidates, QWidget* pane, const CandidateSplitWidths& widths,
                              QWidget* parent) {
    auto* split = new QSplitter(Qt::Horizontal, parent);
    split->setChildrenCollapsible(false);
    candidates->setMinimumWidth(widths.listMinimum);
    candidates->setMaximumWidth(widths.listMaximum);
    split->addWidget(candidates);
    // Shown explicitly, because adding a widget to the splitter does not undo an earlier hide.
    candidates->show();
    pane->setMinimumWidth(widths.paneMinimum);
    split->addWidget(pane);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // The large second size asks for the pane to take as much width as it can, while the list's
    // minimum and maximum still bound the list.
    split->setSizes({widths.listIdeal, 10'000});
    return split;
}

} // namespace paneprobe
