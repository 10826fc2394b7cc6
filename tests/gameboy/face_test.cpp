// The Game Boy through its face: frames without a picture or a sound sink
// behave as frames with them, the player's options change only what is seen
// and heard, and the model picks the console.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <vector>

#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_machine.h"
#include "core/machine_face.h"
#include "tests/gameboy/gb_cartridge_builder.h"

namespace {

class GbFace : public ::testing::Test {
 protected:
  const MachineFace& face = FaceFor(Console::GameBoy);
  std::vector<uint8_t> image;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(160 * 144 * 2);
  std::vector<int16_t> samples = std::vector<int16_t>(735 * 2);

  void TearDown() override { face.end(); }

  void Load(const GbCartridge& cart, GbModel model = GbModel::Automatic, const MachineOptions& options = {}) {
    image = cart.image;
    GameImage game;
    game.bytes = image.data();
    game.size = image.size();
    game.model = model;
    game.options = options;
    ASSERT_TRUE(face.load(game, nullptr));
  }
  void Frame(bool picture = true, bool sound = true) {
    face.runFrame(0, picture ? PictureBuffer{pixels.data(), 320} : PictureBuffer{},
                  sound ? SoundSink{samples.data(), 735 * 2, 2} : SoundSink{});
  }
  std::vector<uint8_t> State() {
    std::vector<uint8_t> state;
    face.saveState(&state);
    return state;
  }
  uint16_t Pixel(int x, int y) const { return static_cast<uint16_t>(pixels[y * 320 + 2 * x] | pixels[y * 320 + 2 * x + 1] << 8); }
};

// Frames that draw nothing, or play into no sink, leave the machine where
// frames that do leave it.
TEST_F(GbFace, FramesWithoutPictureOrSoundRunTheMachineAlike) {
  struct Case {
    const char* name;
    bool picture, sound;
  } cases[] = {{"no picture", false, true}, {"no sound", true, false}, {"neither", false, false}};
  for (bool colour : {false, true}) {
    Load(BusyCartridge(colour, true));
    for (int i = 0; i < 40; i++) Frame();
    const std::vector<uint8_t> shown = State();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (colour ? ", colour" : ", mono"));
      Load(BusyCartridge(colour, true));
      for (int i = 0; i < 40; i++) Frame(i % 2 ? c.picture : true, i % 3 ? c.sound : true);
      EXPECT_TRUE(State() == shown);
    }
  }
}

// Each muted channel is taken out of what is heard, and only that: the
// channels run on as when heard; all four muted are silence.
TEST_F(GbFace, MutedChannelsAreSilentAndTheMachineRunsOn) {
  Load(BusyCartridge(false, true));
  std::vector<int16_t> heard;
  for (int i = 0; i < 30; i++) {
    Frame();
    heard.insert(heard.end(), samples.begin(), samples.end());
  }
  const GbSoundRegs channels = gb.sound;
  const GbSoundGenerator generator = gb.soundGen;
  for (uint32_t muted : {1u, 2u, 4u, 8u, 15u}) {
    SCOPED_TRACE(muted);
    MachineOptions options;
    options.mutedChannels = muted;
    Load(BusyCartridge(false, true), GbModel::Automatic, options);
    std::vector<int16_t> out;
    for (int i = 0; i < 30; i++) {
      Frame();
      out.insert(out.end(), samples.begin(), samples.end());
    }
    EXPECT_EQ(std::memcmp(&gb.sound, &channels, sizeof channels), 0);
    EXPECT_EQ(gb.soundGen.ch1Phase, generator.ch1Phase);
    EXPECT_EQ(gb.soundGen.ch2Phase, generator.ch2Phase);
    EXPECT_EQ(gb.soundGen.ch3Phase, generator.ch3Phase);
    EXPECT_EQ(gb.soundGen.ch4Phase, generator.ch4Phase);
    EXPECT_FALSE(out == heard);
    if (muted == 15) {
      EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
    }
  }
}

