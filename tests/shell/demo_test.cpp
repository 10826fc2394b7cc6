#include "host/loops/game_run.h"
#include "shell/demo.h"

#include <cstring>
#include <functional>
#include <set>

#include "core/gameboy/gb_frame_loop.h"
#include "host/display_output.h"
#include "host/frame_pacing.h"
#include "host/sound_output.h"
#include "platform/display.h"
#include "shell/demo_cartridge.h"
#include "shell/demo_game_gear.h"
#include "shell/shell_fixture.h"

namespace {

class DemoTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    saveFolder = SaveGamesFolder();
    MakeFolders(saveFolder);
    settings.throttle = 0;
    settings.frameSkip = 0;
    settings.useSound = 1;
  }
  void TearDown() override {
    frameHook = nullptr;
    ShellTest::TearDown();
  }

  struct Run {
    std::vector<uint16_t> picture;  // 160 x 144
    std::vector<int16_t> samples;  // as the WAV file holds them
  };
  // Runs a demo for `frames` frames holding `buttons` from frame 2 on;
  // `each` (when given) is called after every frame with its number.
  Run RunDemo(bool gameGear, uint32_t buttons, int frames, std::function<void(int)> each = nullptr) {
    PlatformShutdown();
    PlatformOptions options;
    options.backend = PlatformBackend::Headless;
    options.virtualClock = true;
    wavPath = (root / "sound.wav").string();
    std::filesystem::remove(wavPath);
    options.wavPath = wavPath;
    EXPECT_TRUE(PlatformInit(options));
    static int frame, lastFrame;
    static uint32_t held;
    static std::function<void(int)> afterFrame;
    frame = 0;
    lastFrame = frames;
    held = buttons;
    afterFrame = std::move(each);
    frameHook = [] {
      if (++frame >= 2) PadBits = held;
      if (afterFrame) afterFrame(frame);
      if (frame >= lastFrame) quitRequested = true;
    };
    const std::string gameBoyPath = DemoCartridgePath();
    EXPECT_FALSE(gameBoyPath.empty());
    isGameGear = gameGear;
    LaunchGame(gameGear ? GameGearDemoPath() : gameBoyPath);
    EXPECT_TRUE(romLoaded);

    Run run;
    DisplayProperties display = GetDisplayProperties();
    const uint8_t* base = DisplayBeginDraw();
    for (int y = 0; y < 144; y++) {
      for (int x = 0; x < 160; x++) {
        uint16_t p;
        std::memcpy(&p, base + (38 + y) * display.yPitch + (8 + x) * display.xPitch, 2);
        run.picture.push_back(p);
      }
    }
    PlatformShutdown();  // ends the sound file
    std::ifstream in(wavPath, std::ios::binary);
    std::vector<uint8_t> wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 44; at + 1 < wav.size(); at += 2)
      run.samples.push_back(static_cast<int16_t>(wav[at] | wav[at + 1] << 8));
    options.wavPath.clear();
    PlatformInit(options);
    return run;
  }
  static int DistinctValues(const std::vector<int16_t>& samples) {
    return static_cast<int>(std::set<int16_t>(samples.begin(), samples.end()).size());
  }
  // The leftmost column in which two pictures differ, or -1.
  static int FirstDifferentColumn(const Run& a, const Run& b) {
    for (int x = 0; x < 160; x++) {
      for (int y = 0; y < 144; y++) {
        if (a.picture[y * 160 + x] != b.picture[y * 160 + x]) return x;
      }
    }
    return -1;
  }
  std::string wavPath;
};

TEST_F(DemoTest, CartridgeHeaderIsValid) {
  std::vector<uint8_t> rom = BuildDemoCartridge();
  ASSERT_EQ(rom.size(), static_cast<size_t>(kDemoCartridgeBytes));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rom[0x134]), 11), "TAVRIX DEMO");
  // The boot program's logo, which it checks before starting a cartridge.
  const std::vector<uint8_t> logo = {
      0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83, 0x00, 0x0C, 0x00, 0x0D,
      0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99,
      0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E,
  };
  EXPECT_EQ(std::vector<uint8_t>(rom.begin() + 0x104, rom.begin() + 0x134), logo);
  uint8_t check = 0;
  for (int i = 0x134; i <= 0x14C; i++) check = static_cast<uint8_t>(check - rom[i] - 1);
  EXPECT_EQ(rom[0x14D], check);
  uint16_t sum = 0;
  for (size_t i = 0; i < rom.size(); i++) {
    if (i != 0x14E && i != 0x14F) sum = static_cast<uint16_t>(sum + rom[i]);
  }
  EXPECT_EQ(rom[0x14E] << 8 | rom[0x14F], sum);
  EXPECT_EQ(rom[0x147], 0) << "no bank controller";
}

