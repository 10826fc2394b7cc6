#include "shell/main_window.h"

#include <cstdio>
#include <filesystem>

#include "host/app_state.h"
#include "host/display_output.h"
#include "platform/display.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/single_instance.h"
#include "shell/commands.h"
#include "shell/demo.h"
#include "shell/desktop_window.h"
#include "shell/machines.h"
#include "shell/menu_bar.h"
#include "shell/modal_dialog.h"
#include "shell/settings_store.h"
#include "shell/ui_style.h"
#include "shell/window_proc.h"

namespace {

constexpr uint32_t kIdleWaitMs = 50;

void DrawShellOverlay() {
  DrawMenuBar(!DialogRunning());
  DrawDialogs();
}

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
  if (!StartImage(path)) ShowErrorMessage("Unable to load game ROM image", "Tavrix");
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

  // A second start brings the first one forward and ends.
  if (!AcquireSingleInstance()) return 0;

  PlatformOptions platformOptions;
  platformOptions.backend = PlatformBackend::Sdl;
  platformOptions.wavPath = options.wavPath;
  if (!PlatformInit(platformOptions) || !WindowIsOnADisplay()) {
    std::fprintf(stderr, "tavrix: cannot open a window: no display (for runs without one, see --headless)\n");
    PlatformShutdown();
    ReleaseSingleInstance();
    return 1;
  }
  SetUpShellStyle();
  SetMenuBarHeight(MenuBarPixels());
  SetWindowProc(0, MainWindowProc);
  SetOverlayDrawer(DrawShellOverlay);
  SetWindowTitle("Tavrix");
  SetProgramIcon();
  ReadDisplayGeometry();
  LoadSettings();
  ApplySettingsOverrides(options);
  WireMachines();

  PostAppMessage(Message{0, MsgPaint, 0, 0});
  StartRequestedImage(options);
  MessageLoop();

  SetOverlayDrawer(nullptr);
  StoreCurrentDir(currentPath);
  PlatformShutdown();
  ReleaseSingleInstance();
  return static_cast<int>(exitCode);
}
