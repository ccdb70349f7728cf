#include "app/shell/MenuBarController.h"
#include "app/ui/AppIcon.h"
#include "app/ui/Badge.h"
#include "app/ui/KelpforgeWordmark.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace paneprobe {
namespace {

TEST(Badge, TakesItsContentSizeAndOnlyASymbolAddsALeadingGap) {
    const QColor tint(255, 149, 0);
    Badge plain(QStringLiteral("Filtered"), std::nullopt, tint);
    Badge withSymbol(QStringLiteral("Filtered"), QStringLiteral("star.fill"), tint);
    const int textWidth = QFontMetrics(plain.font()).horizontalAdvance(QStringLiteral("Filtered"));
    // Padding 6 on each side and nothing else without a symbol.
    EXPECT_EQ(plain.sizeHint().width(), textWidth + 12);
    EXPECT_GT(withSymbol.sizeHint().width(), plain.sizeHint().width() + 3);

    // A long text grows the badge; it can never be squeezed.
    Badge longer(QString(200, QLatin1Char('x')), std::nullopt, tint);
    EXPECT_GT(longer.sizeHint().width(), plain.sizeHint().width() * 10);
    EXPECT_EQ(longer.minimumSizeHint(), longer.sizeHint());
    EXPECT_EQ(longer.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

TEST(Badge, DrawsItsCapsuleInTheTint) {
    Badge badge(QStringLiteral("Suggested"), QStringLiteral("star.fill"), QColor(0, 0, 255));
    badge.resize(badge.sizeHint());
    const QImage image = badge.grab().toImage();
    // The middle of the left end lies in the fill: blue at 12 %, over nothing.
    const QColor fill = image.pixelColor(3, image.height() / 2);
    EXPECT_GT(fill.blue(), fill.red());
    EXPECT_GT(fill.alpha(), 0);
}

TEST(KelpforgeWordmark, TracksLettersByItsSize) {
    EXPECT_DOUBLE_EQ(KelpforgeWordmark(24).tracking(), -0.84);
    EXPECT_DOUBLE_EQ(KelpforgeWordmark(17).tracking(), 17 * -0.035);
    // Tighter tracking makes the mark narrower than the same text untracked.
    KelpforgeWordmark mark(24);
    QFont untracked = mark.font();
    untracked.setPixelSize(24);
    untracked.setWeight(QFont::ExtraBold);
    EXPECT_LT(mark.sizeHint().width(),
              QFontMetrics(untracked).horizontalAdvance(QStringLiteral("kelpforge.")) + 1);
    EXPECT_EQ(mark.accessibleName(), QStringLiteral("Kelpforge"));
}

TEST(AppIcon, WithoutApplicationOrPathIsTheDashedSymbol) {
    // No X server here, so no process has an application record.
    const QIcon icon = appIcon(getpid());
    EXPECT_EQ(icon.name(), QStringLiteral("app.dashed"));
    EXPECT_EQ(appIcon(0).name(), QStringLiteral("app.dashed"));
}

TEST(AppIcon, APathGivesTheFileIconEvenWhenNothingIsThere) {
    QTemporaryDir folder;
    for (const std::string& path : {folder.filePath("missing").toStdString(), std::string()}) {
        const QIcon icon = appIcon(-1, path);
        EXPECT_FALSE(icon.isNull()) << path;
        EXPECT_NE(icon.name(), QStringLiteral("app.dashed")) << path;
    }
}

TEST(AppIcon, ABundlePathGivesTheBundlesOwnIcon) {
    QTemporaryDir folder;
    const QString bundle = folder.filePath("Thing.app");
    ASSERT_TRUE(QDir().mkpath(bundle + "/Contents/Resources"));
    QFile info(bundle + "/Contents/Info.plist");
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIconFile</key><string>thing</string></dict></plist>)");
    info.close();
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(bundle + "/Contents/Resources/thing.png"));

    const QImage drawn = appIcon(-1, bundle.toStdString()).pixmap(32, 32).toImage();
    EXPECT_EQ(drawn.pixelColor(16, 16), QColor(Qt::red));
}

TEST(MenuBarIcon, TheLensStandsClearOfTheWindowLines) {
    // Eight pixels per point; positions below are in points.
    const QImage image = MenuBarIcon::image(Qt::black, 8);
    ASSERT_EQ(image.size(), QSize(144, 144));
    const auto alphaAt = [&](qreal x, qreal y) { return qAlpha(image.pixel(int(x * 8), int(y * 8))); };
    // The window's left edge, its title bar and its right edge above the lens.
    EXPECT_EQ(alphaAt(1.5, 9), 255);
    EXPECT_EQ(alphaAt(4, 3.5), 255);
    EXPECT_EQ(alphaAt(13.5, 5.5), 255);
    // Where the right edge runs into the lens, it is erased between the rim
    // and the edge of the opening.
    EXPECT_EQ(alphaAt(13.4, 6.55), 0);
    // The rim and the handle are drawn; the lens's middle is empty.
    EXPECT_EQ(alphaAt(11.5, 7.1), 255);
    EXPECT_EQ(alphaAt(15.5, 14.75), 255);
    EXPECT_EQ(alphaAt(11.5, 10.5), 0);
}

} // namespace
} // namespace paneprobe
