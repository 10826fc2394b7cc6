// Test support for the Sega machine: a fixture that runs the machine over an
// image built in the test, without the frame loop's host services.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/app_state.h"
#include "host/display_output.h"
#include "host/loops/save_names.h"
#include "host/rom_loader.h"
#include "core/blocks.h"
#include "core/sega/machine.h"
#include "core/sega/memory.h"
#include "core/sega/titles.h"
#include "core/sega/vdp.h"
#include "core/sega/z80.h"
#include "tests/sega/z80_code.h"

// The machine over an image, with display memory of the test's own.
class SegaMachineTest : public ::testing::Test {
 protected:
  static constexpr int kDisplayBytes = 256 * 2 * 240;

  void SetUp() override {
    savedSettings = settings;
    settings.frameSkip = 0;
    frameCount = 0;
    display.assign(kDisplayBytes, 0xEE);
    SegaMachineFree();
  }

  void TearDown() override {
    SegaMachineFree();
    frameBufferBase = nullptr;
    settings = savedSettings;
  }

  // Builds the machine around `image` as a Game Gear or Master System game
  // and resets it.
  void StartMachine(bool gameGear, const std::vector<uint8_t>& image) {
    SegaMachineFree();
    sega.gameGear = gameGear;
    BuildCrcTable();
    sega.RomImage = static_cast<uint8_t*>(AllocBlock(image.size() ? image.size() : 1));
    if (!image.empty()) std::memcpy(sega.RomImage, image.data(), image.size());
    sega.romSize = static_cast<int32_t>(image.size());
    SegaPrepareGame();
    rowPitch = gameGear ? 352 : 512;
    frameBufferBase = display.data();
    ResetSegaMachine();
  }
  void StartMachine(bool gameGear) { StartMachine(gameGear, RomBuilder().image); }

  // Picture pixel (x, y) as the renderer placed it.
  uint16_t Pixel(int x, int y) const {
    const size_t offset = sega.gameGear ? PictureLineOffset(y) + 2 * x : static_cast<size_t>(y) * rowPitch + 2 * x;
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
  Settings savedSettings;
};

// RGB565 of the colours the fixtures use, for the Game Gear's 12-bit colour
// RAM words and the Master System's 6-bit bytes.
constexpr uint16_t kRed565 = 0xF800, kGreen565 = 0x07E0, kBlue565 = 0x001F, kWhite565 = 0xFFFF, kBlack565 = 0;
