#include "shell/window_proc.h"

#include <cstring>
#include <functional>

#include "host/display_output.h"
#include "host/loops/shown_frame.h"
#include "host/sound_output.h"
#include "platform/display.h"
#include "shell/artwork.h"
#include "shell/pixel_font.h"
#include "shell/commands.h"
#include "shell/shell_fixture.h"

namespace {

class WindowProcTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    resets = 0;
    gameRun = nullptr;
    gameReset = [] { resets++; };
  }
  void TearDown() override {
    SoundClose();
    gameRun = RunGame;
    gameReset = ResetGame;
    ShellTest::TearDown();
  }
  // As the launch leaves things while a frame loop runs.
  static void PretendGameRuns() {
    BuildKeyTable();
    gameRunning = true;
    PadBits = 0;
  }
  // Runs `during` inside a launched Game Boy game, as the frame loop's pump would.
  static void InGame(std::function<void()> during) {
    static std::function<void()> step;
    step = std::move(during);
    gameRun = [](const std::string&) { step(); };
    isGameGear = false;
    LaunchGame("game.gb");
    gameRun = nullptr;
  }
  static inline int resets = 0;
};

constexpr int64_t kRepeat = int64_t{1} << 30;

struct KeyStep {
  uint32_t id;  // MsgKeyDown or MsgKeyUp
  uint32_t key;
  uint32_t padBitsAfter;
};

TEST_F(WindowProcTest, KeysDriveTheConsoleButtonsThroughKeyTable) {
  const struct {
    const char* what;
    std::vector<KeyStep> steps;
  } cases[] = {
      {"digit 1 and cursor left, then digit 1 up",
       {{MsgKeyDown, 0x31, 0x10}, {MsgKeyDown, 0x25, 0x14}, {MsgKeyUp, 0x31, 0x04}}},
      {"every button down then up",
       {{MsgKeyDown, 0x26, 0x01}, {MsgKeyDown, 0x28, 0x03}, {MsgKeyDown, 0x27, 0x0B}, {MsgKeyDown, 0x32, 0x2B},
        {MsgKeyDown, 0x33, 0x6B}, {MsgKeyDown, 0x34, 0xEB}, {MsgKeyUp, 0x26, 0xEA}, {MsgKeyUp, 0x34, 0x6A}}},
      {"the default keys X, Z, Right Shift and Enter; the left Shift is free",
       {{MsgKeyDown, 0x58, 0x10}, {MsgKeyDown, 0x5A, 0x30}, {MsgKeyDown, 0xA1, 0x70}, {MsgKeyDown, 0x0D, 0xF0},
        {MsgKeyDown, 0x10, 0xF0}, {MsgKeyUp, 0x58, 0xE0}, {MsgKeyUp, 0x0D, 0x60}}},
      {"unbound keys change nothing", {{MsgKeyDown, 0x41, 0}, {MsgKeyDown, 0x72, 0}, {MsgKeyUp, 0x41, 0}}},
      {"only the low byte of the code counts", {{MsgKeyDown, 0x131, 0x10}, {MsgKeyUp, 0x231, 0}}},
  };
  for (const auto& c : cases) {
    PretendGameRuns();
    for (const KeyStep& step : c.steps) {
      Send(step.id, step.key);
      EXPECT_EQ(PadBits, step.padBitsAfter) << c.what << ", key 0x" << std::hex << step.key;
    }
    EXPECT_TRUE(TakeCommands().empty()) << c.what;
  }
}

