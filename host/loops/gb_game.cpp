#include "host/loops/gb_game.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/gameboy/gb_core.h"
#include "core/gameboy/gb_frame_loop.h"
#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_save_files.h"
#include "core/gameboy/gb_save_state.h"
#include "core/gameboy/gb_sound.h"
#include "host/app_state.h"
#include "host/capture.h"
#include "host/display_output.h"
#include "host/frame_pacing.h"
#include "host/launch.h"
#include "host/loops/save_names.h"
#include "host/notices.h"
#include "host/rom_loader.h"
#include "host/save_files.h"
#include "host/sound_output.h"

namespace {

constexpr int kSampleRate = 44100;
constexpr int kFramesPerSecond = 60;

}  // namespace

bool GbStartGame(const std::string& path) {
  gbSerialOut = CaptureSerialByte;
  if (LoadGameBoyRom(path) != 0) return false;  // the loader has shown the message
  const size_t imageBytes = gbRomSize > 0 ? static_cast<size_t>(gbRomSize) : 0;
  const std::string stem = GbSaveStem(GbRomImage, imageBytes);
  GbTakeOverTitleSaves(GbTitleStem(GbRomImage, imageBytes), stem);
  std::vector<uint8_t> battery;
  ReadWholeFile(GbBatteryPath(stem), &battery);
  const std::string title = GbHeaderTitle(GbRomImage, imageBytes);
  if (!GbCoreStart(GbRomImage, gbRomSize, title, stem, battery.data(), battery.size())) return false;
  SetGameName(stem);
  ShowGameTitle(title);
  gameRunning = true;
  romLoaded = true;
  if (settings.autoLoad) GbLoadState(0);

  gbOutputChannels = settings.stereo ? 2 : 1;
  SoundOpen(kSampleRate, kFramesPerSecond, gbOutputChannels);
  PadBits = 0;
  quitRequested = false;
  frameCount = 0;
  PacingStart(kFramesPerSecond);
  return true;
}

void GbRunFrame() {
  // The channel count of the output as it is open now: a resumed game
  // reopens it with the stereo setting of that moment.
  if (SoundBuffer) gbOutputChannels = soundBlockLength == SoundBlockLength(kSampleRate, kFramesPerSecond, 2) ? 2 : 1;
  GbCoreRunFrame(PadBits, SoundBuffer, soundBlockLength, gbOutputChannels);
  if (SoundBuffer) pendingBytes = soundBlockLength;
  SoundHandOff(false);
  FrameWait();
  SoundHandOff(true);
}

void GbEndGame() {
  GbSaveState(0);
  std::vector<uint8_t> battery(GbCoreBatteryBytes());
  if (GbCoreReadBattery(battery.data())) GbSaveBatteryRam(GbBatteryPath(gameName), battery.data(), battery.size());
  SoundClose();
  GbCoreEnd();
}

void GbRunGame(const std::string& path) {
  if (!GbStartGame(path)) return;
  while (!quitRequested) GbRunFrame();
  GbEndGame();
}

bool GbSaveState(int slot) {
  std::vector<uint8_t> file;
  GbCoreSaveState(&file);
  return WriteSaveFile(SaveStatePath(gameName, slot), file.data(), file.size());
}

bool GbLoadState(int slot) {
  std::vector<uint8_t> file;
  size_t payload = 0;
  if (!ReadStateFile(SaveStatePath(gameName, slot), kGbStateHeaderBytes, kGbStateImageBytes, &file, &payload))
    return false;
  return GbCoreLoadState(file.data(), file.size());
}

void GbTakeOverTitleSaves(const std::string& titleStem, const std::string& stem) {
  if (titleStem.empty() || titleStem == stem) return;
  std::vector<std::string> endings = {".sav"};
  for (int slot = 0; slot <= 9; slot++) endings.push_back(".sv" + std::to_string(slot));
  for (const std::string& ending : endings) {
    const std::string old = saveFolder + titleStem + ending;
    const std::string now = saveFolder + stem + ending;
    // Only files that are there: a read-only folder answers EROFS, not
    // ENOENT, for a rename of a file it does not hold.
    struct stat info;
    if (lstat(old.c_str(), &info) != 0) continue;
    // Never over a file of the new name: the takeover happens once, for the
    // first game of the title that has none.
    if (renameat2(AT_FDCWD, old.c_str(), AT_FDCWD, now.c_str(), RENAME_NOREPLACE) != 0 && errno != ENOENT &&
        errno != EEXIST)
      ReportFailure("Cannot rename " + old + " to " + now + ": " + std::strerror(errno));
  }
}

std::string GbBatteryPath(const std::string& stem) { return saveFolder + stem + ".sav"; }

bool GbLoadBatteryRam(const std::string& path, uint8_t* ram, size_t ramBytes) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) return false;
  size_t n = bytes.size() < ramBytes ? bytes.size() : ramBytes;
  for (size_t i = 0; i < n; i++) ram[i] = bytes[i];
  return true;
}

bool GbSaveBatteryRam(const std::string& path, const uint8_t* ram, size_t ramBytes) {
  return WriteSaveFile(path, ram, ramBytes);
}

bool GbLoadBatteryFile(const std::string& path, uint8_t* ram, size_t ramBytes, bool clock) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) return false;
  GbBatteryFromBytes(bytes.data(), bytes.size(), ram, ramBytes, clock);
  return true;
}

bool GbSaveBatteryFile(const std::string& path, const uint8_t* ram, size_t ramBytes, bool clock) {
  std::vector<uint8_t> bytes(GbBatteryFileBytes(ramBytes, clock));
  GbBatteryToBytes(ram, ramBytes, clock, bytes.data());
  return GbSaveBatteryRam(path, bytes.data(), bytes.size());
}
