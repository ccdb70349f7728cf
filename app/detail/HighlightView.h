#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace paneprobe {

// The geometry of a highlight, in Qt's top-left coordinates.
namespace HighlightGeometry {

inline constexpr double margin = 46;
inline constexpr double pillHeight = 24;

// The screen that holds most of the window (or, when none holds any of it,
// most of its margin); the label pill stays on it. None without screens or
// when nothing of the window and its margin is on one.
std::optional<QRectF> labelArea(const QRectF& window, const std::vector<QRectF>& screens);
// The panel around a window: the window enlarged by the margin, and as far
// as a label pill of that width (the whole pill, icon and gaps included)
// needs on the window's screen; clipped to the union of the screens (unless
// there are none); absent when nothing is left or it is less than 1 wide or
// high.
std::optional<QRectF> panelFrame(const QRectF& window, const std::vector<QRectF>& screens,
                                 double thickness = 1, double pillWidth = 0);
// The outline's width: the thickness, at least 1.
double lineWidth(double thickness);
// The outline's rectangle: the target enlarged by half the line width.
QRectF outer(const QRectF& target, double thickness);
// The length of each corner mark: a quarter of the outline's shorter side,
// from 6 to 18.
double cornerLength(const QRectF& outer);
// The label pill of a content width (icon, texts and gaps) above the
// outline, moved inside the outline's top edge when there is no room above,
// and kept 2 inside the area (the window's screen) on every side it can.
QRectF pill(const QRectF& outer, double contentWidth, const QRectF& area);

} // namespace HighlightGeometry

// Draws a highlight around its target: a tinted fill, a dark-rimmed outline
// in the colour, brighter corner marks and a label pill with the icon, the
// name and the size. The background stays transparent.
class HighlightView : public QWidget {
    Q_OBJECT
  public:
    explicit HighlightView(QWidget* parent = nullptr);

    // The window's rectangle inside the view.
    QRectF target;
    QString label;
    QString detail;
    QIcon icon;
    QColor color;
    double thickness = 3;
    // Where the pill must stay, inside the view (the part of the window's
    // screen); empty for the whole view.
    QRectF labelArea;

    // Without a compositor the fill and the rim are left out and the panel
    // is shaped to shape().
    void setTranslucent(bool translucent) { translucent_ = translucent; }

    // The pill's rectangle for the current texts and icon.
    QRectF pillRect() const;
    // The width of a pill that shows all of its texts and icon.
    static double pillWidth(const QString& label, const QString& detail, const QIcon& icon);
    // The font of the window's size: its digits are all as wide, so the
    // size does not jitter while it changes.
    static QFont detailFont();
    // What the view draws apart from the fill and the rim: the outline, the
    // corner marks and the pill.
    QRegion shape() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool translucent_ = true;
};

} // namespace paneprobe
