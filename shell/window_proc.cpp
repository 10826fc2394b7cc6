#include "shell/window_proc.h"

#include <cctype>
#include <chrono>
#include <filesystem>

#include "host/app_state.h"
#include "host/display_output.h"
#include "host/frame_pacing.h"
#include "host/launch.h"
#include "host/notices.h"
#include "host/rom_loader.h"
#include "host/sound_output.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "shell/about_dialog.h"
#include "shell/artwork.h"
#include "shell/commands.h"
#include "shell/debugger_window.h"
#include "shell/file_browser.h"
#include "shell/key_definitions.h"
#include "shell/key_names.h"
#include "shell/menu_bar.h"
#include "shell/modal_dialog.h"
#include "shell/pixel_font.h"
#include "shell/recent_files.h"
#include "shell/save_slots.h"
#include "shell/screenshots.h"
#include "shell/settings_dialog.h"
#include "shell/settings_store.h"
#include "shell/ui_style.h"

bool exitRequested = false;
uint32_t exitCode = 0;
GameEndedHook gameEndedHook = nullptr;

namespace {

constexpr uint16_t kBlack = 0x0000;
constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kGreyText = Rgb565(120, 120, 128);
constexpr uint32_t kSecondStartKey = 135;

// The desktop's keys.
constexpr uint32_t kTabKey = 0x09;
constexpr uint32_t kAltKey = 0x12;
constexpr uint32_t kF5 = 0x74, kF6 = 0x75, kF7 = 0x76, kF8 = 0x77, kF10 = 0x79, kF11 = 0x7A, kF12 = 0x7B;

// An image chosen while a game runs starts once that game has ended.
bool launchPending = false;

// Fast-forward: the game runs unthrottled while Tab is held.
bool fastForward = false;
uint32_t throttleBeforeFastForward = 1;

void Post(uint32_t id, uint32_t wParam = 0) { PostAppMessage(Message{0, id, wParam, 0}); }
void Invalidate() { Post(MsgPaint); }

void OpenSound() { SoundOpen(44100, 60, settings.stereo ? 2 : 1); }

uint32_t BoundKey(int binding) { return keyBindings[binding].key & 0xFF; }

// The console button a controller button drives: the first eight are in
// PadBits order (Up, Down, Left, Right, A, B, Select, Start).
uint32_t ControllerMask(uint32_t button) { return button < 8 ? 1u << button : 0; }

void StartFastForward() {
  if (fastForward || !gameRunning || paused) return;
  fastForward = true;
  throttleBeforeFastForward = settings.throttle;
  settings.throttle = 0;
  ShowNotice("Fast-forward");
}

void EndFastForward() {
  if (!fastForward) return;
  fastForward = false;
  settings.throttle = throttleBeforeFastForward;
}

// Whether the idle screen has a last game that Enter plays again.
bool HaveLastGame() {
  std::error_code error;
  if (currentPath.empty() || currentPath.back() == '/' || !std::filesystem::is_regular_file(currentPath, error))
    return false;
  const bool machine = isGameGear;
  const bool accepted = ChooseRomImage(currentPath);
  isGameGear = machine;
  return accepted;
}

void StartGame() {
  if (gameRunning) return;  // a second launch inside the frame loop would share its machine
  do {
    launchPending = false;
    // The machine is chosen again from the path: a Master System image
    // leaves isGameGear clear once loaded, and Enter plays it again.
    if (!ChooseRomImage(currentPath)) break;
    // Listed in File > Recent from its start; one that fails to load goes.
    const std::string path = currentPath;
    RememberRecentFile(path);
    const auto started = std::chrono::steady_clock::now();
    LaunchGame(path);
    EndDebuggerSession();
    EndFastForward();
    SetWindowTitle("Tavrix");
    if (!romLoaded) ForgetRecentFile(path);
    if (gameEndedHook) gameEndedHook(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  } while (launchPending && !exitRequested);
  launchPending = false;
}

bool FullScreenKey(uint32_t code) { return code == kF11 || (code == VkReturn && AsyncKeyDown(kAltKey)); }

// The desktop's keys during play (after the console's command keys and
// buttons): menus, slots, screenshot, fast-forward.
void PlayKey(uint32_t code, bool repeat) {
  if (code == VkF1 || code == VkF2) {
    OpenMenu(code == VkF1 ? MenuFile : MenuOptions);
    return;
  }
  if (repeat) return;
  switch (code) {
    case kF5: SaveChosenSlot(); break;
    case kF8: LoadChosenSlot(); break;
    case kF6: ChooseSlot(-1); break;
    case kF7: ChooseSlot(+1); break;
    case kF12: TakeScreenshot(); break;
    case kF10: Post(MsgCommand, CmdDebugger); break;
    case kTabKey: StartFastForward(); break;
    default: break;
  }
}

// A file handed to the window (dropped, or from a second start) opens as
// File > Open opens one; one that is no game image says so.
void OpenHandedFile() {
  std::string path;
  while (TakeOpenedFile(&path)) {
    if (!StartImage(path)) ShowNotice("Not a game image: " + RecentFileLabel(path));
  }
}

// Draws a line of the pixel font centred in display memory at row y.
void DisplayText(int y, const std::string& text) {
  DisplayProperties display = GetDisplayProperties();
  int x = (display.width - PixelTextWidth(text, 1)) / 2;
  DrawPixelText(reinterpret_cast<uint16_t*>(DisplayBeginDraw()), display.width, display.height, x, y, text, 1,
                kGreyText);
  DisplayEndDraw();
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void QuitGame() {
  quitRequested = true;
  if (paused) {
    paused = false;
    if (settings.useSound) OpenSound();
  }
}

// A path the image choice rejects (a folder, another extension) starts
// nothing and shows nothing.
void OpenImage() {
  currentPath = CutBackToFolder(currentPath);
  if (RunFileBrowser(&currentPath) == kDialogOk) StartImage(currentPath);
}

void Command(uint32_t id) {
  switch (id) {
    case CmdStartGame: StartGame(); break;
    case CmdExit:
      quitRequested = true;
      paused = false;
      Post(MsgClose);
      Post(MsgQuit, 0);
      break;
    case CmdAbout: RunAboutDialog(); break;
    case CmdSettings: RunSettingsDialog(); break;
    case CmdPauseResume:
      if (gameRunning) paused ? ResumeGame() : PauseGame();
      break;
    case CmdQuitGame: QuitGame(); break;
    case CmdHelp:
      if (!OpenHelpDocument()) RunHelpDialog(HelpDocumentPath());
      break;
    case CmdOpen: OpenImage(); break;
    case CmdDefineKeys: RunKeyDefinitionsDialog(); break;
    case CmdResetGame: ResetRunningGame(); break;
    case CmdSaveState: SaveChosenSlot(); break;
    case CmdLoadState: LoadChosenSlot(); break;
    case CmdPreviousSlot: ChooseSlot(-1); break;
    case CmdNextSlot: ChooseSlot(+1); break;
    case CmdScreenshot: TakeScreenshot(); break;
    case CmdFullScreen: SetFullScreen(!IsFullScreen()); break;
    case CmdDebugger:
      if (gameRunning) RunDebuggerWindow();
      break;
    default:
      if (id >= CmdRecentFirst && id < CmdRecentFirst + kRecentFileCount) OpenRecentFile(static_cast<int>(id - CmdRecentFirst));
      break;
  }
}

void KeyDown(uint32_t code, bool repeat) {
  if (FullScreenKey(code)) {
    if (!repeat) SetFullScreen(!IsFullScreen());
    return;
  }
  if (MenuOpen()) {
    MenuKey(code);
    return;
  }
  if (!gameRunning) {
    if (code == VkF1 || code == VkF2) {
      OpenMenu(code == VkF1 ? MenuFile : MenuOptions);
      return;
    }
    bool startKey = code == VkReturn || code == kSecondStartKey;
    bool cursorKey = code >= VkLeft && code <= VkDown;
    if (!startKey && !cursorKey) return;
    // A held Enter would start the game again the moment it ends.
    if (startKey && !repeat) Post(MsgCommand, CmdStartGame);
    Invalidate();
    return;
  }
  if (code == 0) return;
  // Command keys come first, in this order; auto-repeat does not run them
  // again (a held Pause key would otherwise flip the pause on every repeat).
  if (code == BoundKey(BindExit)) {
    if (!repeat) Post(MsgCommand, CmdQuitGame);
  } else if (code == BoundKey(BindPause)) {
    if (!repeat) Post(MsgCommand, CmdPauseResume);
  } else if (code == BoundKey(BindReset)) {
    if (!repeat) ResetRunningGame();
  } else if (KeyTable[code & 0xFF]) {
    // A key bound to a console button stays that button.
    PadBits |= KeyTable[code & 0xFF];
  } else {
    PlayKey(code, repeat);
  }
}

void KeyUp(uint32_t code) {
  if (code == kTabKey) EndFastForward();
  if (gameRunning) PadBits &= ~KeyTable[code & 0xFF];
}

void ControllerButtonDown(uint32_t button) {
  if (MenuOpen()) {
    MenuKey(ControllerButtonAsKey(button));
    return;
  }
  if (!gameRunning) {
    if (button == ControllerStart || button == ControllerSouth) Post(MsgCommand, CmdStartGame);
    if (button == ControllerGuide) OpenMenu(MenuFile);
    return;
  }
  if (button == ControllerGuide) {
    Post(MsgCommand, CmdPauseResume);
  } else {
    PadBits |= ControllerMask(button);
  }
}

}  // namespace

void PauseGame() {
  EndFastForward();
  KeepPausedPicture();
  paused = true;
  if (settings.useSound) SoundClose();
  Invalidate();
}

void ResumeGame() {
  paused = false;
  PacingRestart();
  if (settings.useSound) OpenSound();
  Invalidate();
}

bool StartImage(const std::string& path) {
  bool wasGameGear = isGameGear;
  if (!ChooseRomImage(path)) {
    isGameGear = wasGameGear;
    return false;
  }
  currentPath = path;
  if (gameRunning) {
    isGameGear = wasGameGear;  // the running game keeps its machine
    launchPending = true;
    QuitGame();
  } else {
    Post(MsgCommand, CmdStartGame);
  }
  return true;
}

void PaintMainWindow() {
  if (gameRunning && paused) {
    DisplayProperties display = GetDisplayProperties();
    const Bitmap& pause = PauseBitmap();
    FillDisplayRect(0, 0, display.width, display.height, kBlack);
    const int top = (display.height - pause.height) / 2;
    DrawDisplayBitmap((display.width - pause.width) / 2, top, pause.width, pause.height, pause.pixels.data());
    DisplayText(top + pause.height + 8, UpperCase(KeyLabel(BoundKey(BindPause))) + ": RESUME");
    DisplayText(top + pause.height + 20, UpperCase(KeyLabel(BoundKey(BindExit))) + ": QUIT GAME");
  } else if (!gameRunning) {
    // A game may have left the display wider (Master System) and its
    // picture area set: the idle screen is the handheld's again.
    SetDisplaySize(kDisplayWidth, kDisplayHeight);
    ReadDisplayGeometry();
    DisplayProperties display = GetDisplayProperties();
    const Bitmap& background = BackgroundBitmap();
    FillDisplayRect(0, -1, display.width, display.height, kWhite);
    DrawDisplayBitmap((display.width - background.width) / 2, 0, background.width, background.height,
                      background.pixels.data());
    DisplayText(kBackgroundLastLine, HaveLastGame() ? "ENTER: PLAY AGAIN" : "F1 THEN OPEN: PLAY A GAME");
  } else {
    FillDisplayRect(0, -1, 240, 300, kBlack);
  }
}

void MainWindowProc(const Message& m) {
  switch (m.id) {
    case MsgCommand: Command(m.wParam); break;
    case MsgKeyDown: KeyDown(m.wParam, (m.lParam >> 30) & 1); break;
    case MsgKeyUp: KeyUp(m.wParam); break;
    case MsgOpenFile: OpenHandedFile(); break;
    case MsgControllerDown: ControllerButtonDown(m.wParam); break;
    case MsgControllerUp:
      if (gameRunning) PadBits &= ~ControllerMask(m.wParam);
      break;
    case MsgPaint: PaintMainWindow(); break;
    case MsgKillFocus:
      CloseMenu();
      EndFastForward();
      if (gameRunning && !paused) PauseGame();
      break;
    case MsgSetFocus: break;  // regaining the focus leaves a paused game paused
    case MsgSize: FitShellFontToWindow(); break;  // every present scales the display itself
    case MsgClose:
      quitRequested = true;
      Post(MsgQuit, 0);
      break;
    case MsgQuit:
      // Seen here only when a nested pump dispatched it: end the game and
      // let the main loop end the program.
      exitRequested = true;
      exitCode = m.wParam;
      quitRequested = true;
      break;
    case MsgQuitGame: Post(MsgCommand, CmdQuitGame); break;
    default: break;
  }
}

PresentedArea ShownArea() {
  PresentedArea area;
  area.fit = settings.scaleToFit != 0;
  const bool playing = gameRunning && !paused && !DialogRunning() && !MenuOpen();
  if (playing) area.source = DisplayRect{pictureArea.x, pictureArea.y, pictureArea.width, pictureArea.height};
  area.hidePointer = playing && IsFullScreen();
  return area;
}
