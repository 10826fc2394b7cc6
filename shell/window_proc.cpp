#include "shell/window_proc.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <vector>
#include <filesystem>

#include "host/app_state.h"
#include "host/display_output.h"
#include "host/frame_pacing.h"
#include "host/launch.h"
#include "host/link/link_service.h"
#include "host/loops/shown_frame.h"
#include "host/notices.h"
#include "host/rom_loader.h"
#include "host/sound_output.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "shell/about_dialog.h"
#include "shell/artwork.h"
#include "shell/cheats_dialog.h"
#include "shell/commands.h"
#include "shell/debugger_window.h"
#include "shell/file_browser.h"
#include "shell/key_definitions.h"
#include "shell/key_names.h"
#include "shell/link_dialog.h"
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

// The game is paused only because a menu is open over it.
bool heldForMenu = false;

// The picture as it was when the game paused, RGB565, for the pause screen.
std::vector<uint16_t> pausedPixels;
DisplayRect pausedArea;

// Fast-forward: the game runs unthrottled while Tab is held.
bool fastForward = false;
uint32_t throttleBeforeFastForward = 1;

void Post(uint32_t id, uint32_t wParam = 0) { PostAppMessage(Message{0, id, wParam, 0}); }
void Invalidate() { Post(MsgPaint); }

void OpenSound() { SoundOpen(kSampleRate, 60, settings.stereo ? 2 : 1); }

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
    if (!ChooseImageToOpen(currentPath)) break;
    // Listed in File > Recent from its start; one that fails to load goes.
    const std::string path = currentPath;
    RememberRecentFile(path);
    const auto started = std::chrono::steady_clock::now();
    LaunchGame(path);
    EndDebuggerSession();
    heldForMenu = false;
    pausedPixels.clear();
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

// Draws a line of the pixel font in display memory at row y, centred on
// column middleX.
void DisplayText(int middleX, int y, const std::string& text) {
  DisplayProperties display = GetDisplayProperties();
  int x = middleX - (PixelTextWidth(text, 1) + 1) / 2;
  DrawPixelText(reinterpret_cast<uint16_t*>(DisplayBeginDraw()), display.width, display.height, x, y, text, 1,
                kGreyText);
  DisplayEndDraw();
}

// The picture area of display memory as it is now, kept for the pause screen.
void KeepPausedPixels() {
  DisplayProperties display = GetDisplayProperties();
  pausedArea.x = std::clamp(pictureArea.x, 0, display.width);
  pausedArea.y = std::clamp(pictureArea.y, 0, display.height);
  pausedArea.width = std::clamp(pictureArea.width, 0, display.width - pausedArea.x);
  pausedArea.height = std::clamp(pictureArea.height, 0, display.height - pausedArea.y);
  pausedPixels.assign(static_cast<size_t>(pausedArea.width) * pausedArea.height, 0);
  const uint8_t* memory = DisplayBeginDraw();
  for (int y = 0; y < pausedArea.height; y++)
    for (int x = 0; x < pausedArea.width; x++)
      std::memcpy(&pausedPixels[static_cast<size_t>(y) * pausedArea.width + x],
                  memory + (pausedArea.y + y) * display.yPitch + (pausedArea.x + x) * display.xPitch, 2);
  DisplayEndDraw();
}

// Each colour at a third of its brightness, so the banner stands out and the
// game is still recognisable behind it.
uint16_t Dimmed(uint16_t pixel) {
  uint32_t red = (pixel >> 11) / 3, green = ((pixel >> 5) & 0x3F) / 3, blue = (pixel & 0x1F) / 3;
  return static_cast<uint16_t>(red << 11 | green << 5 | blue);
}

void DrawDimmedPausedPicture() {
  if (pausedPixels.empty()) return;
  std::vector<uint16_t> dimmed(pausedPixels.size());
  for (size_t i = 0; i < dimmed.size(); i++) dimmed[i] = Dimmed(pausedPixels[i]);
  DrawDisplayBitmap(pausedArea.x, pausedArea.y, pausedArea.width, pausedArea.height, dimmed.data());
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void QuitGame() {
  heldForMenu = false;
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


// File > Link: waits at 127.0.0.1 on the usual port, joins the address the
// player gives, or leaves the link; the game plays on meanwhile.
void LinkCommand(uint32_t id) {
  if (!gameRunning) return;
  if (id == CmdLinkLeave) {
    if (LinkJoined()) LeaveLink("you left the link");
    else StartLinkNow(LinkRequest{});
    return;
  }
  LinkRequest request;
  std::string error;
  if (id == CmdLinkWait) {
    ParseLinkAddress(std::to_string(kDefaultLinkPort), LinkRequest::Mode::Listen, &request, &error);
  } else {
    std::string address = RunLinkJoinDialog();
    if (address.empty()) return;
    if (address.find(':') == std::string::npos) address += ":" + std::to_string(kDefaultLinkPort);
    if (!ParseLinkAddress(address, LinkRequest::Mode::Connect, &request, &error)) {
      ShowNotice("Link: " + error);
      return;
    }
    request.waitMilliseconds = 3000;
  }
  StartLinkNow(request);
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
      if (!gameRunning) break;
      if (heldForMenu) {
        heldForMenu = false;  // chosen from the menu: the player's pause from now on
      } else {
        paused ? ResumeGame() : PauseGame();
      }
      break;
    case CmdQuitGame: QuitGame(); break;
    case CmdHelp:
      if (!OpenHelpDocument()) RunHelpDialog(HelpDocumentPath());
      break;
    case CmdOpen: OpenImage(); break;
    case CmdDefineKeys: RunKeyDefinitionsDialog(); break;
    case CmdCheats: RunCheatsDialog(); break;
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
    case CmdLinkWait:
    case CmdLinkJoin:
    case CmdLinkLeave: LinkCommand(id); break;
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
  } else if (code == BoundKey(BindRewind)) {
    rewindKeyHeld = true;  // the game runs back while it is held
  } else if (KeyTable[code & 0xFF]) {
    // A key bound to a console button stays that button.
    PadBits |= KeyTable[code & 0xFF];
  } else {
    PlayKey(code, repeat);
  }
}

void KeyUp(uint32_t code) {
  if (code == kTabKey) EndFastForward();
  if (code == BoundKey(BindRewind)) rewindKeyHeld = false;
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
  } else if (button == ControllerLeftShoulder) {
    rewindKeyHeld = true;
  } else {
    PadBits |= ControllerMask(button);
  }
}

}  // namespace

