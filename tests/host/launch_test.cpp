#include "host/launch.h"
#include "host/loops/game_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/app_state.h"
#include "host/display_output.h"
#include "platform/display.h"
#include "platform/messages.h"
#include "platform/platform.h"

namespace {

class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nothing here should touch files; if anything does, it is a folder of ours.
    folder = std::filesystem::temp_directory_path() / ("tavrix-launch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
      setenv(name, folder.c_str(), 1);
    }
    PlatformOptions options;
    options.backend = PlatformBackend::Headless;
    options.virtualClock = true;
    ASSERT_TRUE(PlatformInit(options));
    ClearAppMessages();
    ResetKeyBindings();
    gameRunning = paused = false;
    seen.clear();
  }
  void TearDown() override {
    gameRun = RunGame;
    gameReset = ResetGame;
    ClearAppMessages();
    PlatformShutdown();
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;

  struct Seen {
    const char* machine;
    std::string path;
    bool gameRunning, paused;
    uint32_t padBits;
    uint16_t cornerPixel;
  };
  static inline std::vector<Seen> seen;
  static uint16_t Pixel(int x, int y) {
    DisplayProperties display = GetDisplayProperties();
    uint16_t pixel;
    std::memcpy(&pixel, DisplayBeginDraw() + y * display.yPitch + x * display.xPitch, 2);
    return pixel;
  }
  static void Record(const char* machine, const std::string& path) {
    seen.push_back({machine, path, gameRunning, paused, PadBits, Pixel(175, 219)});
    ResetRunningGame();
  }
};

TEST_F(LaunchTest, KeyTableFollowsTheBindingsAndALaterBindingWins) {
  const struct {
    const char* what;
    std::vector<std::pair<int, uint32_t>> bindings;
    std::vector<std::pair<uint32_t, uint32_t>> expected;  // key, mask
  } cases[] = {
      {"defaults", {}, {{0x26, 0x01}, {0x28, 0x02}, {0x25, 0x04}, {0x27, 0x08}, {0x58, 0x10}, {0x5A, 0x20},
                        {0xA1, 0x40}, {0x0D, 0x80}, {0x30, 0}, {0x1B, 0}, {0x37, 0}, {0x41, 0}, {0x10, 0}}},
      {"the digits 1-4 beside the default keys", {}, {{0x31, 0x10}, {0x32, 0x20}, {0x33, 0x40}, {0x34, 0x80}}},
      {"A and B on one key: B only", {{BindA, 0x5A}}, {{0x5A, 0x20}, {0x58, 0}, {0x31, 0x10}}},
      {"B then A on one key is still B, the later binding", {{BindB, 0x58}}, {{0x58, 0x20}, {0x5A, 0}}},
      {"Start and Pause on one key: 0", {{BindStart, 0x30}}, {{0x30, 0}, {0x0D, 0}, {0x34, 0x80}}},
      {"a digit bound elsewhere is that binding's", {{BindUp, 0x32}, {BindReset, 0x34}}, {{0x32, 0x01}, {0x34, 0}}},
      {"a digit bound to its own button", {{BindA, 0x31}}, {{0x31, 0x10}, {0x58, 0}}},
      {"only the low byte is the key", {{BindUp, 0x123441}}, {{0x41, 0x01}, {0x26, 0}}},
  };
  for (const auto& c : cases) {
    ResetKeyBindings();
    for (auto [index, key] : c.bindings) keyBindings[index].key = key;
    KeyTable[0x99] = 0xFF;  // stale from an earlier launch
    BuildKeyTable();
    for (auto [key, mask] : c.expected) EXPECT_EQ(KeyTable[key], mask) << c.what << ", key 0x" << std::hex << key;
    EXPECT_EQ(KeyTable[0x99], 0u) << c.what;
  }
}

TEST_F(LaunchTest, LaunchRunsTheGameOnABlackScreen) {
  gameRun = [](const std::string& path) { Record("game", path); };
  static int resets;
  resets = 0;
  gameReset = [] { resets++; };
  for (const char* path : {"a.gg", "b.gb"}) {
    paused = true;
    PadBits = 0x55;
    FillDisplayRect(0, 0, 176, 220, 0xFFFF);
    LaunchGame(path);
    EXPECT_FALSE(gameRunning);
    Message m;
    ASSERT_TRUE(PeekAppMessage(&m, 0, true));
    EXPECT_EQ(m.id, MsgPaint) << "the window repaints after the game";
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].path, "a.gg");
  EXPECT_EQ(seen[1].path, "b.gb");
  for (const Seen& s : seen) {
    EXPECT_TRUE(s.gameRunning);
    EXPECT_FALSE(s.paused);
    EXPECT_EQ(s.padBits, 0u);
    EXPECT_EQ(s.cornerPixel, 0u);
  }
  EXPECT_EQ(resets, 2) << "Reset during each game";
  ResetRunningGame();
  EXPECT_EQ(resets, 2) << "no game, no reset";
}

TEST_F(LaunchTest, TheMachineKeepsItsOwnCopyOfThePath) {
  static std::string shared, given;
  shared = "first.gb";
  gameRun = [](const std::string& path) {
    shared = "changed.gg";  // as the file browser may do during the game
    given = path;
  };
  isGameGear = false;
  LaunchGame(shared);
  EXPECT_EQ(given, "first.gb");
}

TEST_F(LaunchTest, AMissingImageEndsTheLaunchCleanly) {
  isGameGear = true;
  LaunchGame("/nonexistent/a.gg");
  EXPECT_FALSE(gameRunning);
  EXPECT_FALSE(romLoaded);
}

}  // namespace