TEST_F(WindowProcTest, CommandKeysComeFirstInTheOrderExitPauseReset) {
  const struct {
    const char* what;
    std::vector<std::pair<int, uint32_t>> bindings;  // binding index, key
    uint32_t key;
    std::vector<uint32_t> commands;
    int resets;
    uint32_t padBits;
  } cases[] = {
      {"Exit key", {}, 0x1B, {CmdQuitGame}, 0, 0},
      {"Pause key", {}, 0x30, {CmdPauseResume}, 0, 0},
      {"Reset key", {}, 0x37, {}, 1, 0},
      {"Start and Pause on one key: it pauses", {{BindStart, 0x30}}, 0x30, {CmdPauseResume}, 0, 0},
      {"Exit and Pause on one key: it quits", {{BindPause, 0x1B}}, 0x1B, {CmdQuitGame}, 0, 0},
      {"Pause and Reset on one key: it pauses", {{BindReset, 0x30}}, 0x30, {CmdPauseResume}, 0, 0},
      {"A and B on one key: B's mask", {{BindA, 0x5A}}, 0x5A, {}, 0, 0x20},
      {"command keys compare the low byte of the field", {{BindPause, 0x4545}}, 0x45, {CmdPauseResume}, 0, 0},
  };
  for (const auto& c : cases) {
    ResetKeyBindings();
    for (auto [index, key] : c.bindings) keyBindings[index].key = key;
    resets = 0;
    InGame([&] {
      Send(MsgKeyDown, c.key);
      EXPECT_EQ(TakeCommands(), c.commands) << c.what;
      EXPECT_EQ(resets, c.resets) << c.what;
      EXPECT_EQ(PadBits, c.padBits) << c.what;
    });
  }
}

TEST_F(WindowProcTest, AutoRepeatDoesNotRunCommandKeysAgain) {
  InGame([] {
    Send(MsgKeyDown, 0x30, kRepeat);
    Send(MsgKeyDown, 0x1B, kRepeat);
    Send(MsgKeyDown, 0x37, kRepeat);
    EXPECT_TRUE(TakeCommands().empty());
    EXPECT_EQ(resets, 0);
    Send(MsgKeyDown, 0x31, kRepeat);
    EXPECT_EQ(PadBits, 0x10u) << "a held button stays held";
  });
}

TEST_F(WindowProcTest, IdleKeysStartTheLastImageOrOpenTheMenus) {
  const struct {
    uint32_t key;
    int64_t lParam;
    std::vector<uint32_t> commands;
    bool repaint;
    MenuPopup menu;
  } cases[] = {
      {0x0D, 0, {CmdStartGame}, true, MenuClosed},
      {135, 0, {CmdStartGame}, true, MenuClosed},
      {0x0D, kRepeat, {}, true, MenuClosed},
      {0x25, 0, {}, true, MenuClosed},
      {0x28, 0, {}, true, MenuClosed},
      {0x41, 0, {}, false, MenuClosed},
      {0x30, 0, {}, false, MenuClosed},  // the Pause key does nothing without a game
      {0x70, 0, {}, false, MenuFile},
      {0x71, 0, {}, false, MenuOptions},
  };
  for (const auto& c : cases) {
    CloseMenu();
    Send(MsgKeyDown, c.key, c.lParam);
    std::vector<Message> posted = TakeMessages();
    std::vector<uint32_t> commands;
    bool repaint = false;
    for (const Message& m : posted) {
      if (m.id == MsgCommand) commands.push_back(m.wParam);
      if (m.id == MsgPaint) repaint = true;
    }
    EXPECT_EQ(commands, c.commands) << "key " << c.key;
    EXPECT_EQ(repaint, c.repaint) << "key " << c.key;
    EXPECT_EQ(menu.open, c.menu) << "key " << c.key;
    EXPECT_EQ(PadBits, 0u);
  }
}

TEST_F(WindowProcTest, SoftKeysOpenTheMenusDuringAGameAndPauseIt) {
  keyBindings[BindA].key = 0x70;  // F1 as button A: a bound key stays its button
  PretendGameRuns();
  Send(MsgKeyDown, 0x70);
  EXPECT_FALSE(MenuOpen());
  EXPECT_FALSE(paused);
  EXPECT_EQ(PadBits, 0x10u);
  Send(MsgKeyUp, 0x70);
  // F2 is free: it opens Options and pauses the game.
  Send(MsgKeyDown, 0x71);
  EXPECT_EQ(menu.open, MenuOptions);
  EXPECT_TRUE(paused);
  // Closing the menu lets the game play on.
  Send(MsgKeyDown, VkEscape);
  EXPECT_FALSE(MenuOpen());
  EXPECT_FALSE(paused);
  // With the menu open, keys are the menu's: Right to File, then Down three
  // times is "Quit Game".
  Send(MsgKeyDown, 0x71);
  for (uint32_t key : {0x27u, 0x28u, 0x28u, 0x28u, 0x0Du}) Send(MsgKeyDown, key);
  EXPECT_FALSE(MenuOpen());
  std::vector<uint32_t> commands = TakeCommands();
  EXPECT_EQ(commands, std::vector<uint32_t>{CmdQuitGame});
  EXPECT_EQ(PadBits, 0u);
  EXPECT_EQ(MenuEntries(MenuFile)[3].text, "Quit Game");
  EXPECT_EQ(MenuEntries(MenuFile)[3].keys, "Escape");
}

