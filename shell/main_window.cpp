#include "shell/main_window.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <imgui.h>

#include "host/app_state.h"
#include "host/display_output.h"
#include "host/frame_pacing.h"
#include "host/rom_loader.h"
#include "platform/display.h"
#include "platform/folders.h"
#include "platform/library_messages.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/single_instance.h"
#include "shell/commands.h"
#include "shell/demo.h"
#include "shell/desktop_window.h"
#include "shell/error_box.h"
#include "shell/headless_run.h"
#include "host/notices.h"
#include "platform/clock.h"
#include "shell/menu_bar.h"
#include "shell/modal_dialog.h"
#include "shell/recent_files.h"
#include "shell/settings_store.h"
#include "shell/ui_style.h"
#include "shell/window_proc.h"

namespace {

constexpr uint32_t kIdleWaitMs = 50;

// The picture the window opens for the first time: 4x the Game Boy's.
constexpr int kFirstScale = 4;
constexpr int kGameBoyWidth = 160, kGameBoyHeight = 144;
constexpr int kMasterSystemWidth = 256, kMasterSystemHeight = 192;
// The smallest window shows every picture at 1x: the Master System's width,
// the whole display's height.
constexpr int kMinimumWidth = 256, kMinimumHeight = kDisplayHeight;

// The current notice along the bottom of the picture on a dark band, wrapped
// where it is wider than the picture (a long path).
void DrawNotice() {
  const std::string text = CurrentNotice(TickCount());
  if (text.empty()) return;
  const DisplayRect shown = PresentedWindowRect();
  const float pad = ImGui::GetFontSize() / 3;
  const float wrap = std::max(static_cast<float>(shown.width) - 4 * pad, ImGui::GetFontSize());
  const ImVec2 size = ImGui::CalcTextSize(text.c_str(), nullptr, false, wrap);
  const float left = static_cast<float>(shown.x) + pad;
  const float bottom = static_cast<float>(shown.y + shown.height) - pad;
  ImDrawList* draw = ImGui::GetForegroundDrawList();
  draw->AddRectFilled(ImVec2(left, bottom - size.y - 2 * pad), ImVec2(left + size.x + 2 * pad, bottom),
                      IM_COL32(0, 0, 0, 200), pad);
  draw->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(left + pad, bottom - size.y - pad),
                IM_COL32(255, 255, 255, 255), text.c_str(), nullptr, wrap);
}

void DrawShellOverlay() {
  DrawMenuBar(!DialogRunning());
  DrawDialogs();
  DrawNotice();
}

// The window as it was when the program last ended, or --scale N times the
// picture, or 4x the Game Boy picture the first time.
void ChooseWindow(const Options& options, PlatformOptions* platform) {
  platform->minimumWidth = kMinimumWidth;
  platform->minimumHeight = kMinimumHeight;
  platform->fullScreen = options.fullScreen;
  WindowPlacement stored;
  if (options.scale > 0) {
    // The picture of the game named, where its name tells the Master System.
    const std::string& rom = options.romPath;
    const bool masterSystem = rom.size() > 4 && strcasecmp(rom.c_str() + rom.size() - 4, ".sms") == 0;
    platform->pictureWidth = (masterSystem ? kMasterSystemWidth : kGameBoyWidth) * options.scale;
    platform->pictureHeight = (masterSystem ? kMasterSystemHeight : kGameBoyHeight) * options.scale;
  } else if (LoadWindowPlacement(&stored)) {
    platform->windowX = stored.x;
    platform->windowY = stored.y;
    platform->windowWidth = stored.width;
    platform->windowHeight = stored.height;
  } else {
    platform->pictureWidth = kGameBoyWidth * kFirstScale;
    platform->pictureHeight = kGameBoyHeight * kFirstScale;
  }
}

// Set while the image named on the command line is being started.
bool commandLineLaunch = false;

// The image named on the command line, or the demo cartridge, starts at once.
void StartRequestedImage(const Options& options) {
  std::string path = options.romPath;
  if (options.demo) {
    path = DemoCartridgePath();
    if (path.empty()) {
      ShowErrorMessage("Unable to write the demo cartridge to " + DataFolder(), "Tavrix");
      return;
    }
  }
  if (path.empty()) return;
  // Absolute, so that "CurrentDir" leads the file browser back to its folder.
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (!error) path = absolute.lexically_normal().string();
  commandLineLaunch = true;
  if (!StartImage(path)) {
    commandLineLaunch = false;
    ShowNotAGameImage(path);
    if (options.frames > 0) PostAppMessage(Message{0, MsgQuit, 1, 0});
  }
}

