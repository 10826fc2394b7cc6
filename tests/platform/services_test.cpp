// The small services: clock, folders, blocks, key state and key mapping,
// the help viewer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/blocks.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/sdl_keys.h"
#include "support/environment_guard.h"

namespace {

TEST(ClockTest, VirtualClockMovesOnlyWhenSleptOnOrAdvanced) {
  UseVirtualClock(true);
  uint32_t start = TickCount();
  EXPECT_EQ(TickCount(), start);
  SleepMs(10);
  EXPECT_EQ(TickCount(), start + 10);
  AdvanceVirtualClock(5);
  EXPECT_EQ(TickCount(), start + 15);
  UseVirtualClock(false);
  uint32_t real = TickCount();
  SleepMs(0);
  EXPECT_GE(TickCount() - real, 0u);
  EXPECT_LT(TickCount() - real, 1000u) << "the real clock is monotonic milliseconds";
}

using test_support::EnvironmentGuard;

TEST(FoldersTest, XdgFoldersWithFallbacksToHome) {
  EnvironmentGuard home("HOME"), config("XDG_CONFIG_HOME"), data("XDG_DATA_HOME");
  setenv("HOME", "/home/tester", 1);
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  setenv("XDG_DATA_HOME", "/data/", 1);
  EXPECT_EQ(ConfigFolder(), "/cfg/tavrix/");
  EXPECT_EQ(SettingsFilePath(), "/cfg/tavrix/settings.ini");
  EXPECT_EQ(DataFolder(), "/data/tavrix/");
  EXPECT_EQ(SaveGamesFolder(), "/data/tavrix/SAVED_GAMES/");
  unsetenv("XDG_CONFIG_HOME");
  setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored
  EXPECT_EQ(ConfigFolder(), "/home/tester/.config/tavrix/");
  EXPECT_EQ(SaveGamesFolder(), "/home/tester/.local/share/tavrix/SAVED_GAMES/");

  char pattern[] = "/tmp/tavrix-folders-XXXXXX";
  std::string root = mkdtemp(pattern);
  EXPECT_TRUE(MakeFolders(root + "/a/b/c/"));
  EXPECT_TRUE(MakeFolders(root + "/a/b/c/")) << "an existing folder is no error";
  EXPECT_TRUE(std::filesystem::is_directory(root + "/a/b/c"));
  std::filesystem::remove_all(root);
}

TEST(BlocksTest, BlocksAreZeroFilled) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{4096}, size_t{1} << 20}) {
    auto* block = static_cast<uint8_t*>(AllocBlock(size));
    ASSERT_NE(block, nullptr) << size;
    for (size_t i = 0; i < size; i += 509) ASSERT_EQ(block[i], 0) << i;
    FreeBlock(block);
  }
  FreeBlock(nullptr);
}

TEST(KeysTest, ScriptedStateUsesTheLowEightBits) {
  SetScriptedKeyState(VkUp, true);
  EXPECT_TRUE(AsyncKeyDown(VkUp));
  EXPECT_TRUE(AsyncKeyDown(0x262626)) << "a binding's code names its key by the low byte";
  SetScriptedKeyState(VkUp, false);
  EXPECT_FALSE(AsyncKeyDown(VkUp));
}

TEST(KeysTest, SdlKeysMapOntoTheHandheldsCodes) {
  struct Case {
    SDL_Keycode keycode;
    SDL_Scancode scancode;
    uint32_t virtualKey;
  } cases[] = {
      {SDLK_a, SDL_SCANCODE_A, 0x41},            {SDLK_z, SDL_SCANCODE_Z, 0x5A},
      {SDLK_q, SDL_SCANCODE_A, 0x51},            // AZERTY: the letter printed on the key
      {SDLK_0, SDL_SCANCODE_0, 0x30},            {SDLK_9, SDL_SCANCODE_9, 0x39},
      {SDLK_AMPERSAND, SDL_SCANCODE_1, 0x31},    // AZERTY's digit row
      {SDLK_UP, SDL_SCANCODE_UP, VkUp},          {SDLK_DOWN, SDL_SCANCODE_DOWN, VkDown},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, VkLeft},    {SDLK_RIGHT, SDL_SCANCODE_RIGHT, VkRight},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, VkReturn}, {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, VkReturn},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, VkEscape}, {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, VkBack},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, VkSpace}, {SDLK_F1, SDL_SCANCODE_F1, VkF1},
      {SDLK_F2, SDL_SCANCODE_F2, VkF2},          {SDLK_F3, SDL_SCANCODE_F3, VkF3},
      {SDLK_F12, SDL_SCANCODE_F12, 0x7B},        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 0x10},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 0xA1},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 0x11},    {SDLK_KP_5, SDL_SCANCODE_KP_5, 0x65},
      {SDLK_HOME, SDL_SCANCODE_HOME, 0x24},      {SDLK_DELETE, SDL_SCANCODE_DELETE, 0x2E},
      {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0xBA}, {SDLK_SLASH, SDL_SCANCODE_SLASH, 0xBF},
      {SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromSdl(c.keycode, c.scancode), c.virtualKey) << c.keycode;
}

}  // namespace

namespace {

// The help viewer: a stand-in xdg-open on PATH that ends as told, or none.
TEST(HelpTest, OpeningTheHelpFailsWhenTheViewerIsMissingOrFails) {
  ASSERT_FALSE(HelpDocumentPath().empty()) << "the README is found from the build tree";
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tavrix-help-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  test_support::EnvironmentGuard path("PATH");
  const struct {
    const char* what;
    const char* script;  // nullptr: no xdg-open at all
    bool opened;
  } cases[] = {
      {"no xdg-open", nullptr, false},
      {"xdg-open fails", "#!/bin/sh\nexit 3\n", false},
      {"xdg-open hands the file on", "#!/bin/sh\nexit 0\n", true},
      {"xdg-open stays with the viewer", "#!/bin/sh\nexec /bin/sleep 2\n", true},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(folder / "xdg-open");
    if (c.script) {
      std::ofstream(folder / "xdg-open") << c.script;
      std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
    }
    setenv("PATH", folder.c_str(), 1);
    EXPECT_EQ(OpenHelpDocument(), c.opened) << c.what;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