TEST_F(WindowProcTest, AMenuHoldsTheGameUntilItClosesAndThePlayersPauseStays) {
  // Each step is a message dispatched to the window; after it, whether the
  // game is paused.
  struct Step {
    uint32_t id, wParam;
    bool pausedAfter;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"F2, then Escape", {{MsgKeyDown, VkF2, true}, {MsgKeyDown, VkEscape, false}}},
      {"F1, then F1 again", {{MsgKeyDown, VkF1, true}, {MsgKeyDown, VkF1, false}}},
      {"a dialog chosen from the menu: plays on once it ends",
       {{MsgKeyDown, VkF2, true}, {MsgKeyDown, VkReturn, true}, {MsgCommand, CmdSettings, false}}},
      {"paused by the player first: the menu leaves it paused",
       {{MsgCommand, CmdPauseResume, true}, {MsgKeyDown, VkF2, true},
        {MsgKeyDown, VkEscape, true}, {MsgCommand, CmdPauseResume, false}}},
      {"Pause / Resume chosen from the menu: the player's pause",
       {{MsgKeyDown, VkF1, true}, {MsgCommand, CmdPauseResume, true}, {MsgKeyDown, VkEscape, true},
        {MsgCommand, CmdPauseResume, false}}},
      {"the focus lost under the menu: stays paused",
       {{MsgKeyDown, VkF2, true}, {MsgKillFocus, 0, true}, {MsgSetFocus, 0, true}}},
  };
  for (const auto& c : cases) {
    PretendGameRuns();
    paused = false;
    for (const Step& step : c.steps) {
      Send(step.id, step.wParam);
      EXPECT_EQ(paused, step.pausedAfter) << c.what << ", message 0x" << std::hex << step.id << " " << std::dec
                                          << step.wParam;
    }
    ClearAppMessages();
    CloseMenu();
    gameRunning = paused = false;
  }
}

TEST_F(WindowProcTest, MenuKeysMoveWrapSwitchAndClose) {
  Send(MsgKeyDown, 0x70);
  Send(MsgKeyDown, 0x26);  // Up from "Open" wraps to "Exit"
  Send(MsgKeyDown, 0x0D);
  EXPECT_EQ(TakeCommands(), std::vector<uint32_t>{CmdExit});
  Send(MsgKeyDown, 0x70);
  Send(MsgKeyDown, 0x27);  // Right: "Options"
  Send(MsgKeyDown, 0x28);  // "Define Keys"
  Send(MsgKeyDown, 0x0D);
  EXPECT_EQ(TakeCommands(), std::vector<uint32_t>{CmdDefineKeys});
  Send(MsgKeyDown, 0x71);
  Send(MsgKeyDown, 0x1B);
  EXPECT_FALSE(MenuOpen());
  Send(MsgKeyDown, 0x71);
  Send(MsgKeyDown, 0x71);  // the same soft key closes its pop-up
  EXPECT_FALSE(MenuOpen());
  EXPECT_TRUE(TakeCommands().empty());
}

TEST_F(WindowProcTest, ControllersDriveTheButtonsAndGuidePauses) {
  PretendGameRuns();
  const struct {
    uint32_t button;
    uint32_t mask;
  } buttons[] = {{ControllerUp, 0x01},    {ControllerDown, 0x02}, {ControllerLeft, 0x04},
                 {ControllerRight, 0x08}, {ControllerSouth, 0x10}, {ControllerEast, 0x20},
                 {ControllerBack, 0x40},  {ControllerStart, 0x80}};
  for (const auto& b : buttons) {
    Send(MsgControllerDown, b.button);
    EXPECT_EQ(PadBits, b.mask) << b.button;
    Send(MsgControllerUp, b.button);
    EXPECT_EQ(PadBits, 0u) << b.button;
  }
  Send(MsgControllerDown, ControllerGuide);
  EXPECT_EQ(TakeCommands(), std::vector<uint32_t>{CmdPauseResume});
  EXPECT_EQ(PadBits, 0u);

  gameRunning = false;
  Send(MsgControllerDown, ControllerStart);
  EXPECT_EQ(TakeCommands(), std::vector<uint32_t>{CmdStartGame});
}

