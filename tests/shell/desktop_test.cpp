// The desktop program's additions around a game: save slots, fast-forward,
// what the window shows, File > Recent, files handed to the window, titles,
// screenshots and the keys the menus name.
#include <algorithm>
#include <cstring>
#include <functional>

#include "core/gameboy/gb_names.h"
#include "host/display_output.h"
#include "host/frame_pacing.h"
#include "host/notices.h"
#include "host/save_files.h"
#include "platform/display.h"
#include "shell/commands.h"
#include "shell/demo.h"
#include "shell/headless_run.h"
#include "shell/key_names.h"
#include "shell/recent_files.h"
#include "shell/save_slots.h"
#include "shell/screenshots.h"
#include "shell/settings_store.h"
#include "shell/shell_fixture.h"
#include "support/program_run.h"

namespace {

constexpr uint32_t kF5 = 0x74, kF7 = 0x76, kF8 = 0x77, kF12 = 0x7B, kTab = 0x09;

class DesktopTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    saveFolder = SaveGamesFolder();
    MakeFolders(saveFolder);
    settings.useSound = 0;
    chosenSlot = kFirstSlot;
    recentFiles.clear();
    ClearNotice();
  }
  void TearDown() override {
    frameHook = nullptr;
    gameRun = RunGame;
    ShellTest::TearDown();
  }

  // Runs a demo cartridge with `step` called after each frame (1, 2, ...)
  // until it returns false.
  static void RunDemo(bool gameGear, std::function<bool(int)> step) {
    static std::function<bool(int)> each;
    static int frame;
    each = std::move(step);
    frame = 0;
    frameHook = [] {
      if (!each(++frame)) quitRequested = true;
    };
    const std::string gameBoy = DemoCartridgePath();
    ASSERT_FALSE(gameBoy.empty());
    isGameGear = gameGear;
    LaunchGame(gameGear ? GameGearDemoPath() : gameBoy);
    frameHook = nullptr;
  }
  static std::vector<uint8_t> Picture() {
    PictureShot shot;
    EXPECT_TRUE(CapturePicture(&shot));
    return shot.rgb;
  }
  static std::vector<uint8_t> FileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    ReadWholeFile(path, &bytes);
    return bytes;
  }
};

TEST_F(DesktopTest, SlotsAreWrittenAndReadAsSlotZeroAndBringThePictureBack) {
  for (bool gameGear : {false, true}) {
    SCOPED_TRACE(gameGear ? "Game Gear demo" : "Game Boy demo");
    chosenSlot = kFirstSlot;
    std::vector<uint8_t> sixth, moved, afterLoad;
    std::vector<std::string> notices;
    std::string slot1, slot2, slot0;
    std::vector<uint8_t> zero;
    RunDemo(gameGear, [&](int frame) {
      if (frame == 5) {
        Send(MsgKeyDown, kF5);
        notices.push_back(CurrentNotice(TickCount()));
        Send(MsgKeyDown, kF7);
        notices.push_back(CurrentNotice(TickCount()));
        Send(MsgKeyDown, kF5);
        notices.push_back(CurrentNotice(TickCount()));
        slot1 = RunningStatePath(1);
        slot2 = RunningStatePath(2);
        slot0 = RunningStatePath(0);
        EXPECT_TRUE(SaveRunningState(0));
        zero = FileBytes(slot0);  // the game's end writes slot 0 again
      }
      if (frame == 6) sixth = Picture();
      PadBits = frame >= 8 && frame <= 40 ? 0x08 : 0;  // Right moves the ball
      if (frame == 41) {
        moved = Picture();
        Send(MsgKeyDown, kF8);  // slot 2, saved at frame 5
        notices.push_back(CurrentNotice(TickCount()));
        Send(MsgKeyDown, kF7);
        Send(MsgKeyDown, kF8);  // slot 3: nothing there
        notices.push_back(CurrentNotice(TickCount()));
      }
      if (frame == 42) afterLoad = Picture();
      return frame < 42;
    });
    EXPECT_EQ(notices, (std::vector<std::string>{"State saved to slot 1", "Slot 2", "State saved to slot 2",
                                                 "State loaded from slot 2", "Slot 3 is empty"}));
    EXPECT_EQ(slot1.substr(slot1.size() - 4), ".sv1");
    EXPECT_EQ(slot2.substr(0, slot2.size() - 1), slot0.substr(0, slot0.size() - 1)) << "beside slot 0";
    ASSERT_FALSE(zero.empty());
    EXPECT_EQ(FileBytes(slot1), zero) << "a slot file is slot 0's file";
    EXPECT_EQ(FileBytes(slot2), zero);
    EXPECT_NE(moved, sixth) << "the ball moved";
    EXPECT_EQ(afterLoad, sixth) << "the loaded state draws the frame that followed it";
    EXPECT_FALSE(std::filesystem::exists(RunningStatePath(3)));
  }
}