TEST_F(DemoTest, WrittenUnderTheDataFolderOnceAndRewrittenWhenSpoilt) {
  const std::string path = DemoCartridgePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.rfind(DataFolder(), 0), 0u) << path;
  EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(kDemoCartridgeBytes));
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "spoilt";
  EXPECT_EQ(DemoCartridgePath(), path);
  EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(kDemoCartridgeBytes));
  EXPECT_EQ(std::filesystem::file_size(GameGearDemoPath()), static_cast<uintmax_t>(kGameGearDemoBytes));
}

TEST_F(DemoTest, DirectionsMoveTheBallAndAHeldSoundsTheTone) {
  for (bool gameGear : {false, true}) {
    SCOPED_TRACE(gameGear ? "Game Gear" : "Game Boy");
    Run still = RunDemo(gameGear, 0, 40);
    Run right = RunDemo(gameGear, 0x08, 40);
    Run left = RunDemo(gameGear, 0x04, 40);
    Run tone = RunDemo(gameGear, 0x10, 40);
    int ballFrom = FirstDifferentColumn(still, right);
    ASSERT_GE(ballFrom, 0) << "holding Right changes the picture";
    int leftFrom = FirstDifferentColumn(still, left);
    ASSERT_GE(leftFrom, 0) << "holding Left changes the picture";
    EXPECT_LT(leftFrom, ballFrom) << "Left moves the ball the other way";
    EXPECT_EQ(FirstDifferentColumn(still, tone), -1) << "A does not move the ball";
    EXPECT_EQ(DistinctValues(still.samples), 1) << "silent without A";
    EXPECT_GE(DistinctValues(tone.samples), 2) << "a tone while A is held";
  }
}

TEST_F(DemoTest, AMutedChannelIsSilentInTheWavAndTheOthersPlayOn) {
  // The Game Gear demo's tone is the sound generator's first tone channel,
  // the Game Boy demo's the second pulse channel.
  const struct {
    bool gameGear;
    uint32_t muted;
    bool heard;
  } cases[] = {{true, 0x0, true},  {true, 0x1, false},  {true, 0xF, false},  {true, 0xE, true},
               {false, 0x0, true}, {false, 0x2, false}, {false, 0xF, false}, {false, 0xD, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE((c.gameGear ? "Game Gear, muted " : "Game Boy, muted ") + std::to_string(c.muted));
    // The other machine's channels, all muted, change nothing here.
    settings.mutedSoundGenerator = c.gameGear ? c.muted : 0xF;
    settings.mutedGameBoy = c.gameGear ? 0xF : c.muted;
    Run tone = RunDemo(c.gameGear, 0x10, 40);
    ASSERT_FALSE(tone.samples.empty());
    if (c.heard) {
      EXPECT_GE(DistinctValues(tone.samples), 2);
    } else {
      EXPECT_EQ(DistinctValues(tone.samples), 1);
    }
  }
}

TEST_F(DemoTest, ChannelsMutedDuringTheGameFallSilentFromTheNextFrame) {
  settings.mutedSoundGenerator = 0;
  Run run = RunDemo(true, 0x10, 40, [](int frame) {
    if (frame != 20) return;
    settings.mutedSoundGenerator = 0x1;  // as Done in Settings stores it
    ApplyMachineOptions();
  });
  const size_t perFrame = static_cast<size_t>(SoundBlockLength(44100, 60, 1));
  ASSERT_GE(run.samples.size(), 40 * perFrame);
  const auto frames = [&](int from, int to) {
    return std::vector<int16_t>(run.samples.begin() + from * perFrame, run.samples.begin() + to * perFrame);
  };
  EXPECT_GE(DistinctValues(frames(5, 19)), 2) << "the tone before";
  EXPECT_EQ(DistinctValues(frames(22, 40)), 1) << "silence after";
}

}  // namespace
