// Runs the whole Game Boy machine in a test: a cartridge built as bytes is
// written to a file in a private save folder, started through the frame
// loop's own start-up on the headless platform, and run frame by frame.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/gameboy/gb_cpu.h"
#include "core/gameboy/gb_frame_loop.h"
#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_lcd.h"
#include "core/gameboy/gb_memory.h"
#include "core/gameboy/gb_machine.h"
#include "core/gameboy/gb_sound.h"
#include "host/app_state.h"
#include "host/display_output.h"
#include "host/frame_pacing.h"
#include "host/loops/game_run.h"
#include "host/sound_output.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "tests/gameboy/gb_cartridge_builder.h"

class GbMachineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    PlatformOptions options;
    options.backend = PlatformBackend::Headless;
    options.virtualClock = true;
    PlatformInit(options);
  }

  void SetUp() override {
    char pattern[] = "/tmp/tavrix-gb-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    saveFolder = folder + "/";
    settings = Settings{};
    settings.throttle = 0;
    settings.frameSkip = 0;
    quitRequested = false;
    romLoaded = false;
    frameHook = nullptr;
  }

  void TearDown() override {
    if (running) EndGame();
    running = false;
    std::filesystem::remove_all(folder);
  }

  std::string WriteImage(const GbCartridge& cart, const std::string& name) {
    std::string path = folder + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file) {
      std::fwrite(cart.image.data(), 1, cart.image.size(), file);
      std::fclose(file);
    }
    return path;
  }

  bool Start(const GbCartridge& cart, const std::string& name = "game.gb") {
    running = StartGame(WriteImage(cart, name));
    return running;
  }

  void End() {
    if (running) EndGame();
    running = false;
  }

  void RunFrames(int frames) {
    for (int i = 0; i < frames; i++) RunGameFrame();
  }

  // Display pixel x of picture line y, as the renderer stored it.
  static uint16_t Pixel(int x, int y) {
    uint16_t value;
    std::memcpy(&value, frameBufferBase + PictureLineOffset(y) + 2 * x, 2);
    return value;
  }

  bool Exists(const std::string& name) const { return std::filesystem::exists(folder + "/" + name); }

  std::string folder;
  bool running = false;
};

// A cartridge that sets nothing up and spins with interrupts off.
inline GbCartridge IdleCartridge(uint8_t cgbFlag = 0x00) {
  GbCartridgeSpec spec;
  spec.cgbFlag = cgbFlag;
  GbCartridge cart(spec);
  GbCode code;
  code.Di().Spin();
  cart.Place(code);
  return cart;
}
