#include "shell/headless_run.h"

#include <fcntl.h>
#include <stb_image_write.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/app_state.h"
#include "host/capture.h"
#include "host/cheat_list.h"
#include "host/display_output.h"
#include "host/frame_pacing.h"
#include "host/launch.h"
#include "host/loops/shown_frame.h"
#include "host/rom_loader.h"
#include "host/save_files.h"
#include "host/sound_output.h"
#include "platform/display.h"
#include "platform/folders.h"
#include "platform/platform.h"
#include "shell/demo.h"
#include "shell/headless_debug.h"

namespace {

int32_t framesDone = 0;
int32_t quitAfter = -1;
std::vector<PressSpan> presses;
uint32_t scriptedBits = 0;  // the PadBits the script holds now
bool scriptsRewind = false;  // a --press holds the rewind key
volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) { interrupted = 1; }
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnFrameWait() {
  framesDone++;
  if (quitAfter > 0 && framesDone >= quitAfter) quitRequested = true;
  // Ctrl-C, SIGTERM and a hang-up end a headless game as Quit Game does:
  // state saved, outputs whole.
  if (interrupted) quitRequested = true;
  // The frame about to run is number framesDone.
  uint32_t held = 0;
  for (const PressSpan& span : presses)
    if (framesDone >= span.firstFrame && framesDone <= span.lastFrame) held |= span.buttons;
  const uint32_t buttons = held & ~kRewindPress;
  PadBits = (PadBits & ~scriptedBits) | buttons;  // keys of a real keyboard stay
  scriptedBits = buttons;
  if (scriptsRewind) rewindKeyHeld = (held & kRewindPress) != 0;
}

}  // namespace

void InstallFrameScript(const Options& options) {
  framesDone = 0;
  quitAfter = options.frames;
  presses = options.presses;
  scriptedBits = 0;
  scriptsRewind = false;
  for (const PressSpan& span : presses) scriptsRewind |= (span.buttons & kRewindPress) != 0;
  frameHook = OnFrameWait;
}

int32_t ScriptedFrames() { return framesDone; }

bool WantsFrameScript(const Options& options) {
  return options.frames > 0 || !options.presses.empty() || options.stats;
}

bool FrameLimitReached(const Options& options, int32_t framesRun) {
  return options.frames > 0 && framesRun >= options.frames;
}

bool CapturePicture(PictureShot* shot) {
  DisplayProperties display = GetDisplayProperties();
  int left = std::clamp(pictureArea.x, 0, display.width);
  int top = std::clamp(pictureArea.y, 0, display.height);
  int width = std::clamp(pictureArea.width, 0, display.width - left);
  int height = std::clamp(pictureArea.height, 0, display.height - top);
  if (width == 0 || height == 0) return false;
  const uint8_t* memory = DisplayBeginDraw();
  shot->width = width;
  shot->height = height;
  shot->rgb.resize(static_cast<size_t>(width) * height * 3);
  uint8_t* out = shot->rgb.data();
  for (int y = 0; y < height; y++) {
    const uint8_t* row = memory + (top + y) * display.yPitch + left * display.xPitch;
    for (int x = 0; x < width; x++) {
      uint16_t pixel = static_cast<uint16_t>(row[x * display.xPitch] | row[x * display.xPitch + 1] << 8);
      uint32_t red = pixel >> 11, green = (pixel >> 5) & 0x3F, blue = pixel & 0x1F;
      *out++ = static_cast<uint8_t>(red << 3 | red >> 2);
      *out++ = static_cast<uint8_t>(green << 2 | green >> 4);
      *out++ = static_cast<uint8_t>(blue << 3 | blue >> 2);
    }
  }
  DisplayEndDraw();
  return true;
}

