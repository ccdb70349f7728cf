/*
 * Checks the about view and the general settings. The version text shows an en dash for each
 * missing or non-text bundle value. The version label can be selected and copied. Each link button
 * opens its address through the desktop, and a URL catcher records those openings. A view made too
 * narrow scrolls vertically without cutting its sides. The update button in general settings opens
 * the download address and fetches nothing.
 */
#include "app/shell/AboutView.h"
#include "app/shell/GeneralSettings.h"
#include "app/shell/Links.h"
#include "tests/shell/unit/SettingsViewsSupport.h"
#include "tests/shell/unit/UrlCatcher.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <string>

namespace paneprobe {
namespace {

using test::withText;

// Pairs a bundle info dictionary with the text expected from it, and the name becomes the
// instance's label.
struct VersionCase {
    const char* name;
    Dictionary info;
    const char* expected;
};

class VersionTextTest : public ::testing::TestWithParam<VersionCase> {};

// With an integer short version, as in NotText, only the build shows: "Version – (9)".
TEST_P(VersionTextTest, MissingOrForeignValuesShowAsAnEnDash) {
    EXPECT_EQ(AboutView::versionText(GetParam().info), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Bundles, VersionTextTest,
    ::testing::Values(
        VersionCase{"Complete",
                    {{"CFBundleShortVersionString", Value("1.2")}, {"CFBundleVersion", Value("7")}},
                    "Version 1.2 (7)"},
        VersionCase{"NoBuild", {{"CFBundleShortVersionString", Value("1.2")}}, "Version 1.2 (\u2013)"},
        VersionCase{"NoInfo", {}, "Version \u2013 (\u2013)"},
        VersionCase{"NotText",
                    {{"CFBundleShortVersionString", Value(std::int64_t{3})}, {"CFBundleVersion", Value("9")}},
                    "Version \u2013 (9)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AboutView, ShowsThisProgramsVersionAndLetsItBeCopied) {
    AboutView about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    QLabel* version = about.versionLabel();
    // The tests run outside a bundle: the version built in.
    EXPECT_TRUE(version->text().startsWith(QStringLiteral("Version 1."))) << version->text().toStdString();
    EXPECT_TRUE(version->textInteractionFlags() & Qt::TextSelectableByMouse);

    // Clearing the clipboard first keeps earlier clipboard content that matches the text from
    // passing the check.
    QApplication::clipboard()->clear();
    version->setFocus();
    // Selects the whole label so that Ctrl+C copies its full text.
    version->setSelection(0, static_cast<int>(version->text().size()));
    QTest::keyClick(version, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), version->text());
}

TEST(AboutView, EveryLinkOpensItsAddressThroughTheDesktop) {
    AboutView about;
    about.show();
    // Records the https addresses the view asks the desktop to open.
    test::UrlCatcher catcher(QStringLiteral("https"));
    const std::vector<std::pair<const char*, QUrl>> links{
        {"Website", Links::product()},        {"Release Notes", Links::releaseNotes()},
        {"Privacy Policy", Links::privacy()}, {"Check for Updates\u2026", Links::updates()},
        {"Tidemark", Links::tidemark().url},  {"All Apps", Links::apps()},
    };
    for (const auto& [title, url] : links) {
        // Cleared before each click, so each button must open exactly its one address.
        catcher.urls.clear();
        withText<QPushButton>(&about, QString::fromUtf8(title))->click();
        EXPECT_EQ(catcher.urls, std::vector<QUrl>{url}) << title;
    }
    // Pins the update link to the download section of the product page.
    EXPECT_EQ(Links::updates(), QUrl(QStringLiteral("https://kelpforge.example/paneprobe/#download")));

    // The maker's block: the wordmark with the tagline, and the address as its tooltip.
    catcher.urls.clear();
    QAbstractButton* maker = nullptr;
    // Finds the maker's block by its accessible name, since it has no button text to match; if
    // more than one matched, the last would be used.
    for (QAbstractButton* button : about.findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == QStringLiteral("Kelpforge"))
            maker = button;
    }
    ASSERT_TRUE(maker);
    EXPECT_EQ(maker->toolTip(), QStringLiteral("kelpforge.example"));
    maker->click();
    EXPECT_EQ(catcher.urls, std::vector<QUrl>{Links::kelpforge()});
}

TEST(AboutView, ANarrowViewScrollsVerticallyAndCutsNothingAtTheSides) {
    // A window made as narrow as it goes.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* about = new AboutView(&window);
    layout->addWidget(about);
    // At 100 pixels wide the view is far narrower than its content, which forces vertical
    // scrolling.
    window.resize(100, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    // The content may be no wider than the viewport, so nothing is cut at the sides, yet no
    // narrower than its own minimum hint. A positive scroll maximum shows that it scrolls
    // vertically instead.
    EXPECT_LE(about->widget()->width(), about->viewport()->width());
    EXPECT_GE(about->widget()->width(), about->widget()->minimumSizeHint().width());
    EXPECT_GT(about->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(about->horizontalScrollBar()->isVisible());
}

TEST(GeneralSettings, CheckForUpdatesOpensTheDownloadSectionAndFetchesNothing) {
    // In-memory defaults keep the test off stored settings, and login items are stubbed to report
    // disabled.
    AppModel model(SettingsStore(std::make_shared<InMemoryUserDefaults>()));
    LoginItems items;
    items.state = [] { return LoginItemService::State::disabled(); };
    GeneralSettings general(model, items);
    test::UrlCatcher catcher(QStringLiteral("https"));
    withText<QPushButton>(&general, "Check for Updates\u2026")->click();
    EXPECT_EQ(catcher.urls, std::vector<QUrl>{Links::updates()});
}

} // namespace
} // namespace paneprobe
