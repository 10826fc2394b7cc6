#include "shell/window_proc.h"

#include <chrono>

#include "host/app_state.h"
#include "host/display_output.h"
#include "host/frame_pacing.h"
#include "host/launch.h"
#include "host/rom_loader.h"
#include "host/sound_output.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "shell/about_dialog.h"
#include "shell/artwork.h"
#include "shell/commands.h"
#include "shell/file_browser.h"
#include "shell/key_definitions.h"
#include "shell/menu_bar.h"
#include "shell/modal_dialog.h"
#include "shell/settings_dialog.h"
#include "shell/settings_store.h"

bool exitRequested = false;
uint32_t exitCode = 0;
GameEndedHook gameEndedHook = nullptr;

namespace {

constexpr uint16_t kBlack = 0x0000;
constexpr uint16_t kWhite = 0xFFFF;
constexpr uint32_t kSecondStartKey = 135;

// An image chosen while a game runs starts once that game has ended.
bool launchPending = false;
bool pendingIsGameGear = false;

void Post(uint32_t id, uint32_t wParam = 0) { PostAppMessage(Message{0, id, wParam, 0}); }
void Invalidate() { Post(MsgPaint); }

void OpenSound() { SoundOpen(44100, 60, settings.stereo ? 2 : 1); }

uint32_t BoundKey(int binding) { return keyBindings[binding].key & 0xFF; }

// The console button a controller button drives: the first eight are in
// PadBits order (Up, Down, Left, Right, A, B, Select, Start).
uint32_t ControllerMask(uint32_t button) { return button < 8 ? 1u << button : 0; }

void StartGame() {
  if (gameRunning) return;  // a second launch inside the frame loop would share its machine
  do {
    if (launchPending) {
      launchPending = false;
      isGameGear = pendingIsGameGear;
    }
    const auto started = std::chrono::steady_clock::now();
    LaunchGame(currentPath);
    SetWindowTitle("Tavrix");
    if (gameEndedHook) gameEndedHook(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  } while (launchPending && !exitRequested);
  launchPending = false;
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
    case CmdHelp: OpenHelpDocument(); break;
    case CmdOpen: OpenImage(); break;
    case CmdDefineKeys: RunKeyDefinitionsDialog(); break;
    case CmdResetGame: ResetRunningGame(); break;
    default: break;
  }
}

void KeyDown(uint32_t code, bool repeat) {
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
  } else if (paused && (code == VkF1 || code == VkF2)) {
    OpenMenu(code == VkF1 ? MenuFile : MenuOptions);
  } else {
    PadBits |= KeyTable[code & 0xFF];
  }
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
    pendingIsGameGear = isGameGear;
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
    DrawDisplayBitmap((display.width - pause.width) / 2, (display.height - pause.height) / 2, pause.width,
                      pause.height, pause.pixels.data());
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
  } else {
    FillDisplayRect(0, -1, 240, 300, kBlack);
  }
}

void MainWindowProc(const Message& m) {
  switch (m.id) {
    case MsgCommand: Command(m.wParam); break;
    case MsgKeyDown: KeyDown(m.wParam, (m.lParam >> 30) & 1); break;
    case MsgKeyUp:
      if (gameRunning) PadBits &= ~KeyTable[m.wParam & 0xFF];
      break;
    case MsgControllerDown: ControllerButtonDown(m.wParam); break;
    case MsgControllerUp:
      if (gameRunning) PadBits &= ~ControllerMask(m.wParam);
      break;
    case MsgPaint: PaintMainWindow(); break;
    case MsgKillFocus:
      CloseMenu();
      if (gameRunning && !paused) PauseGame();
      break;
    case MsgSetFocus: break;  // regaining the focus leaves a paused game paused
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
