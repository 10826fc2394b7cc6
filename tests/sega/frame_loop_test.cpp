// Whole game runs through RunGame over images written to files: names,
// slot 0 saved at every end and loaded only with automatic loading, the
// battery RAM file, Reset Game, pads, display geometry, failed loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/app_state.h"
#include "host/display_output.h"
#include "host/launch.h"
#include "host/rom_loader.h"
#include "host/sound_output.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "core/sega/battery_ram.h"
#include "host/loops/game_run.h"
#include "core/sega/machine.h"
#include "core/sega/memory.h"
#include "core/sega/titles.h"
#include "tests/sega/sega_programs.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kFrames = 0xC000;    // the scene's interrupt counter
constexpr uint16_t kPad = 0xC001;       // pad port as the handler read it
constexpr uint16_t kCartByte = 0x8000;  // counted up once per start of the program

// Runs for `frames` frames; `atFrame` sees every frame end (1, 2, ...).
std::function<void(int)> atFrame;
int framesToRun = 0, framesRun = 0;
void CountFrame() {
  framesRun++;
  if (atFrame) atFrame(framesRun);
  if (framesRun >= framesToRun) quitRequested = true;
}

class FrameLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformOptions options;
    options.backend = PlatformBackend::Headless;
    ASSERT_TRUE(PlatformInit(options));
    savedSettings = settings;
    settings = Settings{};
    settings.throttle = 0;
    settings.frameSkip = 0;
    folder = testing::TempDir() + "sega_frame_loop_test_" + std::to_string(getpid()) + "/";
    fs::remove_all(folder);
    fs::create_directories(folder);
    savedFolder = saveFolder;
    saveFolder = folder;
    gameFrameHook = CountFrame;
    ReadDisplayGeometry();
  }
  void TearDown() override {
    gameFrameHook = nullptr;
    atFrame = nullptr;
    saveFolder = savedFolder;
    settings = savedSettings;
    SetDisplaySize(kDisplayWidth, kDisplayHeight);
    fs::remove_all(folder);
    PlatformShutdown();
  }

  std::string WriteImage(const std::string& name, const std::vector<uint8_t>& image) {
    const std::string path = folder + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
    return path;
  }
  // One game run as the launch makes it; returns what `probe` read at the
  // last frame.
  uint8_t Run(const std::string& path, int frames, uint16_t probe = kFrames) {
    framesToRun = frames;
    framesRun = 0;
    uint8_t value = 0;
    auto user = atFrame;
    atFrame = [&](int frame) {
      if (user) user(frame);
      if (frame == frames) value = sega.SmsMemory[probe];
    };
    isGameGear = path.size() > 3 && path.substr(path.size() - 3) == ".gg";
    romLoaded = false;
    RunGame(path);
    atFrame = user;
    return value;
  }
  std::vector<std::string> SaveFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.find(".sv") != std::string::npos || name.find(".sav") != std::string::npos) names.push_back(name);
    }
    return names;
  }

  // The scene, whose program first counts a byte of cartridge RAM up, and
  // whose frame interrupt also stores the pad port.
  static std::vector<uint8_t> CountingImage() {
    const std::vector<uint8_t> scene = sega_programs::SceneImage(true, false);
    RomBuilder rom(0);
    rom.image = scene;
    Z80Code start(0x0000);
    start.Di().Im1().LdSp(0xDFF0).Jp(0x7000);
    Z80Code count(0x7000);
    count.LdA(0x08).LdATo(0xFFFC);  // cartridge RAM bank 0 into slot 2
    count.LdAFrom(kCartByte).Raw({0x3C}).LdATo(kCartByte);
    count.LdA(0x00).LdATo(0xFFFC).Jp(sega_programs::kSetup);
    Z80Code pad(0x7100);
    pad.Raw({0xF5}).In(0xDC).LdATo(kPad).Raw({0xF1}).Jp(0x7200);
    // The scene's handler uses no jumps of its own: it runs as well from 0x7200.
    rom.Place(0x7200, std::vector<uint8_t>(scene.begin() + 0x38, scene.begin() + 0x60));
    rom.Place(start).Place(count).Place(pad).Place(Z80Code(0x0038).Jp(0x7100));
    return rom.image;
  }

  Settings savedSettings;
  std::string folder, savedFolder;
};

TEST_F(FrameLoopTest, UnlistedImageIsNamedGameGearAndSavesUnderItsCrc) {
  const std::vector<uint8_t> image = sega_programs::SceneImage(true, false);
  const std::string path = WriteImage("scene.gg", image);
  const uint8_t frames = Run(path, 6);
  const std::string stem = SegaSaveStem(ComputeRomCrc(image.data(), image.size()));
  EXPECT_TRUE(romLoaded);
  EXPECT_EQ(gameName, stem);
  EXPECT_EQ(stem.substr(0, 9), "GameGear-");
  EXPECT_GE(frames, 4);
  EXPECT_EQ(pictureArea.width, 160);
  EXPECT_EQ(pictureArea.height, 144);
  EXPECT_EQ(pictureArea.x, 8);
  EXPECT_EQ(pictureArea.y, 38);
  EXPECT_EQ(GetDisplayProperties().width, 176);
  // Slot 0 is written at the end, with automatic loading off.
  EXPECT_EQ(SaveFiles(), std::vector<std::string>({stem + ".sv0"}));
}

