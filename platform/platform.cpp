#include "platform/platform.h"

#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"

PlatformBackend platformBackend = PlatformBackend::Headless;

namespace {

int errorMessages = 0;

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

}  // namespace

bool PlatformInit(const PlatformOptions& options) {
  platformBackend = options.backend;
  UseVirtualClock(options.virtualClock);
  if (!options.wavPath.empty() && !WavCaptureStart(options.wavPath)) return false;
  if (options.backend == PlatformBackend::Headless) return true;
  DisplayProperties display = GetDisplayProperties();
  return SdlWindowOpen(options.windowScale, display.width, display.height);
}

void PlatformShutdown() {
  WaveOutShutdown();
  WavCaptureEnd();
  if (platformBackend == PlatformBackend::Sdl) {
    SdlWindowClose();
    SDL_Quit();
  }
  platformBackend = PlatformBackend::Headless;
}

void SetWindowTitle(const std::string& title) {
  if (platformBackend == PlatformBackend::Sdl) SdlSetTitle(title);
}

void ShowErrorMessage(const std::string& text, const std::string& caption) {
  errorMessages++;
  if (platformBackend == PlatformBackend::Sdl && SdlShowError(text, caption)) return;
  std::fprintf(stderr, "tavrix: %s: %s\n", text.c_str(), caption.c_str());
}

int ErrorMessageCount() { return errorMessages; }

void OpenHelpDocument() {
  std::string document = HelpDocumentPath();
  if (document.empty()) return;
  // The argument vector is built before fork: the child only execs. The
  // middle process exits at once, so the viewer is nobody's zombie.
  std::vector<char*> arguments = {const_cast<char*>("xdg-open"), document.data(), nullptr};
  pid_t child = fork();
  if (child == 0) {
    if (fork() == 0) {
      execvp(arguments[0], arguments.data());
      _exit(127);
    }
    _exit(0);
  }
  if (child > 0) waitpid(child, nullptr, 0);
}
