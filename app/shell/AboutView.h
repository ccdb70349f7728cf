#pragma once

#include "core/Value.h"

#include <QScrollArea>

class QLabel;

namespace paneprobe {

// The program's icon, name and version, the product's links and the maker's.
// It scrolls vertically and is never narrower than its widest row, so
// nothing is cut off at the sides.
class AboutView : public QScrollArea {
    Q_OBJECT

  public:
    static const QString tagline;
    static const QString summary;
    static const QString otherAppsHeading;
    static const QString makerDescription;
    static const QString closingLine;

    explicit AboutView(QWidget* parent = nullptr);

    // "Version <short version> (<build>)" from a bundle's Info values; a
    // value that is missing or not text shows as an en dash.
    static QString versionText(const Dictionary& info);

    QLabel* versionLabel() const { return version_; }

    QSize minimumSizeHint() const override;

  private:
    QLabel* version_ = nullptr;
};

} // namespace paneprobe