// A monochrome game is drawn in the player's four shades; the state and a
// colour game's picture are what they were.
TEST_F(GbFace, MonoShadesColourTheMonochromePicture) {
  MachineOptions options;
  const uint32_t shades[4] = {0xE0F8D0, 0x88C070, 0x346856, 0x081820};
  std::copy(shades, shades + 4, options.monoShades);
  auto rgb565 = [](uint32_t c) { return static_cast<uint16_t>((c >> 19 & 0x1F) << 11 | (c >> 10 & 0x3F) << 5 | (c >> 3 & 0x1F)); };

  Load(BusyCartridge(false, true));
  for (int i = 0; i < 20; i++) Frame();
  const std::vector<uint8_t> greyPixels = pixels, greyState = State();
  Load(BusyCartridge(false, true), GbModel::Automatic, options);
  for (int i = 0; i < 20; i++) Frame();
  EXPECT_TRUE(State() == greyState);
  // Each grey of the default picture became the player's shade of its level.
  const uint16_t greys[4] = {0xFFDF, 0xB596, 0x5ACB, 0x0000};
  int counted[4] = {0, 0, 0, 0};
  for (int y = 0; y < 144; y++) {
    for (int x = 0; x < 160; x++) {
      const uint16_t grey = static_cast<uint16_t>(greyPixels[y * 320 + 2 * x] | greyPixels[y * 320 + 2 * x + 1] << 8);
      const int level = static_cast<int>(std::find(greys, greys + 4, grey) - greys);
      ASSERT_LT(level, 4) << "a grey no level has at " << x << "," << y;
      ASSERT_EQ(Pixel(x, y), rgb565(shades[level])) << x << "," << y;
      counted[level]++;
    }
  }
  for (int level = 0; level < 4; level++) EXPECT_GT(counted[level], 0) << "level " << level << " not on the picture";

  // Changed while the game runs: from the next frame on.
  face.setOptions(MachineOptions{});
  Frame();
  EXPECT_EQ(std::count(greys, greys + 4, Pixel(0, 0)), 1);

  Load(BusyCartridge(true, true));
  for (int i = 0; i < 20; i++) Frame();
  const std::vector<uint8_t> colourPixels = pixels;
  Load(BusyCartridge(true, true), GbModel::Automatic, options);
  for (int i = 0; i < 20; i++) Frame();
  EXPECT_TRUE(pixels == colourPixels);
}

TEST_F(GbFace, TheModelPicksTheConsole) {
  struct Case {
    GbModel model;
    uint8_t cgbFlag;
    uint8_t cgbMode, a;
  } cases[] = {
      {GbModel::Automatic, 0x80, 0x80, 0x11}, {GbModel::Automatic, 0x00, 0x00, 0x11},
      {GbModel::Color, 0x80, 0x80, 0x11},     {GbModel::Color, 0x00, 0x00, 0x11},
      {GbModel::Monochrome, 0x80, 0x00, 0x01}, {GbModel::Monochrome, 0x00, 0x00, 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.model) * 2 + (c.cgbFlag != 0));
    GbCartridgeSpec spec;
    spec.cgbFlag = c.cgbFlag;
    GbCartridge cart(spec);
    cart.Place(GbCode().Di().Spin());
    Load(cart, c.model);
    EXPECT_EQ(gb.cart.cgbMode, c.cgbMode);
    EXPECT_EQ(gb.cpu.a, c.a);
    face.reset();  // and so after a reset
    EXPECT_EQ(gb.cart.cgbMode, c.cgbMode);
    EXPECT_EQ(gb.cpu.a, c.a);
  }
}

// The original Game Boy has none of the Color's registers: they read 0xFF
// and a write changes nothing, where the Color keeps what was written.
TEST_F(GbFace, TheColorsRegistersAreAbsentOnTheMonochromeModel) {
  const uint16_t kColorOnly[] = {0xFF4D, 0xFF4F, 0xFF51, 0xFF55, 0xFF56, 0xFF68, 0xFF69,
                                 0xFF6A, 0xFF6B, 0xFF6C, 0xFF70, 0xFF75, 0xFF76, 0xFF77};
  GbCartridgeSpec spec;
  spec.cgbFlag = 0x80;
  GbCartridge cart(spec);
  cart.Place(GbCode().Di().Spin());
  for (GbModel model : {GbModel::Monochrome, GbModel::Color}) {
    SCOPED_TRACE(static_cast<int>(model));
    Load(cart, model);
    for (uint16_t addr : kColorOnly) {
      SCOPED_TRACE(addr);
      if (model == GbModel::Monochrome) {
        EXPECT_EQ(HighPageRead(addr), 0xFF);
      }
    }
    HighPageWrite(0xFF70, 0x03);  // work RAM bank 3
    HighPageWrite(0xFF4F, 0x01);  // video RAM bank 1
    if (model == GbModel::Monochrome) {
      EXPECT_EQ(HighPageRead(0xFF70), 0xFF);
      EXPECT_EQ(gb.wramBank, 1);
      EXPECT_EQ(gb.vramBankOffset, 0);
    } else {
      EXPECT_EQ(HighPageRead(0xFF70) & 0x07, 0x03);
      EXPECT_EQ(HighPageRead(0xFF4F) & 0x01, 0x01);
      EXPECT_EQ(gb.wramBank, 3);
    }
  }
}

}  // namespace