TEST_F(FrameLoopTest, SlotZeroIsReadBackOnlyWithAutomaticLoading) {
  const std::string path = WriteImage("scene.gg", sega_programs::SceneImage(true, false));
  const uint8_t first = Run(path, 10);
  const uint8_t again = Run(path, 10);
  EXPECT_EQ(again, first);  // started afresh
  settings.autoLoad = 1;
  const uint8_t continued = Run(path, 10);
  EXPECT_GE(continued, again + 9);  // went on from the saved frame count
}

TEST_F(FrameLoopTest, MasterSystemPictureFillsTheWiderDisplay) {
  const std::string path = WriteImage("scene.sms", sega_programs::SceneImage(false, false));
  Run(path, 3);
  EXPECT_TRUE(romLoaded);
  EXPECT_FALSE(isGameGear);
  const DisplayProperties display = GetDisplayProperties();
  EXPECT_EQ(display.width, 256);
  EXPECT_EQ(display.height, 192);
  EXPECT_EQ(rowPitch, 512);
  EXPECT_EQ(pictureArea.x, 0);
  EXPECT_EQ(pictureArea.y, 0);
  EXPECT_EQ(pictureArea.width, 256);
  EXPECT_EQ(pictureArea.height, 192);
}

TEST_F(FrameLoopTest, BatteryRamOutlivesRunsAndResets) {
  const std::vector<uint8_t> image = CountingImage();
  const std::string path = WriteImage("count.gg", image);
  EXPECT_EQ(Run(path, 3, kCartByte), 1);  // bank 0 offset 0, counted once
  EXPECT_EQ(sega.RomImage, nullptr);      // the machine gave its image back
  const std::string battery = folder + SegaSaveStem(ComputeRomCrc(image.data(), image.size())) + ".sav";
  ASSERT_TRUE(fs::exists(battery));
  std::ifstream file(battery, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 32768u);
  EXPECT_EQ(bytes[0], 1);  // bank 0, offset 0: counted once

  // The next run reads it back before its program starts; a Reset Game in
  // the middle runs the program again over the same RAM.
  atFrame = [](int frame) {
    if (frame == 2) ResetSegaMachine();
  };
  Run(path, 4);
  atFrame = nullptr;
  std::ifstream again(battery, std::ios::binary);
  bytes.assign((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes[0], 3);
}

TEST_F(FrameLoopTest, PadsReachTheGameAfterTheFrameWait) {
  const std::string path = WriteImage("count.gg", CountingImage());
  atFrame = [](int frame) {
    if (frame == 3) PadBits = 0x21;  // Up and button 2
  };
  EXPECT_EQ(Run(path, 3, kPad), 0xFF);
  EXPECT_EQ(Run(path, 5, kPad), 0xDE);
  atFrame = nullptr;
}

// The pads are set before every frame, the first included: a game resumed
// from its slot never sees, in its first frame, the buttons that the game
// before it left held.
TEST_F(FrameLoopTest, FirstFrameSeesNoButtonsLeftByTheGameBefore) {
  const std::string path = WriteImage("count.gg", CountingImage());
  atFrame = [](int) { PadBits = 0xBF; };  // everything the pads carry, held to the end
  EXPECT_EQ(Run(path, 4, kPad), 0xC0);
  atFrame = nullptr;
  settings.autoLoad = 1;  // the frame interrupt runs from the first frame
  EXPECT_EQ(Run(path, 1, kPad), 0xFF);
}

TEST_F(FrameLoopTest, SoundFollowsTheOutputReopenedInStereo) {
  const std::string path = WriteImage("scene.gg", sega_programs::SceneImage(true, false));
  bool stereoFrame = false;
  atFrame = [&](int frame) {
    if (frame == 3) {  // a pause and a resume with the stereo setting changed meanwhile
      SoundClose();
      settings.stereo = 1;
      SoundOpen(44100, 60, 2);
    }
    if (frame == 5) {
      ASSERT_NE(SoundBuffer, nullptr);
      ASSERT_EQ(soundBlockLength, 1484);
      stereoFrame = sampleChannels == 2;
      int sounding = 0;
      for (int i = 0; i < soundBlockLength; i += 2) {
        ASSERT_EQ(SoundBuffer[i], SoundBuffer[i + 1]) << i;  // both sides enabled
        sounding += SoundBuffer[i] != 128;  // silence is 128
      }
      EXPECT_GT(sounding, 100);
    }
  };
  Run(path, 5);
  atFrame = nullptr;
  EXPECT_TRUE(stereoFrame);
}

TEST_F(FrameLoopTest, FailedLoadRunsNothingAndSavesNothing) {
  Run(folder + "missing.gg", 3);
  EXPECT_FALSE(romLoaded);
  EXPECT_EQ(framesRun, 0);
  EXPECT_TRUE(SaveFiles().empty());
  EXPECT_EQ(sega.RomImage, nullptr);
}

}  // namespace
