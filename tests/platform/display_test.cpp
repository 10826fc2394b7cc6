/*
 * Checks the 16-bit display memory and the arithmetic that places pictures and windows on a
 * screen. The DisplayTest cases set a size, draw through the clipped fill and bitmap calls, and
 * read the pixels back from the address DisplayBeginDraw returns. The display is state shared by
 * the whole program, so the fixture restores the default size and clears it before each case. The
 * remaining tests run tables through functions that take all their input as arguments and need no
 * such setup.
 */
#include "platform/display.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Views the display's bytes as 16-bit pixels. The tests index with y * 176 + x, which holds only
// at the default size, where a row is 352 bytes, or 176 pixels without padding.
const uint16_t* Pixels() { return reinterpret_cast<const uint16_t*>(DisplayBeginDraw()); }

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The size goes first because the fill is clipped to the current size. In the other order, a
    // smaller size left behind would keep part of the memory from being cleared.
    SetDisplaySize(kDisplayWidth, kDisplayHeight);
    FillDisplayRect(0, 0, kDisplayWidth, kDisplayHeight, 0);
  }
  void TearDown() override { SetDisplaySize(kDisplayWidth, kDisplayHeight); }
};

TEST_F(DisplayTest, PropertiesFollowTheSize) {
  DisplayProperties properties = GetDisplayProperties();
  EXPECT_EQ(properties.width, 176);
  EXPECT_EQ(properties.height, 220);
  EXPECT_EQ(properties.xPitch, 2);
  EXPECT_EQ(properties.yPitch, 352);
  EXPECT_EQ(properties.bitsPerPixel, 16);
  // Remembered to show that a change of size leaves the memory where it is, so a pointer taken
  // before the change still points at the display.
  uint8_t* address = DisplayBeginDraw();
  SetDisplaySize(256, 240);
  properties = GetDisplayProperties();
  // The row pitch follows the width: 256 pixels of 2 bytes make 512.
  EXPECT_EQ(properties.yPitch, 512);
  EXPECT_EQ(DisplayBeginDraw(), address);
  // The largest mode fits the block: the last pixel is writable.
  DisplayBeginDraw()[256 * 240 * 2 - 1] = 0xFF;
  // A size beyond the limits is cut to the maximum in each direction, not refused.
  SetDisplaySize(1000, 1000);
  EXPECT_EQ(GetDisplayProperties().width, kDisplayMaxWidth);
  EXPECT_EQ(GetDisplayProperties().height, kDisplayMaxHeight);
}

TEST_F(DisplayTest, FillIsClippedAndExcludesRightAndBottom) {
  // Left -5 is cut to 0 and bottom 400 to 220. Right is exclusive, so columns 0 to 2 of rows 218
  // and 219 are filled. The loops also look two rows above and two columns to the right to catch
  // spilling.
  FillDisplayRect(-5, 218, 3, 400, 0x1234);
  for (int y = 216; y < 220; y++)
    for (int x = 0; x < 5; x++)
      EXPECT_EQ(Pixels()[y * 176 + x], (y >= 218 && x < 3) ? 0x1234 : 0) << x << "," << y;
  FillDisplayRect(10, 10, 5, 20, 0xFFFF);  // empty: right before left
  // Column 7 of row 15 lies between the swapped edges 5 and 10, so a fill that put them in order
  // would colour it.
  EXPECT_EQ(Pixels()[15 * 176 + 7], 0);
}

TEST_F(DisplayTest, BitmapIsClippedOnEverySide) {
  std::vector<uint16_t> bitmap(4 * 3);
  // Each pixel holds its index plus one, so a value read back tells which source pixel was drawn:
  // (x, y) holds y * 4 + x + 1, and 0 means untouched.
  for (size_t i = 0; i < bitmap.size(); i++) bitmap[i] = static_cast<uint16_t>(i + 1);
  DrawDisplayBitmap(-1, -1, 4, 3, bitmap.data());  // top-left corner
  EXPECT_EQ(Pixels()[0], 6);                        // bitmap (1, 1)
  // Screen (2, 0) comes from bitmap (3, 1): 1 * 4 + 3 + 1 = 8. The source must step by its full
  // width of 4 although only 3 columns are visible.
  EXPECT_EQ(Pixels()[2], 8);
  // The start of the second screen row comes from bitmap (1, 2): 2 * 4 + 1 + 1 = 10.
  EXPECT_EQ(Pixels()[176], 10);
  DrawDisplayBitmap(174, 218, 4, 3, bitmap.data());  // bottom-right corner
  EXPECT_EQ(Pixels()[218 * 176 + 174], 1);
  EXPECT_EQ(Pixels()[219 * 176 + 175], 6);
  DrawDisplayBitmap(500, 0, 4, 3, bitmap.data());  // entirely outside: nothing
  DrawDisplayBitmap(-10, 0, 4, 3, bitmap.data());
  EXPECT_EQ(Pixels()[3], 0);
}

}  // namespace

