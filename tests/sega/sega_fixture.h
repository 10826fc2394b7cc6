// Test support for the Sega machine: a fixture that starts the machine over
// an image built in the test through its face, without the frame loop.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/blocks.h"
#include "core/machine_face.h"
#include "host/loops/game_run.h"
#include "core/sega/machine.h"
#include "core/sega/memory.h"
#include "core/sega/titles.h"
#include "core/sega/vdp.h"
#include "core/sega/z80.h"
#include "tests/sega/z80_code.h"

// The machine over an image, with a picture buffer of the test's own: the
// picture starts kOrigin bytes into `display` and has bytes of the buffer on
// either side of each line, so a line written too wide shows.
class SegaMachineTest : public ::testing::Test {
 protected:
  static constexpr int kPitch = 2 * 256 + 32;  // bytes from a pixel to the one below
  static constexpr int kOrigin = 16;
  static constexpr int kDisplayBytes = kPitch * 192 + 2 * kOrigin;

  void SetUp() override {
    display.assign(kDisplayBytes, 0xEE);
    SegaMachineFree();
  }

  void TearDown() override {
    Face().end();
    UseRunningFace(nullptr);
    VdpSetPicture(nullptr, 0);
  }

  static const MachineFace& Face() { return FaceFor(Console::GameGear); }

  // Starts `image` as a Game Gear or Master System game through the
  // machine's face, drawing into `display`; the face is the running one for
  // the host's slot and battery files.
  void StartMachine(bool gameGear, const std::vector<uint8_t>& image) {
    GameImage game;
    game.console = gameGear ? Console::GameGear : Console::MasterSystem;
    game.bytes = image.data();
    game.size = image.size();
    std::string error;
    ASSERT_TRUE(Face().load(game, &error)) << error;
    UseRunningFace(&Face());
    VdpSetPicture(display.data() + kOrigin, kPitch);
  }
  void StartMachine(bool gameGear) { StartMachine(gameGear, RomBuilder().image); }

  // Picture pixel (x, y) as the renderer placed it.
  uint16_t Pixel(int x, int y) const {
    const size_t offset = kOrigin + static_cast<size_t>(y) * kPitch + 2 * x;
    uint16_t value;
    std::memcpy(&value, display.data() + offset, 2);
    return value;
  }

  // Renders picture line y.
  void Render(int y) {
    sega.currentLine = y + sega.viewTop;
    RenderLine();
  }

  std::vector<uint8_t> display;
};

// RGB565 of the colours the fixtures use, for the Game Gear's 12-bit colour
// RAM words and the Master System's 6-bit bytes.
constexpr uint16_t kRed565 = 0xF800, kGreen565 = 0x07E0, kBlue565 = 0x001F, kWhite565 = 0xFFFF, kBlack565 = 0;