TEST_F(WindowProcTest, RewindKeyAndLeftShoulderHoldTheRewindWhileDown) {
  PretendGameRuns();
  struct Step {
    uint32_t id, code;
    bool heldAfter;
  };
  const Step kSteps[] = {
      {MsgKeyDown, 0x08, true},   {MsgKeyDown, 0x27, true},  // Right beside it changes nothing
      {MsgKeyUp, 0x08, false},    {MsgControllerDown, ControllerLeftShoulder, true},
      {MsgControllerUp, ControllerLeftShoulder, false},      {MsgKeyDown, 0x08, true},
      {MsgKillFocus, 0, false},  // a window left behind lets go of it
  };
  for (const Step& step : kSteps) {
    Send(step.id, step.code);
    EXPECT_EQ(rewindKeyHeld, step.heldAfter) << step.id << " " << step.code;
  }
  EXPECT_EQ(PadBits, 0x08u);  // Right stays the console's button throughout
  // Rebound, the old key is a plain key again.
  keyBindings[BindRewind].key = 0x52;  // R
  Send(MsgKeyDown, 0x08);
  EXPECT_FALSE(rewindKeyHeld);
  Send(MsgKeyDown, 0x52);
  EXPECT_TRUE(rewindKeyHeld);
  rewindKeyHeld = false;
}

TEST_F(WindowProcTest, PauseResumeAndQuitWhilePausedHandleTheSound) {
  const struct {
    const char* what;
    uint32_t useSound, stereo;
    std::vector<uint32_t> commands;
    bool pausedAfter, soundOpenAfter, quitAfter;
    int32_t blockLength;  // of the reopened sound output
  } cases[] = {
      {"pause closes the sound", 1, 0, {CmdPauseResume}, true, false, false, 0},
      {"resume reopens it, mono", 1, 0, {CmdPauseResume, CmdPauseResume}, false, true, false, 744},
      {"resume reopens it, stereo", 1, 1, {CmdPauseResume, CmdPauseResume}, false, true, false, 1484},
      {"quit while paused reopens it", 1, 0, {CmdPauseResume, CmdQuitGame}, false, true, true, 744},
      {"without sound nothing is opened", 0, 0, {CmdPauseResume, CmdQuitGame}, false, false, true, 0},
      {"quit while running leaves the sound", 1, 0, {CmdQuitGame}, false, true, true, 744},
  };
  for (const auto& c : cases) {
    settings.useSound = c.useSound;
    settings.stereo = c.stereo;
    SoundClose();
    if (c.useSound) SoundOpen(44100, 60, c.stereo ? 2 : 1);
    PretendGameRuns();
    paused = quitRequested = false;
    for (uint32_t command : c.commands) Send(MsgCommand, command);
    EXPECT_EQ(paused, c.pausedAfter) << c.what;
    EXPECT_EQ(SoundBuffer != nullptr, c.soundOpenAfter) << c.what;
    EXPECT_EQ(quitRequested, c.quitAfter) << c.what;
    if (c.blockLength) {
      EXPECT_EQ(soundBlockLength, c.blockLength) << c.what;
    }
    TakeMessages();
  }
}

TEST_F(WindowProcTest, PauseAndResetNeedARunningGame) {
  Send(MsgCommand, CmdPauseResume);
  Send(MsgCommand, CmdResetGame);
  EXPECT_FALSE(paused);
  EXPECT_EQ(resets, 0);
}