bool WritePng(const std::string& path, const PictureShot& shot, std::string* reason) {
  std::string ignored;
  if (!reason) reason = &ignored;
  if (shot.width == 0 || shot.height == 0) {
    *reason = "no picture to write";
    return false;
  }
  // Encoded in memory, then written with every write checked: stb's own
  // file writer does not see a full disk.
  std::vector<uint8_t> png;
  auto append = [](void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  if (!stbi_write_png_to_func(append, &png, shot.width, shot.height, 3, shot.rgb.data(), shot.width * 3)) {
    *reason = "the picture could not be encoded";
    return false;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  int failure = 0;
  for (size_t done = 0; !failure && done < png.size();) {
    const ssize_t n = write(fd, png.data() + done, png.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) failure = n < 0 ? errno : ENOSPC;
    else done += static_cast<size_t>(n);
  }
  if (close(fd) != 0 && !failure) failure = errno;
  if (failure) *reason = std::strerror(failure);
  return failure == 0;
}

bool WritePictureScreenshot(const std::string& path, std::string* reason) {
  PictureShot shot;
  if (!CapturePicture(&shot)) {
    *reason = "no picture to write";
    return false;
  }
  return WritePng(path, shot, reason);
}

int OutputStatus(int status, const std::string& wavPath, const std::string& screenshotPath, bool screenshotFailed,
                 const std::string& screenshotReason) {
  bool lost = SaveFailureCount() > 0;  // each was told as it failed
  if (screenshotFailed) {
    std::fprintf(stderr, "tavrix: cannot write the screenshot %s: %s\n", screenshotPath.c_str(),
                 screenshotReason.c_str());
    lost = true;
  }
  if (!wavPath.empty() && !WavCaptureError().empty()) {
    std::fprintf(stderr, "tavrix: cannot write the WAV file %s: %s\n", wavPath.c_str(), WavCaptureError().c_str());
    lost = true;
  }
  return status == 0 && lost ? kStatusOutputLost : status;
}

void PrintRunStats(int32_t frames, double seconds) {
  std::printf("frames=%d seconds=%.3f fps=%.1f\n", frames, seconds, seconds > 0 ? frames / seconds : 0.0);
  std::string sound = SoundStatsLine();
  if (!sound.empty()) std::printf("%s\n", sound.c_str());
  if (settings.rewind)
    std::printf("rewind frames=%zu bytes=%zu\n", LastRewindFrames(), LastRewindBytes());
}

bool OpenCommandLineCaptures(const Options& options) {
  if (!OpenSerialCapture(options.serialPath)) {
    std::fprintf(stderr, "tavrix: cannot open %s for the serial capture\n", options.serialPath.c_str());
    return false;
  }
  if (!OpenDebugConsoleCapture(options.debugConsolePath)) {
    std::fprintf(stderr, "tavrix: cannot open %s for the debug console capture\n", options.debugConsolePath.c_str());
    return false;
  }
  return true;
}

int RunHeadless(const Options& options) {
  // No stored settings: the defaults, with throttle off unless asked for.
  settings = Settings{};
  settings.throttle = 0;
  settings.rewind = 0;
  ApplyOptionSettings(options, &settings);
  RequestLinkFromOptions(options);
  commandLineCheats = options.cheats;

  PlatformOptions platform;
  platform.backend = PlatformBackend::Headless;
  platform.wavPath = options.wavPath;
  PlatformInit(platform);  // a WAV file that cannot be made is told at the end
  if (!OpenCommandLineCaptures(options)) {
    PlatformShutdown();
    return 1;
  }
  saveFolder = SaveGamesFolder();
  if (!MakeFolders(saveFolder))
    std::fprintf(stderr, "tavrix: cannot create %s; the game's state will not be saved\n", saveFolder.c_str());
  ReadDisplayGeometry();

  std::string path = options.demo ? DemoCartridgePath() : options.romPath;
  int status = 1;
  bool screenshotFailed = false;
  std::string screenshotReason;
  if (path.empty()) {
    std::fprintf(stderr, "tavrix: the demo cartridge could not be written\n");
  } else {
    currentPath = path;
    const bool accepted = ChooseImageToOpen(path);
    // The script is read before the game starts: a line it cannot read
    // ends the run with the usage status.
    const bool debugging = accepted && WantsDebugger(options);
    int debugStatus = 0;
    if (debugging && !PrepareDebugger(options, path, isGameGear, &debugStatus)) {
      CloseCaptures();
      PlatformShutdown();
      return debugStatus;
    }
    if (debugging) InstallDebugger();
    int messagesBefore = ErrorMessageCount();
    auto started = std::chrono::steady_clock::now();
    if (accepted) {
      InstallFrameScript(options);
      for (int signal : kEndingSignals) std::signal(signal, OnInterrupt);
      LaunchGame(path);
      for (int signal : kEndingSignals) std::signal(signal, SIG_DFL);
      frameHook = nullptr;
    }
    if (debugging) EndDebugger();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A name no loader takes gets the message too.
    if (!romLoaded && ErrorMessageCount() == messagesBefore)
      ShowNotAGameImage(path);
    status = romLoaded ? 0 : 1;
    screenshotFailed = romLoaded && !options.screenshotPath.empty() &&
                       !WritePictureScreenshot(options.screenshotPath, &screenshotReason);
    if (options.stats) PrintRunStats(ScriptedFrames(), seconds);
  }
  CloseCaptures();
  PlatformShutdown();  // the WAV file's last writes
  std::fflush(stdout);
  return OutputStatus(status, options.wavPath, options.screenshotPath, screenshotFailed, screenshotReason);
}
