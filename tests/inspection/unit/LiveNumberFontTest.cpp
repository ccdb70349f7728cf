// Numbers that change while they are shown keep their width: the fonts
// that show them have digits of one width, whatever the application font.
#include "app/detail/HighlightView.h"
#include "app/inspection/InspectionInfoView.h"
#include "app/inspection/TimedCaptureSession.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace paneprobe {
namespace {

// The distinct advances of the ten digits.
std::set<double> digitAdvances(const QFont& font) {
    const QFontMetricsF metrics(font);
    std::set<double> advances;
    for (char digit = '0'; digit <= '9'; ++digit) {
        advances.insert(metrics.horizontalAdvance(QChar(digit)));
    }
    return advances;
}

// An installed family whose digits differ in width, as many text faces'
// digits do; any face will do, only the widths of its digits matter.
std::optional<QString> proportionalDigitFamily() {
    for (const QString& family : QFontDatabase::families()) {
        QFont font(family);
        font.setPointSizeF(11);
        if (digitAdvances(font).size() > 1) {
            return family;
        }
    }
    return std::nullopt;
}

TEST(LiveNumberFontTest, CoordinatesCountdownAndWindowSizeUseDigitsOfOneWidth) {
    const auto family = proportionalDigitFamily();
    if (!family) {
        GTEST_SKIP() << "no installed font has digits of different widths";
    }
    const QFont before = QGuiApplication::font();
    QFont proportional(*family);
    proportional.setPointSizeF(before.pointSizeF() > 0 ? before.pointSizeF() : 10);
    QGuiApplication::setFont(proportional);

    const struct {
        const char* name;
        QFont font;
    } cases[] = {
        {"information panel's coordinates", InspectionInfoView::coordinatesFont()},
        {"countdown", CountdownView::titleFont()},
        {"highlight's window size", HighlightView::detailFont()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(digitAdvances(c.font).size(), 1u) << c.name << " in " << c.font.family().toStdString();
    }
    QGuiApplication::setFont(before);
}

} // namespace
} // namespace paneprobe
