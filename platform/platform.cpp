#include "platform/platform.h"

#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/messages.h"

PlatformBackend platformBackend = PlatformBackend::Headless;

namespace {

int errorMessages = 0;
std::string windowTitle = "Tavrix";
std::deque<std::string> openedFiles;
bool errorBoxesShown = true;
ErrorBoxRunner errorBoxRunner = nullptr;

// How long the help viewer has to fail before it counts as showing the
// document (xdg-open hands the file on and ends, or stays with the viewer).
constexpr int kViewerFailureMs = 1500;

}  // namespace

// The help document is the README: beside the program, in a parent folder
// (a build folder inside the source tree), or in the source tree it was
// built from.
std::string HelpDocumentPath() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    for (std::filesystem::path folder = program.parent_path(); !folder.empty(); folder = folder.parent_path()) {
      std::filesystem::path candidate = folder / "README.md";
      if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
      if (folder == folder.root_path()) break;
    }
  }
#ifdef TAVRIX_SOURCE_DIR
  std::filesystem::path source = std::filesystem::path(TAVRIX_SOURCE_DIR) / "README.md";
  if (std::filesystem::is_regular_file(source, error)) return source.string();
#endif
  return "";
}

bool PlatformInit(const PlatformOptions& options) {
  platformBackend = options.backend;
  UseVirtualClock(options.virtualClock);
  if (!options.wavPath.empty()) WavCaptureStart(options.wavPath);
  if (options.backend == PlatformBackend::Headless) return true;
  return SdlWindowOpen(options);
}

void PlatformShutdown() {
  WaveOutShutdown();
  WavCaptureEnd();
  if (platformBackend == PlatformBackend::Sdl) {
    SdlWindowClose();
    SDL_Quit();
  }
  openedFiles.clear();
  platformBackend = PlatformBackend::Headless;
}

void SetWindowTitle(const std::string& title) {
  windowTitle = title;
  if (platformBackend == PlatformBackend::Sdl) SdlSetTitle(title);
}

const std::string& WindowTitle() { return windowTitle; }

void ShowErrorMessage(const std::string& text, const std::string& caption) {
  errorMessages++;
  std::fprintf(stderr, "tavrix: %s\n", text.c_str());
  std::fflush(stderr);
  if (platformBackend != PlatformBackend::Sdl || !SdlWindowIsOpen() || !errorBoxesShown) return;
  if (errorBoxRunner) errorBoxRunner(text, caption);
  else SdlShowError(text, caption);
}

void ShowMainWindow(uint32_t timeoutMs) {
  if (platformBackend != PlatformBackend::Sdl || !SdlWindowIsOpen()) return;
  const uint32_t started = TickCount();
  PresentDisplay();
  while (!SdlWindowExposed() && TickCount() - started < timeoutMs) {
    SdlPumpEvents(20);
    PresentDisplay();
  }
}

void SetErrorBoxesShown(bool shown) { errorBoxesShown = shown; }

void SetErrorBoxRunner(ErrorBoxRunner runner) { errorBoxRunner = runner; }

int ErrorMessageCount() { return errorMessages; }

void HandOpenedFile(const std::string& path) {
  openedFiles.push_back(path);
  PostAppMessage(Message{0, MsgOpenFile, 0, 0});
}

bool TakeOpenedFile(std::string* path) {
  if (openedFiles.empty()) return false;
  *path = openedFiles.front();
  openedFiles.pop_front();
  return true;
}

bool OpenHelpDocument() {
  std::string document = HelpDocumentPath();
  if (document.empty()) return false;
  // The argument vector is built before fork: the children only exec, wait
  // and exit. The middle process waits a moment for the viewer: an exit
  // status other than 0 in that time (xdg-open missing: 127) is a failure;
  // a viewer still running then is left to init, so it is nobody's zombie.
  std::vector<char*> arguments = {const_cast<char*>("xdg-open"), document.data(), nullptr};
  pid_t child = fork();
  if (child == 0) {
    pid_t viewer = fork();
    if (viewer == 0) {
      execvp(arguments[0], arguments.data());
      _exit(127);
    }
    if (viewer < 0) _exit(1);
    for (int waited = 0; waited < kViewerFailureMs; waited += 50) {
      int status = 0;
      if (waitpid(viewer, &status, WNOHANG) == viewer) _exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
      usleep(50 * 1000);
    }
    _exit(0);
  }
  if (child < 0) return false;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