void PauseGame() {
  EndFastForward();
  KeepPausedPicture();
  KeepPausedPixels();
  paused = true;
  if (settings.useSound) SoundClose();
  Invalidate();
}

void HoldGameForMenu() {
  if (!gameRunning || paused) return;
  PauseGame();
  heldForMenu = true;
}

void ReleaseGameAfterMenu() {
  if (!heldForMenu || MenuOpen() || DialogRunning()) return;
  heldForMenu = false;
  if (gameRunning && paused) ResumeGame();
}

void ResumeGame() {
  paused = false;
  pausedPixels.clear();
  PacingRestart();
  if (settings.useSound) OpenSound();
  Invalidate();
}

bool StartImage(const std::string& path) {
  bool wasGameGear = isGameGear;
  if (!ChooseImageToOpen(path)) {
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
    DrawDimmedPausedPicture();
    // The banner and its two lines sit in the middle of the picture.
    const int middleX = pictureArea.x + pictureArea.width / 2, middleY = pictureArea.y + pictureArea.height / 2;
    const int top = middleY - (pause.height + 1) / 2;
    DrawDisplayBitmap(middleX - pause.width / 2, top, pause.width, pause.height, pause.pixels.data());
    const std::string resume = UpperCase(KeyLabel(BoundKey(BindPause))) + ": RESUME";
    const std::string quit = UpperCase(KeyLabel(BoundKey(BindExit))) + ": QUIT GAME";
    // A black plate under the two lines, so the game's own text behind them
    // does not run into theirs.
    const int plate = std::max(PixelTextWidth(resume, 1), PixelTextWidth(quit, 1)) + 8;
    const int plateLeft = middleX - plate / 2, plateTop = top + pause.height + 4;
    FillDisplayRect(plateLeft, plateTop, plateLeft + plate, plateTop + 27, kBlack);
    DisplayText(middleX, top + pause.height + 8, resume);
    DisplayText(middleX, top + pause.height + 20, quit);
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
    DisplayText(display.width / 2, kBackgroundLastLine, HaveLastGame() ? "ENTER: PLAY AGAIN" : "F1 THEN OPEN: PLAY A GAME");
  } else {
    FillDisplayRect(0, -1, 240, 300, kBlack);
  }
}

void MainWindowProc(const Message& m) {
  switch (m.id) {
    case MsgCommand:
      Command(m.wParam);
      ReleaseGameAfterMenu();
      break;
    case MsgKeyDown: KeyDown(m.wParam, (m.lParam >> 30) & 1); break;
    case MsgKeyUp: KeyUp(m.wParam); break;
    case MsgOpenFile: OpenHandedFile(); break;
    case MsgControllerDown: ControllerButtonDown(m.wParam); break;
    case MsgControllerUp:
      if (gameRunning) PadBits &= ~ControllerMask(m.wParam);
      if (m.wParam == ControllerLeftShoulder) rewindKeyHeld = false;
      break;
    case MsgPaint: PaintMainWindow(); break;
    case MsgKillFocus:
      CloseMenu();
      heldForMenu = false;  // a pause for the lost focus stays until the player resumes
      EndFastForward();
      rewindKeyHeld = false;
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

PictureLook ChosenPictureLook() {
  PictureLook look;
  look.filter = settings.pictureFilter <= FilterLcdGrid ? static_cast<PictureFilter>(settings.pictureFilter) : FilterSharp;
  // The grid is the handhelds' screen; the Master System (the one picture
  // wider than the handheld's display) played on a television.
  const bool masterSystem = pictureArea.width > kDisplayWidth;
  if (look.filter == FilterLcdGrid && masterSystem) look.filter = FilterSharp;
  // Colour correction is for the colour handhelds' screens: the Game Gear,
  // and the Game Boy unless the monochrome model runs.
  look.correctColours =
      settings.colourCorrection != 0 && !masterSystem && (isGameGear || GbModelFromSettings() != GbModel::Monochrome);
  return look;
}

PresentedArea ShownArea() {
  PresentedArea area;
  area.fit = settings.scaleToFit != 0;
  const bool playing = gameRunning && !paused && !DialogRunning() && !MenuOpen();
  if (gameRunning && !DialogRunning()) {
    area.source = DisplayRect{pictureArea.x, pictureArea.y, pictureArea.width, pictureArea.height};
    area.look = ChosenPictureLook();
  }
  area.hidePointer = playing && IsFullScreen();
  return area;
}