TEST_F(WindowProcTest, LosingTheFocusPausesAndRegainingItDoesNotResume) {
  settings.useSound = 1;
  SoundOpen(44100, 60, 1);
  PretendGameRuns();
  Send(MsgKillFocus);
  EXPECT_TRUE(paused);
  EXPECT_EQ(SoundBuffer, nullptr);
  Send(MsgSetFocus);
  EXPECT_TRUE(paused);
  Send(MsgKillFocus);  // already paused: stays so
  EXPECT_TRUE(paused);

  gameRunning = paused = false;
  Send(MsgKillFocus);
  EXPECT_FALSE(paused) << "no game, nothing to pause";
}

TEST_F(WindowProcTest, QuittingMessagesEndTheGameOrTheProgram) {
  PretendGameRuns();
  Send(MsgQuitGame);
  EXPECT_EQ(TakeCommands(), std::vector<uint32_t>{CmdQuitGame});

  paused = true;
  Send(MsgCommand, CmdExit);
  EXPECT_TRUE(quitRequested);
  EXPECT_FALSE(paused);
  std::vector<Message> posted = TakeMessages();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].id, MsgClose);
  EXPECT_EQ(posted[1].id, MsgQuit);

  quitRequested = false;
  Send(MsgClose);
  EXPECT_TRUE(quitRequested);
  posted = TakeMessages();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].id, MsgQuit);
}

uint16_t DisplayPixel(int x, int y) {
  DisplayProperties display = GetDisplayProperties();
  const uint8_t* base = DisplayBeginDraw();
  uint16_t pixel;
  std::memcpy(&pixel, base + y * display.yPitch + x * display.xPitch, 2);
  return pixel;
}

TEST_F(WindowProcTest, IdleScreenRestoresTheHandheldDisplayAndDrawsTheBackground) {
  SetDisplaySize(256, 220);  // as a Master System game leaves it
  Send(MsgPaint);
  DisplayProperties display = GetDisplayProperties();
  EXPECT_EQ(display.width, 176);
  EXPECT_EQ(display.height, 220);
  const Bitmap& background = BackgroundBitmap();
  int left = (176 - background.width) / 2;
  for (int y = 0; y < kBackgroundLastLine; y += 7) {
    for (int x = 0; x < background.width; x += 5) {
      ASSERT_EQ(DisplayPixel(left + x, y), background.pixels[y * background.width + x]) << x << "," << y;
    }
  }
  EXPECT_EQ(DisplayPixel(0, 200), 0xFFFF);
  EXPECT_EQ(DisplayPixel(175, 219), 0xFFFF);
}

// The last line of the idle screen as the pixel font draws it, centred.
std::vector<uint16_t> IdleLine(const std::string& text) {
  std::vector<uint16_t> line(176 * kGlyphHeight, 0xFFFF);
  DrawPixelText(line.data(), 176, kGlyphHeight, (176 - PixelTextWidth(text, 1)) / 2, 0, text, 1,
                Rgb565(120, 120, 128));
  return line;
}

TEST_F(WindowProcTest, IdleScreenOffersPlayAgainOnlyWithALastGame) {
  const std::string image = (root / "game.gb").string();
  std::ofstream(image) << "x";
  const struct {
    std::string currentPath;
    const char* line;
  } cases[] = {
      {"/", "F1 THEN OPEN: PLAY A GAME"},
      {(root / "home").string() + "/", "F1 THEN OPEN: PLAY A GAME"},
      {(root / "notes.txt").string(), "F1 THEN OPEN: PLAY A GAME"},
      {(root / "gone.gb").string(), "F1 THEN OPEN: PLAY A GAME"},
      {image, "ENTER: PLAY AGAIN"},
  };
  for (const auto& c : cases) {
    currentPath = c.currentPath;
    Send(MsgPaint);
    const std::vector<uint16_t> expected = IdleLine(c.line);
    for (int y = 0; y < kGlyphHeight; y++)
      for (int x = 0; x < 176; x++)
        ASSERT_EQ(DisplayPixel(x, kBackgroundLastLine + y), expected[y * 176 + x]) << c.currentPath << " " << x << "," << y;
  }
}