TEST_F(DesktopTest, SlotsStepRoundOneToNineAndNeedAGame) {
  const struct {
    int slot, step, expected;
  } cases[] = {{1, 1, 2}, {8, 1, 9}, {9, 1, 1}, {1, -1, 9}, {2, -1, 1}, {5, 9, 5}, {5, -10, 4}};
  for (const auto& c : cases) EXPECT_EQ(StepSlot(c.slot, c.step), c.expected) << c.slot << " " << c.step;
  // No game: the keys and commands do nothing and say nothing.
  for (uint32_t command : {CmdSaveState, CmdLoadState, CmdNextSlot, CmdPreviousSlot, CmdScreenshot})
    Send(MsgCommand, command);
  EXPECT_EQ(chosenSlot, kFirstSlot);
  EXPECT_EQ(CurrentNotice(TickCount()), "");
  EXPECT_TRUE(std::filesystem::is_empty(saveFolder));
}

TEST_F(DesktopTest, TabRunsUnthrottledWhileHeld) {
  settings.throttle = 1;
  std::vector<uint32_t> throttles;
  RunDemo(false, [&](int frame) {
    if (frame == 2) Send(MsgKeyDown, kTab);
    if (frame == 3) Send(MsgKeyDown, kTab, int64_t{1} << 30);  // auto-repeat
    if (frame == 4) Send(MsgKeyUp, kTab);
    if (frame == 5) Send(MsgKeyDown, kTab);
    if (frame == 6) PauseGame();  // the pause ends it as well
    throttles.push_back(settings.throttle);
    if (frame == 6) ResumeGame();
    if (frame == 2) {
      EXPECT_EQ(CurrentNotice(TickCount()), "Fast-forward");
    }
    return frame < 8;
  });
  EXPECT_EQ(throttles, (std::vector<uint32_t>{1, 0, 0, 1, 0, 1, 1, 1}));
  settings.throttle = 0;  // a setting of off stays off
  RunDemo(false, [&](int frame) {
    if (frame == 1) Send(MsgKeyDown, kTab);
    if (frame == 2) Send(MsgKeyUp, kTab);
    return frame < 3;
  });
  EXPECT_EQ(settings.throttle, 0u);
}