// What the command line asks of the windowed program beyond the game:
// the last picture of a game for --screenshot, the time in games for --stats.
struct CommandLineOutputs {
  Options options;
  double gameSeconds = 0;
  PictureShot lastPicture;
  bool havePicture = false;
} outputs;

void OnGameEnded(double seconds) {
  outputs.gameSeconds += seconds;
  // A ROM named on the command line that does not load: a scripted run
  // (--frames) ends with status 1, a person is left at the idle screen.
  if (commandLineLaunch && !romLoaded && outputs.options.frames > 0) PostAppMessage(Message{0, MsgQuit, 1, 0});
  commandLineLaunch = false;
  if (romLoaded && !outputs.options.screenshotPath.empty()) outputs.havePicture = CapturePicture(&outputs.lastPicture);
  // The game that --frames ended takes the program with it, as File > Exit.
  if (FrameLimitReached(outputs.options, ScriptedFrames())) PostAppMessage(Message{0, MsgQuit, 0, 0});
}

// --screenshot and --stats at exit, as the headless runner writes them.
// False with the reason when the screenshot cannot be written.
bool WriteExitOutputs(std::string* reason) {
  bool written = !outputs.havePicture || WritePng(outputs.options.screenshotPath, outputs.lastPicture, reason);
  if (outputs.options.stats) PrintRunStats(ScriptedFrames(), outputs.gameSeconds);
  std::fflush(stdout);
  return written;
}

void MessageLoop() {
  while (!exitRequested) {
    Message m;
    while (!exitRequested && PeekAppMessage(&m, AnyWindow, true)) {
      if (m.id == MsgQuit) {
        exitRequested = true;
        exitCode = m.wParam;
        break;
      }
      DispatchAppMessage(m);
    }
    if (exitRequested) break;
    PresentDisplay();
    if (!WaitForAppEvent(kIdleWaitMs)) break;  // no window: nothing can come
  }
}

}  // namespace

int RunMainWindow(const Options& options) {
  exitRequested = false;
  exitCode = 0;
  currentPath = LoadCurrentDir();
  saveFolder = SaveGamesFolder();
  if (!MakeFolders(saveFolder)) std::fprintf(stderr, "tavrix: cannot create %s\n", saveFolder.c_str());

  // A second start brings the first one forward, hands it the ROM it was
  // given, and ends.
  // One with a link cable runs as its own instance.
  const bool linked = !options.linkListen.empty() || !options.linkConnect.empty();
  if (linked) RequestLinkFromOptions(options);
  else if (!AcquireSingleInstance(options.romPath)) return 0;

  ShowLibraryMessages(options.verbose);
  PlatformOptions platformOptions;
  platformOptions.backend = PlatformBackend::Sdl;
  platformOptions.wavPath = options.wavPath;
  ChooseWindow(options, &platformOptions);
  if (!PlatformInit(platformOptions) || !WindowIsOnADisplay()) {
    std::fprintf(stderr, "tavrix: no display to open a window on; to run a game without one, use --headless\n");
    PlatformShutdown();
    ReleaseSingleInstance();
    return 1;
  }
  SetUpShellStyle();  // sets the menu bar's height as well
  SetErrorBoxRunner(RunErrorBox);
  // Nobody answers a box in a run the command line drives to its end.
  SetErrorBoxesShown(options.frames <= 0);
  SetWindowProc(0, MainWindowProc);
  SetOverlayDrawer(DrawShellOverlay);
  SetPresentedAreaChooser(ShownArea);
  SetWindowTitle("Tavrix");
  SetProgramIcon();
  ReadDisplayGeometry();
  LoadSettings();
  ApplySettingsOverrides(options);
  LoadRecentFiles();

  outputs = CommandLineOutputs{};
  outputs.options = options;
  if (WantsFrameScript(options)) InstallFrameScript(options);
  gameEndedHook = OnGameEnded;

  PostAppMessage(Message{0, MsgPaint, 0, 0});
  ShowMainWindow(2000);
  StartRequestedImage(options);
  MessageLoop();

  gameEndedHook = nullptr;
  frameHook = nullptr;
  int status = static_cast<int>(exitCode);
  std::string screenshotReason;
  const bool screenshotFailed = !WriteExitOutputs(&screenshotReason);
  SetOverlayDrawer(nullptr);
  SetPresentedAreaChooser(nullptr);
  WindowPlacement placement;
  if (GetWindowPlacement(&placement)) StoreWindowPlacement(placement);
  SetErrorBoxRunner(nullptr);
  StoreCurrentDir(currentPath);
  PlatformShutdown();
  ReleaseSingleInstance();
  return OutputStatus(status, options.wavPath, options.screenshotPath, screenshotFailed, screenshotReason);
}