TEST_F(WindowProcTest, PauseScreenShowsTheDimmedPictureWithTheBannerCentred) {
  PretendGameRuns();
  FillDisplayRect(0, 0, 176, 220, 0xFFFF);
  FillDisplayRect(8, 38, 168, 182, Rgb565(240, 120, 60));  // the game's picture
  FillDisplayRect(8, 38, 9, 39, Rgb565(0, 0, 0));          // one black pixel in its corner
  PauseGame();
  Send(MsgPaint);
  Send(MsgPaint);  // painted again: dimmed once, not twice
  const Bitmap& pause = PauseBitmap();
  int left = (176 - 96) / 2, top = (220 - 47) / 2;
  for (int y = 0; y < pause.height; y++) {
    for (int x = 0; x < pause.width; x++) {
      ASSERT_EQ(DisplayPixel(left + x, top + y), pause.pixels[y * pause.width + x]) << x << "," << y;
    }
  }
  const uint16_t dimmed = DisplayPixel(20, 40);
  EXPECT_EQ(dimmed >> 11, (240 >> 3) / 3) << "red at a third";
  EXPECT_EQ((dimmed >> 5) & 0x3F, (120 >> 2) / 3) << "green at a third";
  EXPECT_EQ(dimmed & 0x1F, (60 >> 3) / 3) << "blue at a third";
  EXPECT_EQ(DisplayPixel(167, 181), dimmed) << "the picture's far corner";
  EXPECT_EQ(DisplayPixel(8, 38), 0) << "black stays black";
  EXPECT_EQ(DisplayPixel(0, 0), 0) << "outside the picture: black";
  EXPECT_EQ(DisplayPixel(175, 219), 0);
  EXPECT_EQ(pause.width, 96);
  EXPECT_EQ(pause.height, 47);
  EXPECT_EQ(BackgroundBitmap().width, 160);
  EXPECT_EQ(BackgroundBitmap().height, 180);
}

TEST_F(WindowProcTest, PauseScreenNamesThePauseAndExitKeysBelowTheBanner) {
  const struct {
    uint32_t pauseKey, exitKey;
    const char* resume;
    const char* quit;
  } cases[] = {
      {0x30, 0x1B, "0: RESUME", "ESCAPE: QUIT GAME"},
      {0x50, 0x71, "P: RESUME", "F2: QUIT GAME"},
  };
  for (const auto& c : cases) {
    keyBindings[BindPause].key = c.pauseKey;
    keyBindings[BindExit].key = c.exitKey;
    PretendGameRuns();
    FillDisplayRect(0, 0, 176, 220, 0);
    PauseGame();
    Send(MsgPaint);
    const int below = (220 - 47) / 2 + 47;
    const struct {
      int y;
      const char* text;
    } lines[] = {{below + 8, c.resume}, {below + 20, c.quit}};
    for (const auto& line : lines) {
      std::vector<uint16_t> expected(176 * kGlyphHeight, 0);
      DrawPixelText(expected.data(), 176, kGlyphHeight, (176 - PixelTextWidth(line.text, 1)) / 2, 0, line.text, 1,
                    Rgb565(120, 120, 128));
      for (int y = 0; y < kGlyphHeight; y++)
        for (int x = 0; x < 176; x++)
          ASSERT_EQ(DisplayPixel(x, line.y + y), expected[y * 176 + x]) << line.text << " " << x << "," << y;
    }
  }
}

// A frame loop that pumps like FrameWait until the game is quit.
std::vector<std::string> launched;
std::vector<std::function<void()>> duringGame;
void FakeFrameLoop(const std::string& path) {
  launched.push_back(path);
  quitRequested = false;
  if (!duringGame.empty()) {
    auto step = duringGame.front();
    duringGame.erase(duringGame.begin());
    step();
  }
  Message m;
  for (int frame = 0; frame < 100 && !quitRequested; frame++) {
    while (PeekAppMessage(&m, 0, true)) DispatchAppMessage(m);
  }
}

TEST_F(WindowProcTest, StartCommandRunsTheChosenMachineOnceAtATime) {
  launched.clear();
  duringGame.clear();
  gameRun = FakeFrameLoop;
  currentPath = (root / "game.gb").string();
  isGameGear = false;
  duringGame.push_back([] {
    EXPECT_TRUE(gameRunning);
    // A start command during the game does not launch a second one.
    Send(MsgCommand, CmdStartGame);
    Send(MsgCommand, CmdResetGame);
    EXPECT_EQ(resets, 1) << "the running game's reset";
    quitRequested = true;
  });
  Send(MsgCommand, CmdStartGame);
  EXPECT_EQ(launched, std::vector<std::string>{currentPath});
  EXPECT_FALSE(gameRunning);
  Send(MsgCommand, CmdResetGame);
  EXPECT_EQ(resets, 1) << "no reset without a game";
}

