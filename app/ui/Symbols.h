#pragma once

#include "core/WindowClassifier.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <string_view>

namespace paneprobe {

// Monochrome symbols drawn as SVG in the resources (":/symbols/<name>.svg",
// written with "currentColor"), looked up by their symbol name.
namespace Symbols {

bool has(const QString& name);

// The symbol at `size` device-independent pixels in `color`; a null pixmap
// for an unknown name.
QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio = 1.0);

// An icon drawn when painted: in `tint` when given, else in the palette's
// text colour for the icon's mode (disabled, selected). Unknown names give
// a null icon.
QIcon icon(const QString& name);
QIcon icon(const QString& name, const QColor& tint);

} // namespace Symbols

// The symbol shown beside a window category.
std::string_view categorySymbol(WindowCategory category);

} // namespace paneprobe
