/*
 * A QLabel that carries its text together with an optional system image name and a tint colour,
 * which it keeps as public fields.
 */
#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

#include <optional>

namespace paneprobe {

// Provisional: a small tinted capsule label.
class Badge : public QLabel {
    Q_OBJECT
public:
    Badge(const QString& text, std::optional<QString> systemImage, const QColor& tint, QWidget* parent = nullptr)
        : QLabel(text, parent), systemImage_(std::move(systemImage)), tint_(tint) {}
    std::optional<QString> systemImage_;
    QColor tint_;
};

} // namespace paneprobe