TEST_F(WindowProcTest, ImageChosenDuringAGameStartsWhenThatGameEnds) {
  launched.clear();
  duringGame.clear();
  gameRun = FakeFrameLoop;
  const std::string first = (root / "first.gb").string();
  const std::string second = (root / "second.gg").string();
  duringGame.push_back([&] {
    paused = true;
    EXPECT_TRUE(StartImage(second));
    EXPECT_FALSE(isGameGear) << "the running Game Boy game keeps its machine";
    Send(MsgCommand, CmdResetGame);
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(paused);
  });
  duringGame.push_back([] {
    EXPECT_TRUE(isGameGear);
    Send(MsgCommand, CmdResetGame);
    EXPECT_EQ(resets, 2) << "now the second game's reset";
    quitRequested = true;
  });
  ASSERT_TRUE(StartImage(first));
  EXPECT_EQ(TakeCommands(), std::vector<uint32_t>{CmdStartGame});
  Send(MsgCommand, CmdStartGame);
  EXPECT_EQ(launched, (std::vector<std::string>{first, second}));
  EXPECT_EQ(currentPath, second);

  EXPECT_FALSE(StartImage((root / "folder/").string()));
  EXPECT_FALSE(StartImage((root / "notes.txt").string()));
  EXPECT_EQ(currentPath, second) << "a rejected path changes nothing";
}

}  // namespace

namespace {

std::vector<size_t> endedAfterLaunches;
void RecordGameEnd(double seconds) {
  EXPECT_FALSE(gameRunning);
  EXPECT_GE(seconds, 0.0);
  endedAfterLaunches.push_back(launched.size());
}

TEST_F(WindowProcTest, EveryGameTheStartCommandRanReportsItsEnd) {
  launched.clear();
  duringGame.clear();
  endedAfterLaunches.clear();
  gameRun = FakeFrameLoop;
  gameEndedHook = RecordGameEnd;
  const std::string second = (root / "second.gb").string();
  duringGame.push_back([&] { EXPECT_TRUE(StartImage(second)); });
  duringGame.push_back([] { quitRequested = true; });
  ASSERT_TRUE(StartImage((root / "first.gb").string()));
  Send(MsgCommand, CmdStartGame);
  gameEndedHook = nullptr;
  EXPECT_EQ(endedAfterLaunches, (std::vector<size_t>{1, 2})) << "once after each of the two games";
}

}  // namespace

namespace {

TEST_F(WindowProcTest, FileLinkOpensItsEntriesAndLeftGoesBackToIt) {
  const std::vector<MenuEntry> file = MenuEntries(MenuFile);
  int link = -1;
  for (int i = 0; i < static_cast<int>(file.size()); i++)
    if (file[i].text == "Link") link = i;
  ASSERT_GE(link, 0);
  Send(MsgKeyDown, 0x70);
  for (int i = 0; i < link; i++) Send(MsgKeyDown, 0x28);  // down to "Link"
  Send(MsgKeyDown, 0x0D);
  EXPECT_EQ(menu.open, MenuLink);
  EXPECT_TRUE(TakeCommands().empty()) << "the entry opens its pop-up, it posts nothing";
  Send(MsgKeyDown, 0x28);  // "Join a Partner"
  Send(MsgKeyDown, 0x0D);
  EXPECT_EQ(TakeCommands(), std::vector<uint32_t>{CmdLinkJoin});
  Send(MsgKeyDown, 0x70);
  for (int i = 0; i < link; i++) Send(MsgKeyDown, 0x28);
  Send(MsgKeyDown, 0x0D);
  Send(MsgKeyDown, 0x25);  // Left: back on "Link" in File
  EXPECT_EQ(menu.open, MenuFile);
  EXPECT_EQ(menu.cursor, link);
  Send(MsgKeyDown, 0x1B);
  EXPECT_FALSE(MenuOpen());
}

}  // namespace