namespace {

// One window and picture size with the rectangle expected. The top value is the height kept free
// above the picture, and the text names the case when a check fails.
struct ScaleCase {
  const char* what;
  int windowWidth, windowHeight, top, sourceWidth, sourceHeight;
  bool fit;
  DisplayRect expected;
};

// The picture gets the area below top. Without fit, the scale is the largest whole number that
// suits both directions, but at least 1. For 176 x 220 in 640 x 597 with top 21, the area is 640 x
// 576, width allows 3 and height 2, so the result is 352 x 440 at x = (640 - 352) / 2 = 144 and y
// = 21 + (576 - 440) / 2 = 89. With fit, the tighter direction is filled exactly and the other
// rounded down: height 742 gives width 742 * 160 / 144 = 824.
TEST(ScaledPictureRectTest, WholeMultiplesOrFitCentredBelowTheMenuBar) {
  const ScaleCase cases[] = {
      {"4x Game Boy window: the picture fills it", 640, 597, 21, 160, 144, false, {0, 21, 640, 576}},
      {"the same window, the whole display: 2x", 640, 597, 21, 176, 220, false, {144, 89, 352, 440}},
      {"one pixel short of 4x: 3x, centred", 639, 597, 21, 160, 144, false, {79, 93, 480, 432}},
      {"wide window: the height decides", 1000, 320, 20, 160, 144, false, {340, 26, 320, 288}},
      {"Master System picture in the 4x window: 2x", 640, 597, 21, 256, 192, false, {64, 117, 512, 384}},
      {"1024 x 768 full screen, Game Boy: 5x", 1024, 768, 26, 160, 144, false, {112, 37, 800, 720}},
      {"smaller than 1x: still 1x, centred", 100, 100, 20, 160, 144, false, {-30, -12, 160, 144}},
      {"no menu bar", 352, 440, 0, 176, 220, false, {0, 0, 352, 440}},
      {"fit, width decides", 640, 597, 21, 256, 192, true, {0, 69, 640, 480}},
      {"fit, height decides", 1024, 768, 26, 160, 144, true, {100, 26, 824, 742}},
      {"fit, exact multiple is the same as whole", 640, 597, 21, 160, 144, true, {0, 21, 640, 576}},
      {"fit below 1x keeps the ratio", 80, 92, 20, 160, 144, true, {0, 20, 80, 72}},
      {"no picture", 640, 597, 21, 0, 144, false, {0, 0, 0, 0}},
  };
  for (const ScaleCase& c : cases) {
    DisplayRect r = ScaledPictureRect(c.windowWidth, c.windowHeight, c.top, c.sourceWidth, c.sourceHeight, c.fit);
    EXPECT_EQ(r.x, c.expected.x) << c.what;
    EXPECT_EQ(r.y, c.expected.y) << c.what;
    EXPECT_EQ(r.width, c.expected.width) << c.what;
    EXPECT_EQ(r.height, c.expected.height) << c.what;
  }
}

// Touching a display is not enough. The window at (956, 742) overlaps the 1024 x 768 display by
// only 68 x 26 pixels and is refused, while the one at (900, 100) shows 124 x 597 and passes. The
// 20 x 10 window shows less than either but is wholly visible, so it passes as well.
TEST(PlacementIsOnADisplayTest, AWindowOutOfSightOfEveryDisplayIsNot) {
  const std::vector<DisplayRect> one = {{0, 0, 1024, 768}};
  const std::vector<DisplayRect> two = {{0, 0, 1024, 768}, {1024, 0, 1920, 1080}};
  const struct {
    const char* what;
    DisplayRect window;
    const std::vector<DisplayRect>* displays;
    bool on;
  } cases[] = {
      {"inside", {194, 140, 640, 597}, &one, true},
      {"partly off the right edge, its corner on", {900, 100, 640, 597}, &one, true},
      {"on the second display", {2000, 200, 640, 597}, &two, true},
      {"the second display has gone", {2000, 200, 640, 597}, &one, false},
      {"only a sliver at the bottom corner", {956, 742, 700, 680}, &one, false},
      {"left of and above every display", {-700, -650, 640, 597}, &two, false},
      {"a small window wholly on", {0, 0, 20, 10}, &one, true},
      {"no displays known", {0, 0, 640, 597}, nullptr, false},
  };
  // Stands in for a null list in the table, since the function needs a vector. With no displays,
  // no placement counts as visible.
  const std::vector<DisplayRect> none;
  for (const auto& c : cases) {
    EXPECT_EQ(PlacementIsOnADisplay(c.window, c.displays ? *c.displays : none), c.on) << c.what;
  }
}

}  // namespace
