// The inspection results' list of candidates beside a pane.
#pragma once

class QSplitter;
class QWidget;

namespace paneprobe {

struct CandidateSplitWidths {
    int listMinimum = 0;
    int listIdeal = 0;
    int listMaximum = 0;
    int paneMinimum = 0;
};

// A horizontal splitter with the candidate list (shown, kept between its
// widths, at its ideal width) and the pane after it, which takes the rest.
QSplitter* makeCandidateSplit(QWidget* candidates, QWidget* pane, const CandidateSplitWidths& widths,
                              QWidget* parent);

} // namespace paneprobe
