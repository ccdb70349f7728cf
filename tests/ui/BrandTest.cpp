/*
 * Checks that the brand accent and wordmark dot differ between a dark and a light window colour,
 * that the system-accent highlight follows the application palette, and that a known symbol draws
 * in the requested colour while unknown names give null pixmaps and icons.
 */
#include "app/ui/Brand.h"
#include "app/ui/Symbols.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <gtest/gtest.h>

using namespace paneprobe;

TEST(Brand, AccentFollowsTheAppearance) {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QPalette light;
    light.setColor(QPalette::Window, QColor(236, 236, 236));
    EXPECT_EQ(Brand::accent(dark), QColor(163, 151, 255));
    EXPECT_EQ(Brand::accent(light), QColor(91, 72, 240));
    EXPECT_EQ(Brand::wordmarkDot(dark), QColor(163, 151, 255));
    EXPECT_EQ(Brand::wordmarkDot(light), QColor(124, 107, 255));
}

TEST(Brand, HighlightColours) {
    EXPECT_EQ(Brand::highlight(HighlightColor::kelpforge), QColor(124, 107, 255));
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Highlight, QColor(10, 200, 30));
    // The palette is application-wide, so it is reset to a default palette afterwards to keep the
    // green highlight out of later tests.
    QGuiApplication::setPalette(palette);
    EXPECT_EQ(Brand::highlight(HighlightColor::systemAccent), QColor(10, 200, 30));
    QGuiApplication::setPalette(QPalette());
}

TEST(Symbols, KnownNamesDrawInTheirColourAndUnknownOnesAreNull) {
    ASSERT_TRUE(Symbols::has("scope"));
    const QImage image = Symbols::pixmap("scope", 24, Qt::red).toImage();
    bool sawRed = false;
    // Only a fully opaque red pixel counts, so semi-transparent edge pixels alone cannot pass; the
    // outer loop stops at the first one found.
    for (int y = 0; y < image.height() && !sawRed; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == QColor(Qt::red) && qAlpha(image.pixel(x, y)) == 255)
                sawRed = true;
    EXPECT_TRUE(sawRed);
    EXPECT_FALSE(Symbols::has("no.such.symbol"));
    EXPECT_TRUE(Symbols::pixmap("no.such.symbol", 24, Qt::red).isNull());
    EXPECT_TRUE(Symbols::icon("no.such.symbol").isNull());
    EXPECT_FALSE(Symbols::icon("scope").isNull());
}