TEST_F(DesktopTest, WindowShowsThePictureAreaOnlyWhileAGamePlays) {
  pictureArea = PictureArea{8, 38, 160, 144};
  const struct {
    const char* what;
    bool running, isPaused, menuOpen, fit;
    DisplayRect source;
  } cases[] = {
      {"idle", false, false, false, false, {0, 0, 0, 0}},
      {"playing", true, false, false, false, {8, 38, 160, 144}},
      {"playing, scale to fit", true, false, false, true, {8, 38, 160, 144}},
      {"paused: the dimmed picture in its place", true, true, false, false, {8, 38, 160, 144}},
      {"menu open over the game", true, false, true, false, {8, 38, 160, 144}},
      {"menu open, no game", false, false, true, false, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    gameRunning = c.running;
    paused = c.isPaused;
    settings.scaleToFit = c.fit;
    if (c.menuOpen) menu.open = MenuFile;
    PresentedArea area = ShownArea();
    CloseMenu();
    EXPECT_EQ(area.source.x, c.source.x) << c.what;
    EXPECT_EQ(area.source.y, c.source.y) << c.what;
    EXPECT_EQ(area.source.width, c.source.width) << c.what;
    EXPECT_EQ(area.source.height, c.source.height) << c.what;
    EXPECT_EQ(area.fit, c.fit) << c.what;
    EXPECT_FALSE(area.hidePointer) << c.what << ": only a full-screen game hides it";
  }
}

TEST_F(DesktopTest, RecentListKeepsEightNewestFirst) {
  const struct {
    const char* what;
    std::vector<std::string> before;
    std::string added;
    std::vector<std::string> after;
  } cases[] = {
      {"into an empty list", {}, "/a.gb", {"/a.gb"}},
      {"newest first", {"/a.gb"}, "/b.gg", {"/b.gg", "/a.gb"}},
      {"again: moves to the front, once", {"/b.gg", "/a.gb", "/c.sms"}, "/a.gb", {"/a.gb", "/b.gg", "/c.sms"}},
      {"a ninth drops the oldest",
       {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"},
       "/9",
       {"/9", "/1", "/2", "/3", "/4", "/5", "/6", "/7"}},
      {"an empty path is no game", {"/a.gb"}, "", {"/a.gb"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> list = c.before;
    AddRecentFile(&list, c.added);
    EXPECT_EQ(list, c.after) << c.what;
  }
}

TEST_F(DesktopTest, RecentFilesAreStoredAndAGoneOneIsRemoved) {
  const std::string present = (root / "present.gb").string(), gone = (root / "gone.gg").string();
  std::ofstream(present) << "x";
  RememberRecentFile(present);
  RememberRecentFile(gone);
  EXPECT_NE(SettingsText().find("Recent0=" + gone + "\n"), std::string::npos) << SettingsText();
  EXPECT_NE(SettingsText().find("Recent1=" + present + "\n"), std::string::npos);
  recentFiles.clear();
  SettingsFileClear();
  LoadSettings();
  LoadRecentFiles();
  EXPECT_EQ(recentFiles, (std::vector<std::string>{gone, present}));

  EXPECT_FALSE(OpenRecentFile(0));
  EXPECT_EQ(CurrentNotice(TickCount()), "gone.gg is gone: removed from Recent");
  EXPECT_EQ(recentFiles, std::vector<std::string>{present});
  EXPECT_NE(SettingsText().find("Recent0=" + present + "\n"), std::string::npos);
  EXPECT_TRUE(TakeCommands().empty());
  Send(MsgCommand, CmdRecentFirst);  // File > Recent, first entry
  EXPECT_EQ(currentPath, present);
  EXPECT_EQ(TakeCommands(), std::vector<uint32_t>{CmdStartGame});
}

TEST_F(DesktopTest, AGameThatLoadedGoesFirstInRecent) {
  currentPath = DemoCartridgePath();
  settings.throttle = 0;
  frameHook = [] { quitRequested = true; };
  Send(MsgCommand, CmdStartGame);
  EXPECT_EQ(recentFiles, std::vector<std::string>{currentPath});
  // One that does not load is not listed.
  currentPath = (root / "missing.gb").string();
  Send(MsgCommand, CmdStartGame);
  EXPECT_EQ(recentFiles.size(), 1u);
}

TEST_F(DesktopTest, AnImageThatMayNotBeAGameRunsAndTheWindowSaysWhy) {
  settings.throttle = 0;
  const struct {
    const char* name;
    size_t size;
    const char* notice;  // nullptr: the demo, a right header, no notice
  } cases[] = {
      {"blank.gb", 32768, "blank.gb has a wrong header checksum"},
      {"blank.gg", 20000, "blank.gg has an odd size"},
      {nullptr, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "demo");
    ClearNotice();
    if (c.name) {
      currentPath = (root / c.name).string();
      std::ofstream(currentPath, std::ios::binary) << std::string(c.size, '\0');
    } else {
      currentPath = DemoCartridgePath();
    }
    static std::string shown;
    shown.clear();
    frameHook = [] {
      shown = CurrentNotice(TickCount());
      quitRequested = true;
    };
    Send(MsgCommand, CmdStartGame);
    EXPECT_EQ(recentFiles.front(), currentPath) << "the image ran";
    if (c.notice) {
      EXPECT_EQ(shown.rfind(c.notice, 0), 0u) << shown;
    } else {
      EXPECT_EQ(shown, "");
    }
  }
}

TEST_F(DesktopTest, FilesHandedToTheWindowOpenAsFileOpen) {
  const std::string image = (root / "dropped.sms").string(), text = (root / "notes.txt").string();
  HandOpenedFile(image);
  std::vector<Message> waiting = TakeMessages();
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(waiting[0].id, MsgOpenFile);
  Send(MsgOpenFile);
  EXPECT_EQ(currentPath, image);
  EXPECT_TRUE(isGameGear) << "a .sms image runs on the Sega machine";
  EXPECT_EQ(TakeCommands(), std::vector<uint32_t>{CmdStartGame});

  HandOpenedFile(text);
  Send(MsgOpenFile);
  EXPECT_EQ(currentPath, image);
  EXPECT_EQ(CurrentNotice(TickCount()), "Not a game image: notes.txt");
  EXPECT_TRUE(TakeCommands().empty());

  // During a game the handed image ends it, as Quit Game does, and starts
  // after it.
  std::vector<std::string> launched;
  static std::vector<std::string>* log;
  log = &launched;
  gameRun = [](const std::string& path) {
    log->push_back(path);
    if (log->size() == 1) {
      HandOpenedFile("/games/second.gb");
      Send(MsgOpenFile);
      EXPECT_TRUE(quitRequested);
    }
  };
  currentPath = "/games/first.gb";
  Send(MsgCommand, CmdStartGame);
  EXPECT_EQ(launched, (std::vector<std::string>{"/games/first.gb", "/games/second.gb"}));
}

TEST_F(DesktopTest, TitlesNameTheGame) {
  const struct {
    const char* path;
    const char* title;
  } files[] = {{"/roms/Sonic.gg", "Sonic"}, {"/roms/pack.v2.zip", "pack.v2"}, {"/roms/.hidden", ".hidden"},
               {"noext", "noext"}};
  for (const auto& f : files) EXPECT_EQ(ImageFileTitle(f.path), f.title) << f.path;

  const struct {
    const char* bytes;  // at 0x134, 16 bytes
    const char* title;
  } headers[] = {{"TAVRIX DEMO\0\0\0\0\0", "TAVRIX DEMO"},
                 {"POKEMON YELLOW\0\x80", "POKEMON YELLOW"},
                 {"SIXTEEN CHARS OK", "SIXTEEN CHARS OK"},
                 {"ZELDA   \0\0\0\0\0\0\0\xC0", "ZELDA"},
                 {"\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", ""}};
  for (const auto& h : headers) {
    std::vector<uint8_t> image(0x150, 0);
    std::memcpy(&image[0x134], h.bytes, 16);
    EXPECT_EQ(GbHeaderTitle(image.data(), image.size()), h.title) << h.title;
  }

  std::string during;
  RunDemo(false, [&](int) {
    during = WindowTitle();
    return false;
  });
  EXPECT_EQ(during, "TAVRIX DEMO") << "the cartridge header's title";
  RunDemo(true, [&](int) {
    during = WindowTitle();
    return false;
  });
  EXPECT_EQ(during, "tavrix-demo") << "an image the title table does not know: its file name";
  EXPECT_EQ(gameName.substr(0, 9), "GameGear-") << "the save files keep their names";
}

TEST_F(DesktopTest, ScreenshotIsThePictureInThePicturesFolder) {
  EXPECT_EQ(PicturesFolder(), (root / "home").string() + "/Pictures/");
  std::tm when{};
  when.tm_year = 126, when.tm_mon = 11, when.tm_mday = 24, when.tm_hour = 3, when.tm_min = 4, when.tm_sec = 5;
  when.tm_isdst = -1;
  EXPECT_EQ(ScreenshotFileName("TAVRIX DEMO-1234ABCD", std::mktime(&when)), "TAVRIX DEMO-1234ABCD-20261224-030405.png");

  PictureShot onScreen, pausedShot;
  std::vector<std::string> notices;
  RunDemo(false, [&](int frame) {
    if (frame == 3) {
      CapturePicture(&onScreen);
      Send(MsgKeyDown, kF12);
      notices.push_back(CurrentNotice(TickCount()));
      Send(MsgKeyDown, kF12);  // the same second: a second file
      notices.push_back(CurrentNotice(TickCount()));
      PauseGame();
      PaintMainWindow();  // the pause screen covers the picture
      Send(MsgCommand, CmdScreenshot);
      notices.push_back(CurrentNotice(TickCount()));
      ResumeGame();
    }
    return frame < 4;
  });
  ASSERT_EQ(notices.size(), 3u);
  const std::string folder = (root / "home").string() + "/Pictures/Tavrix/";
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) written.push_back(entry.path().string());
  std::sort(written.begin(), written.end());
  ASSERT_EQ(written.size(), 3u);
  for (const std::string& path : written) {
    EXPECT_NE(std::find(notices.begin(), notices.end(), "Screenshot: " + path), notices.end()) << path;
    EXPECT_EQ(path.find(folder + gameName + "-"), 0u) << path;
    // The PNG holds the picture at its own resolution.
    const test_support::Picture shot = test_support::ReadPng(path);
    EXPECT_EQ(shot.width, 160) << path;
    EXPECT_EQ(shot.height, 144);
    EXPECT_EQ(shot.rgb, onScreen.rgb) << path;
  }
}

TEST_F(DesktopTest, MenusAndThePauseScreenNameTheBoundKeys) {
  const struct {
    uint32_t code;
    const char* label;
  } labels[] = {{0x30, "0"}, {0x1B, "Escape"}, {0x41, "A"}, {0x70, "F1"}, {0x74, "F5"}, {0x7B, "F12"},
                {0x20, "Space"}, {0x137, "7"}, {0x0D, "Enter"}, {0x26, "Cursor Up"}, {0xA1, "Right Shift"}};
  for (const auto& l : labels) EXPECT_EQ(KeyLabel(l.code), l.label) << l.code;

  keyBindings[BindPause].key = 0x50;  // P
  const std::vector<MenuEntry> file = MenuEntries(MenuFile);
  auto keysOf = [&](const std::string& text) {
    for (const MenuEntry& e : file)
      if (e.text == text) return e.keys;
    return std::string("(no entry)");
  };
  EXPECT_EQ(keysOf("Pause / Resume"), "P");
  EXPECT_EQ(keysOf("Quit Game"), "Escape");
  EXPECT_EQ(keysOf("Reset Game"), "7");
  EXPECT_EQ(keysOf("Save State (slot 1)"), "F5");
  EXPECT_EQ(keysOf("Load State (slot 1)"), "F8");
  EXPECT_EQ(keysOf("Screenshot"), "F12");
  EXPECT_EQ(keysOf("Full Screen"), "F11");
}

}  // namespace
