#include "host/display_output.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/app_state.h"
#include "platform/display.h"

namespace {

TEST(DisplayOutputTest, HandheldDisplayPlacesThePictureInTheCentre) {
  SetDisplaySize(kDisplayWidth, kDisplayHeight);
  ReadDisplayGeometry();
  AcquireFrameBuffer();
  EXPECT_EQ(rowPitch, 352);
  EXPECT_EQ(frameBufferBase, DisplayBeginDraw());
  EXPECT_EQ(PictureLineOffset(0), 13392);
  EXPECT_EQ(PictureLineOffset(143) + 319, 64047);
  EXPECT_LT(64047, kDisplayWidth * kDisplayHeight * 2);

  // Two pixels per 32-bit store: the left one in the low half.
  uint32_t pair = 0xF800001Fu;  // left blue, right red
  std::memcpy(frameBufferBase + PictureLineOffset(0), &pair, 4);
  std::memcpy(frameBufferBase + PictureLineOffset(143) + 316, &pair, 4);
  const uint16_t* pixels = reinterpret_cast<const uint16_t*>(DisplayBeginDraw());
  EXPECT_EQ(pixels[38 * 176 + 8], 0x001F);
  EXPECT_EQ(pixels[38 * 176 + 9], 0xF800);
  EXPECT_EQ(pixels[181 * 176 + 166], 0x001F);
  EXPECT_EQ(pixels[181 * 176 + 167], 0xF800);
}

TEST(DisplayOutputTest, GeometryRulesForUprightAndSidewaysDisplays) {
  struct Case {
    DisplayProperties properties;
    int32_t rowPitch;
    long baseOffset;
  } cases[] = {
      {{176, 220, 2, 352, 16}, 352, 0},
      {{256, 240, 2, 512, 16}, 512, 0},
      {{220, 176, 440, -2, 16}, 440, -638},   // scanned sideways
      {{240, 320, 480, 2, 16}, 480, 638},
  };
  static uint8_t memory[4096];
  uint8_t* begin = memory + 2048;
  for (const Case& c : cases) {
    EXPECT_EQ(RowPitchFor(c.properties), c.rowPitch);
    EXPECT_EQ(FrameBufferAddress(begin, c.properties) - begin, c.baseOffset);
  }
}

TEST(DisplayOutputTest, FrameSkipDrawsOnlyEvenFrames) {
  Settings saved = settings;
  for (uint32_t skip : {0u, 1u}) {
    settings.frameSkip = skip;
    for (int32_t frame = 0; frame < 6; frame++) {
      frameCount = frame;
      EXPECT_EQ(SkipThisFrame(), skip && (frame & 1)) << "skip " << skip << " frame " << frame;
    }
  }
  settings = saved;
  frameCount = 0;
}

TEST(DisplayOutputTest, WiderDisplayKeepsItsAddressAndRowPitchFollowsTheWidth) {
  uint8_t* before = DisplayBeginDraw();
  SetDisplaySize(256, 192 + 48);
  ReadDisplayGeometry();
  AcquireFrameBuffer();
  EXPECT_EQ(DisplayBeginDraw(), before);
  EXPECT_EQ(rowPitch, 512);
  SetDisplaySize(kDisplayWidth, kDisplayHeight);
  ReadDisplayGeometry();
  EXPECT_EQ(rowPitch, 352);
}

}  // namespace
