/*
 * Checks two things: the conversion of a raw ZPixmap buffer into a QImage, and the capture of a
 * managed window together with its window-manager frame on a live X server. The conversion tests
 * pass fromZPixmap one fixed two-pixel buffer and vary its length, width, depth, bits per pixel
 * and byte order. Among the cases shown, only 32 bits per pixel, least significant byte first, at
 * depth 24 or 32 gives an image. The frame tests create windows through the test client and
 * compare frameImage's size and pixels with the frame geometry the client reads back from the
 * server.
 */
#include "platform/x11/WindowFrames.h"
#include "tests/support/XTestClient.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace paneprobe {
namespace {

// Two pixels as the server sends them: blue, green, red, then the pad or alpha.
const std::vector<std::uint8_t> twoPixels{0x99, 0x66, 0x33, 0x00, 0x10, 0x20, 0x30, 0x80};

// At depth 24 the fourth byte of each pixel is padding. Both pixels therefore come out fully
// opaque, even though one pad byte is zero and the other is not.
TEST(ZPixmap, DepthTwentyFourIsOpaque) {
    const QImage image = WindowFrames::fromZPixmap(twoPixels.data(), twoPixels.size(), 2, 1, 24, 32, true);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(0, 0), 0xff336699u);
    EXPECT_EQ(image.pixel(1, 0), 0xff302010u);
}

// These are the same bytes read at depth 32. Here the fourth byte becomes alpha, so the first
// pixel is fully transparent and the second is about half covered.
TEST(ZPixmap, DepthThirtyTwoKeepsItsAlpha) {
    const QImage image = WindowFrames::fromZPixmap(twoPixels.data(), twoPixels.size(), 2, 1, 32, 32, true);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(1, 0)), 0x80);
}

TEST(ZPixmap, RefusesWhatItCannotRead) {
    struct Case {
        const char* what;
        std::size_t length;
        int width;
        std::uint8_t depth;
        std::uint8_t bitsPerPixel;
        bool lsbFirst;
    } const cases[] = {
        {"too few bytes", 7, 2, 24, 32, true},
        {"16 bits per pixel", 8, 2, 16, 16, true},
        {"24 bits per pixel", 8, 2, 24, 24, true},
        {"most significant byte first", 8, 2, 24, 32, false},
        {"depth 8", 8, 2, 8, 32, true},
        {"no width", 8, 0, 24, 32, true},
    };
    // Each case changes one parameter of the depth-24 call that the first test accepts, and a null
    // image means refused. Seven bytes is one short of the eight that two 4-byte pixels need.
    // Width 0 is refused even though the bytes suffice.
    for (const Case& c : cases)
        EXPECT_TRUE(WindowFrames::fromZPixmap(twoPixels.data(), c.length, c.width, 1, c.depth, c.bitsPerPixel,
                                              c.lsbFirst)
                        .isNull())
            << c.what;
}

// A failed assertion in SetUp stops the test body, so without a server or window manager these
// tests end before creating any window.
class FrameImageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(client_.ok());
        ASSERT_TRUE(client_.hasWindowManager());
    }

    test::XTestClient client_;
};

TEST_F(FrameImageTest, AManagedWindowComesInsideItsFrame) {
    test::TestWindowSpec spec;
    spec.x = 200;
    spec.y = 150;
    const xcb_window_t window = client_.create(spec);
    ASSERT_NE(window, XCB_WINDOW_NONE);
    // The frame's outer rectangle, as the test client reads it, is the reference that the image's
    // size must match.
    const auto frame = client_.outerRect(client_.frameOf(window));
    ASSERT_TRUE(frame);

    const auto image = WindowFrames::frameImage(window);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->image.size(),
              QSize(static_cast<int>(frame->size.width), static_cast<int>(frame->size.height)));
    // The image is taller than the client window, which shows that the frame's decoration is part
    // of the capture and not only the client area.
    EXPECT_GT(image->image.height(), spec.height) << "no title bar";
    // The client's background, where the client lies.
    const QPoint inside = image->clientOffset + QPoint(10, 10);
    EXPECT_EQ(image->image.pixel(inside), 0xff336699u);
    // The corner at width-1, height-1 from clientOffset must still show the background, so the
    // client area is neither cropped nor shifted.
    EXPECT_EQ(image->image.pixel(image->clientOffset + QPoint(spec.width - 1, spec.height - 1)), 0xff336699u);
}

TEST_F(FrameImageTest, WhatLiesOffTheScreenIsTransparent) {
    test::TestWindowSpec spec;
    spec.x = -100;
    spec.y = 300;
    const xcb_window_t window = client_.create(spec);
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const auto frame = client_.outerRect(client_.frameOf(window));
    ASSERT_TRUE(frame);
    // If the window manager moves the window fully onto the screen, nothing lies off screen to
    // check, so the test stops here.
    ASSERT_LT(frame->origin.x, 0) << "the window manager moved the window on screen";

    const auto image = WindowFrames::frameImage(window);
    ASSERT_TRUE(image);
    // The frame's negative x gives the number of columns left of the screen. For example, a frame
    // at x = -104 gives offScreen 104: column 103 is the last off-screen column and must be
    // transparent, while column 114 shows the client.
    const int offScreen = static_cast<int>(-frame->origin.x);
    EXPECT_EQ(qAlpha(image->image.pixel(offScreen - 1, image->clientOffset.y() + 10)), 0);
    EXPECT_EQ(image->image.pixel(offScreen + 10, image->clientOffset.y() + 10), 0xff336699u);
}

// An override-redirect window gets no frame from the window manager, so frameImage returns an
// empty result for it.
TEST_F(FrameImageTest, AWindowWithoutFrameHasNone) {
    test::TestWindowSpec spec;
    spec.overrideRedirect = true;
    const xcb_window_t window = client_.create(spec);
    ASSERT_NE(window, XCB_WINDOW_NONE);
    EXPECT_FALSE(WindowFrames::frameImage(window));
}

} // namespace
} // namespace paneprobe
