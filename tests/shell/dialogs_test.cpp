
#include "shell/about_dialog.h"

#include <algorithm>

#include "shell/options.h"
#include "shell/commands.h"
#include "shell/key_definitions.h"
#include "shell/key_names.h"
#include "shell/modal_dialog.h"
#include "shell/settings_dialog.h"
#include "shell/settings_store.h"
#include "shell/shell_fixture.h"

namespace {

using DialogsTest = ShellTest;

void Keys(std::initializer_list<uint32_t> keys) {
  for (uint32_t key : keys) PostAppMessage(Message{0, MsgKeyDown, key, 0});
}

TEST_F(DialogsTest, SettingsDoneStoresTheBoxesAndCancelChangesNothing) {
  const struct {
    const char* what;
    std::vector<uint32_t> keys;
    int result;
    Settings after;
    bool stored;
  } cases[] = {
      {"tick Skip every other frame, Done", {VkDown, VkDown, VkDown, VkSpace, VkF1}, kDialogOk, {1, 0, 1, 1, 0}, true},
      {"untick Sound support, Enter on Done", {VkReturn, VkDown, VkDown, VkDown, VkDown, VkDown, VkDown, VkReturn},
       kDialogOk, {0, 0, 1, 0, 0}, true},
      {"tick Scale to fit (the last box, Up twice from the first), Done", {VkUp, VkUp, VkUp, VkSpace, VkF1},
       kDialogOk, {1, 0, 1, 0, 0, 1}, true},
      {"tick Stereo and Auto Load/Save, Done", {VkDown, VkReturn, VkDown, VkDown, VkDown, VkReturn, VkF1},
       kDialogOk, {1, 1, 1, 0, 1}, true},
      {"changes then Escape", {VkSpace, VkDown, VkSpace, VkEscape}, kDialogCancel, {1, 0, 1, 0, 0}, false},
      {"changes then Cancel (F2)", {VkSpace, VkF2}, kDialogCancel, {1, 0, 1, 0, 0}, false},
      {"changes then Enter on Cancel", {VkSpace, VkUp, VkReturn}, kDialogCancel, {1, 0, 1, 0, 0}, false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(SettingsFilePath());
    LoadSettings();
    for (uint32_t key : c.keys) PostAppMessage(Message{0, MsgKeyDown, key, 0});
    EXPECT_EQ(RunSettingsDialog(), c.result) << c.what;
    EXPECT_EQ(settings.useSound, c.after.useSound) << c.what;
    EXPECT_EQ(settings.stereo, c.after.stereo) << c.what;
    EXPECT_EQ(settings.throttle, c.after.throttle) << c.what;
    EXPECT_EQ(settings.frameSkip, c.after.frameSkip) << c.what;
    EXPECT_EQ(settings.autoLoad, c.after.autoLoad) << c.what;
    EXPECT_EQ(settings.scaleToFit, c.after.scaleToFit) << c.what;
    EXPECT_EQ(std::filesystem::exists(SettingsFilePath()), c.stored) << c.what;
    if (c.stored) {
      std::string text = SettingsText();
      EXPECT_NE(text.find("FrameSkip=" + std::to_string(c.after.frameSkip) + "\n"), std::string::npos) << text;
      EXPECT_NE(text.find("UseSound=" + std::to_string(c.after.useSound) + "\n"), std::string::npos) << text;
      EXPECT_NE(text.find("ScaleToFit=" + std::to_string(c.after.scaleToFit) + "\n"), std::string::npos) << text;
    }
  }
  EXPECT_STREQ(SettingsBoxText(3), "Skip every other frame");
  EXPECT_STREQ(SettingsBoxText(5), "Scale to fit");
}

TEST_F(DialogsTest, SettingsPagesAreWalkedByKeyAndDoneStoresEveryPage) {
  constexpr uint32_t kTab = 0x09, kPageUp = 0x21;
  const struct {
    const char* what;
    std::vector<uint32_t> keys;
    uint32_t Settings::*field;
    uint32_t after;
  } cases[] = {
      {"Video: Picture one step right", {kTab, VkRight, VkF1}, &Settings::pictureFilter, FilterSmooth},
      {"Video: Picture one step left wraps to the last", {kTab, VkLeft, VkF1}, &Settings::pictureFilter, FilterLcdGrid},
      {"Video: Colour correction ticked", {kTab, VkDown, VkSpace, VkF1}, &Settings::colourCorrection, 1},
      {"Sound: volume down twice", {kTab, kTab, VkLeft, VkLeft, VkF1}, &Settings::volume, 90},
      {"Sound: the Game Boy's wave unticked", {kTab, kTab, VkDown, VkDown, VkDown, VkSpace, VkF1},
       &Settings::mutedGameBoy, 0x4},
      {"Sound: the sound generator's noise unticked (the last item)", {kTab, kTab, VkUp, VkUp, VkUp, VkSpace, VkF1},
       &Settings::mutedSoundGenerator, 0x8},
      {"Game Boy (Page Up twice from General): model", {kPageUp, kPageUp, VkRight, VkF1}, &Settings::gbModel, 1},
      {"Game Boy: palette two steps", {kPageUp, kPageUp, VkDown, VkReturn, VkReturn, VkF1}, &Settings::monoPalette,
       PaletteOwn},
      {"Game Boy: a change then Escape", {kPageUp, kPageUp, VkRight, VkEscape}, &Settings::gbModel, 0},
      {"Play (Page Up from General): rewind unticked", {kPageUp, VkSpace, VkF1}, &Settings::rewind, 0},
      {"Play: the rewind ten seconds longer", {kPageUp, VkDown, VkRight, VkF1}, &Settings::rewindSeconds, 70},
      {"Play: the rewind never under ten seconds", {kPageUp, VkDown, VkLeft, VkLeft, VkLeft, VkLeft, VkLeft, VkLeft, VkF1},
       &Settings::rewindSeconds, 10},
      {"Play: run ahead two frames", {kPageUp, VkDown, VkDown, VkRight, VkRight, VkF1}, &Settings::runAhead, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(SettingsFilePath());
    LoadSettings();
    for (uint32_t key : c.keys) PostAppMessage(Message{0, MsgKeyDown, key, 0});
    RunSettingsDialog();
    EXPECT_EQ(settings.*c.field, c.after);
    // What Done stored is what the next start reads.
    settings = Settings{};
    LoadSettings();
    EXPECT_EQ(settings.*c.field, c.after);
  }
  EXPECT_STREQ(SettingsPageName(0), "General");
  EXPECT_STREQ(SettingsPageName(3), "Game Boy");
  EXPECT_STREQ(SettingsPageName(4), "Play");
  EXPECT_EQ(SettingsPageName(5), nullptr);
}

TEST_F(DialogsTest, SettingsOpensWithTheStoredOrDefaultBoxes) {
  const struct {
    const char* file;  // nullptr: no settings file
    uint32_t shown[5];
  } cases[] = {
      {nullptr, {1, 0, 1, 0, 0}},  // first start: every frame shown
      {"FrameSkip=1\n", {1, 0, 1, 1, 0}},
      {"UseSound=0\nStereo=1\nThrottle=0\nFrameSkip=0\nAutoLoad=1\n", {0, 1, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "no file");
    std::filesystem::remove(SettingsFilePath());
    if (c.file) WriteSettingsText(c.file);
    LoadSettings();
    Keys({VkEscape});
    EXPECT_EQ(RunSettingsDialog(), kDialogCancel);
    const uint32_t shown[5] = {settingsDialog.edited.useSound, settingsDialog.edited.stereo,
                               settingsDialog.edited.throttle, settingsDialog.edited.frameSkip,
                               settingsDialog.edited.autoLoad};
    for (int box = 0; box < 5; box++) EXPECT_EQ(shown[box], c.shown[box]) << SettingsBoxText(box);
  }
}

// "Built: Mmm dd yyyy" with the day padded by a space, as the compiler's
// date gives it. (A pattern check by hand: std::regex draws a false
// uninitialised-use warning from g++ 12 in the sanitizer build.)
bool LooksLikeBuiltText(const std::string& text) {
  const std::string pattern = "Built: Aaa dd dddd";
  if (text.size() != pattern.size() || text.compare(0, 7, "Built: ") != 0) return false;
  for (size_t i = 7; i < text.size(); i++) {
    const char c = text[i], p = pattern[i];
    const bool fits = p == 'A'   ? c >= 'A' && c <= 'Z'
                      : p == 'a' ? c >= 'a' && c <= 'z'
                      : p == 'd' ? (c >= '0' && c <= '9') || (i == 11 && c == ' ')
                                 : c == p;
    if (!fits) return false;
  }
  return text[11] == ' ' || (text[11] >= '1' && text[11] <= '3');
}

TEST_F(DialogsTest, AboutShowsTheVersionAndHelpSaysWhereTheReadmeIs) {
  EXPECT_EQ(VersionText(), std::string("Version ") + ProgramVersion());
  const std::string version = ProgramVersion();
  ASSERT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
  EXPECT_NE(HelpDialogText("/opt/tavrix/README.md").find("\n/opt/tavrix/README.md\n"), std::string::npos);
  EXPECT_NE(HelpDialogText("").find("README.md"), std::string::npos);
  Keys({VkReturn});
  RunHelpDialog("/opt/tavrix/README.md");  // Enter closes it
  EXPECT_FALSE(DialogRunning());
}

TEST_F(DialogsTest, AboutShowsBuiltWithTheCompileDate) {
  EXPECT_TRUE(LooksLikeBuiltText(BuiltText())) << BuiltText();
  EXPECT_FALSE(LooksLikeBuiltText("Built: aug  3 2004"));
  EXPECT_FALSE(LooksLikeBuiltText("Built: Aug 43 2004"));
  EXPECT_TRUE(LooksLikeBuiltText("Built: Aug  3 2004"));
  Keys({VkReturn});
  RunAboutDialog();
  EXPECT_TRUE(TakeMessages().empty()) << "Enter closed the box";
}

TEST_F(DialogsTest, KeyListNamesEachKeyBothKeysOfABindingAndTheControllerButton) {
  const struct {
    const char* what;
    std::vector<std::pair<int, uint32_t>> bindings;
    int row;
    const char* keys;
    const char* controller;
  } cases[] = {
      {"defaults: Up", {}, BindUp, "Cursor Up", "D-pad Up"},
      {"defaults: A with its digit", {}, BindA, "X, 1", "Controller A"},
      {"defaults: B with its digit", {}, BindB, "Z, 2", "Controller B"},
      {"defaults: Select", {}, BindSelect, "Right Shift, 3", "Controller Back"},
      {"defaults: Start", {}, BindStart, "Enter, 4", "Controller Start"},
      {"defaults: Pause", {}, BindPause, "0", "Controller Guide"},
      {"defaults: Exit", {}, BindExit, "Escape", ""},
      {"A on the digit 1 itself", {{BindA, 0x31}}, BindA, "1", "Controller A"},
      {"the digit 2 taken by Reset", {{BindReset, 0x32}}, BindB, "Z", "Controller B"},
      {"a keypad key and a function key", {{BindLeft, 0x64}, {BindRight, 0x7A}}, BindLeft, "Keypad 4", "D-pad Left"},
      {"a code without a name", {{BindUp, 0x97}}, BindUp, "Key 0x97", "D-pad Up"},
  };
  for (const auto& c : cases) {
    ResetKeyBindings();
    for (auto [index, key] : c.bindings) keyBindings[index].key = key;
    EXPECT_EQ(BindingKeysText(c.row), c.keys) << c.what;
    EXPECT_EQ(BindingControllerText(c.row), c.controller) << c.what;
  }
  EXPECT_EQ(KeyName(0), nullptr) << "the table's end marker is no key";
  EXPECT_STREQ(KeyName(0xC4), "Home") << "stored bindings may still hold the handheld's keys";
}

TEST_F(DialogsTest, DefineKeyTakesTheFirstNewKeyAndNeverKey91) {
  const struct {
    const char* what;
    std::vector<uint32_t> heldAtOpen, down;
    uint32_t expected;
  } cases[] = {
      {"nothing down", {}, {}, 0},
      {"one key", {}, {0xC4}, 0xC4},
      {"the lowest code wins", {}, {0x41, 0x26}, 0x26},
      {"91 is never taken", {}, {91}, 0},
      {"91 is skipped for the next", {}, {91, 92}, 92},
      {"the key that opened the dialog is still down", {0x0D}, {0x0D}, 0},
      {"another key beside it", {0x0D}, {0x0D, 0x41}, 0x41},
  };
  for (const auto& c : cases) {
    bool held[256] = {};
    for (uint32_t key : c.heldAtOpen) held[key] = true;
    for (uint32_t key = 0; key < 256; key++) SetScriptedKeyState(key, false);
    for (uint32_t key : c.down) SetScriptedKeyState(key, true);
    EXPECT_EQ(PollDefineKey(held), c.expected) << c.what;
  }
  // A key held at the opening counts once released and pressed again.
  bool held[256] = {};
  held[0x0D] = true;
  for (uint32_t key = 0; key < 256; key++) SetScriptedKeyState(key, false);
  EXPECT_EQ(PollDefineKey(held), 0u);
  SetScriptedKeyState(0x0D, true);
  EXPECT_EQ(PollDefineKey(held), 0x0Du);
}

TEST_F(DialogsTest, KeyDefinitionsDoneStoresAndCancelKeepsTheBindingsUnstored) {
  keyBindings[BindStart].key = 0xC4;  // as Define Key leaves it
  keyBindings[BindA].key = 0x5A;      // a duplicate of B
  Keys({VkEscape});
  EXPECT_EQ(RunKeyDefinitionsDialog(), kDialogCancel);
  EXPECT_FALSE(std::filesystem::exists(SettingsFilePath()));
  EXPECT_EQ(keyBindings[BindStart].key, 0xC4u) << "kept for the rest of the run";
  BuildKeyTable();
  EXPECT_EQ(KeyTable[0x5A], 0x20u) << "the later binding on the key wins";
  EXPECT_EQ(KeyTable[0x31], 0x10u) << "the digit 1 presses A beside any binding";

  Keys({VkF1});
  EXPECT_EQ(RunKeyDefinitionsDialog(), kDialogOk);
  std::string text = SettingsText();
  EXPECT_NE(text.find("key7=196\n"), std::string::npos) << text;
  EXPECT_NE(text.find("key4=90\n"), std::string::npos) << text;
  EXPECT_NE(text.find("key0=2500134\n"), std::string::npos) << text;
}

TEST_F(DialogsTest, EnterWithoutASelectionDefinesNothing) {
  // Enter with no row selected; then Down selects "Up" and Enter opens
  // Define Key, where the held Enter is not taken: nothing changes.
  SetScriptedKeyState(VkReturn, true);
  Keys({VkReturn, VkDown, VkReturn, VkEscape});
  EXPECT_EQ(RunKeyDefinitionsDialog(), kDialogCancel);
  EXPECT_EQ(keyDefinitions.selected, 0);
  EXPECT_EQ(keyBindings[BindUp].key, 0x262626u);
}

TEST_F(DialogsTest, ModalLoopHoldsCommandsAndKeepsTheQuit) {
  PostAppMessage(Message{0, MsgCommand, CmdStartGame, 0});
  PostAppMessage(Message{0, MsgQuit, 0, 0});
  PostAppMessage(Message{0, MsgKeyDown, VkF1, 0});  // after the quit: never reaches the dialog
  EXPECT_EQ(RunSettingsDialog(), kDialogCancel);
  EXPECT_FALSE(std::filesystem::exists(SettingsFilePath()));
  std::vector<Message> left = TakeMessages();
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0].id, MsgKeyDown);
  EXPECT_EQ(left[1].id, MsgCommand) << "the command waits until the dialog has ended";
  EXPECT_EQ(left[2].id, MsgQuit);
  EXPECT_FALSE(DialogRunning());
}

TEST_F(DialogsTest, KeyUpsDuringADialogStillReleaseTheButtons) {
  BuildKeyTable();
  gameRunning = paused = true;
  PadBits = 0x10;
  PostAppMessage(Message{0, MsgKeyUp, 0x31, 0});
  Keys({VkEscape});
  RunSettingsDialog();
  EXPECT_EQ(PadBits, 0u);
}

}  // namespace
