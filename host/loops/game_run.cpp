#include "host/loops/game_run.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/gameboy/gb_names.h"
#include "host/app_state.h"
#include "host/capture.h"
#include "host/cheat_list.h"
#include "host/display_output.h"
#include "host/frame_pacing.h"
#include "host/launch.h"
#include "host/link/link_service.h"
#include "host/loops/shown_frame.h"
#include "host/notices.h"
#include "host/rom_loader.h"
#include "host/save_files.h"
#include "host/sound_output.h"
#include "platform/display.h"

GameFrameHook gameFrameHook = nullptr;
GameFrameHook gameStartHook = nullptr;
int sampleChannels = 1;

namespace {

constexpr int kFramesPerSecond = 60;
// No battery file of either machine is larger (a Game Boy's 128 KB and its
// clock trailer).
constexpr size_t kLargestBatteryFile = 1 << 20;

const MachineFace* running = nullptr;
PictureBuffer picture;

// The picture's place in display memory: centred on the handheld's 176 x 220
// display, or the Master System's whole 256 x 192 picture from row 0.
void ShowPicture(PictureSize size) {
  if (size.width <= kDisplayWidth) {
    SetDisplaySize(kDisplayWidth, kDisplayHeight);
    pictureArea = PictureArea{8, 38, size.width, size.height};
  } else {
    SetDisplaySize(size.width, size.height);
    pictureArea = PictureArea{0, 0, size.width, size.height};
  }
  ReadDisplayGeometry();
  AcquireFrameBuffer();
  const DisplayProperties display = GetDisplayProperties();
  FillDisplayRect(0, 0, display.width, display.height, 0x0000);
  picture.pixels = frameBufferBase + pictureArea.y * rowPitch + pictureArea.x * 2;
  picture.pitch = rowPitch;
}

// One frame with `pad`, its samples in the channel count of the output as it
// is open now (a resumed game reopens it with the stereo setting of that
// moment), then the frame wait.
void RunFrameWith(uint32_t pad) {
  SoundSink sound;
  if (SoundBuffer && settings.useSound) {
    sampleChannels = soundBlockLength == SoundBlockLength(kSampleRate, kFramesPerSecond, 2) ? 2 : 1;
    sound = SoundSink{SoundBuffer + pendingSamples, soundBlockLength, sampleChannels};
  }
  PictureBuffer shown = SkipThisFrame() ? PictureBuffer{} : picture;
  LinkFrameBoundary();
  // A rewind step makes no sound: the output gets a block of silence.
  if (!RunShownFrame(*running, pad, shown, sound) && sound.samples)
    std::fill(sound.samples, sound.samples + sound.count, int16_t{0});
  if (sound.samples) pendingSamples = soundBlockLength;
  frameCount++;
  SoundHandOff(false);
  FrameWait();
  SoundHandOff(true);
}

}  // namespace

const MachineFace* RunningFace() { return running; }
void UseRunningFace(const MachineFace* face) { running = face; }

bool StartGame(const std::string& path) {
  RomFile rom;
  if (!LoadRomImage(path, &rom)) return false;  // the loader has shown the message
  const GbModel model = GbModelFromSettings();
  // A cartridge made for the Color alone (0xC0 at 0x143) shows the player
  // only a notice to use the Color on the original console: it is not started.
  if (rom.console == Console::GameBoy && model == GbModel::Monochrome && rom.bytes.size() > 0x143 &&
      rom.bytes[0x143] == 0xC0) {
    ShowLoadFailure(path, "a Game Boy Color game, which does not run on the Game Boy model chosen");
    return false;
  }
  if (const std::string warning = ImageWarning(path, rom); !warning.empty()) ReportFailure(warning);
  const MachineFace& face = FaceFor(rom.console);
  GameImage game;
  game.console = rom.console;
  game.bytes = rom.bytes.data();
  game.size = rom.bytes.size();
  game.hostSeconds = static_cast<int64_t>(std::time(nullptr));
  game.byteOut = rom.console == Console::GameBoy ? CaptureSerialByte : CaptureDebugConsoleByte;
  game.model = model;
  game.options = MachineOptionsFromSettings();
  std::string error;
  if (!face.load(game, &error)) {
    ReportFailure("Unable to start " + path + ": " + error);
    return false;
  }
  running = &face;
  // The machine names the files; its battery file is read once it has.
  const std::string& stem = face.saveStem();
  if (rom.console == Console::GameBoy) TakeOverTitleSaves(GbTitleStem(rom.bytes.data(), rom.bytes.size()), stem);
  LoadBatteryFile();
  LoadCheatList(stem, rom.console);
  ApplyCheats(face);
  ShowPicture(face.pictureSize());
  SetGameName(face.saveStem());
  ShowGameTitle(face.title());
  gameRunning = true;
  romLoaded = true;
  if (settings.autoLoad) LoadGameState(0);
  RestartRewindHistory(face);

  sampleChannels = settings.stereo ? 2 : 1;
  SoundOpen(kSampleRate, kFramesPerSecond, sampleChannels);
  PadBits = 0;
  rewindKeyHeld = false;
  quitRequested = false;
  frameCount = 0;
  // After the slot a player loads at the start: the link starts from it.
  LinkGameStarted(face, rom.console);
  PacingStart(kFramesPerSecond);
  if (gameStartHook) gameStartHook();
  return true;
}

void RunGameFrame() { RunFrameWith(PadBits); }

void EndGame() {
  if (!running) return;
  SaveGameState(0);
  SaveBatteryFile();
  SoundClose();
  LinkGameEnded();
  EndRewindHistory();
  running->end();
  running = nullptr;
}

void RunGame(const std::string& path) {
  if (!StartGame(path)) return;
  // The buttons as they stood after the frame wait: a hook's change to
  // PadBits reaches the pads one frame later.
  uint32_t pad = 0;
  while (!quitRequested) {
    RunFrameWith(pad);
    pad = PadBits;
    if (gameFrameHook) gameFrameHook();
  }
  EndGame();
}

void ResetGame() {
  if (!running) return;
  running->reset();
  RestartRewindHistory(*running);
}

void ApplyMachineOptions() {
  if (running) running->setOptions(MachineOptionsFromSettings());
}

void ApplyRewindSettings() {
  if (running) RestartRewindHistory(*running);
}

bool SaveGameState(int slot) {
  if (!running) return false;
  std::vector<uint8_t> file;
  running->saveState(&file);
  return WriteSaveFile(SaveStatePath(running->saveStem(), slot), file.data(), file.size());
}

bool LoadGameState(int slot) {
  if (!running) return false;
  std::vector<uint8_t> file;
  if (!ReadLimitedStateFile(SaveStatePath(running->saveStem(), slot), running->largestState(), &file)) return false;
  // A state holds this side alone: the partner's game went on without it.
  if (LinkJoined()) LeaveLink("a saved state was loaded, so the link is left");
  std::string error;
  if (running->loadState(file.data(), file.size(), &error)) {
    RestartRewindHistory(*running);
    return true;
  }
  RefuseStateFile(SaveStatePath(running->saveStem(), slot), error);
  return false;
}

std::string BatteryPath(const std::string& stem) { return saveFolder + stem + ".sav"; }

void LoadBatteryFile() {
  if (!running) return;
  std::vector<uint8_t> battery;
  if (ReadFileStart(BatteryPath(running->saveStem()), kLargestBatteryFile, &battery) && !battery.empty())
    running->writeBattery(battery.data(), battery.size(), static_cast<int64_t>(std::time(nullptr)));
}

void SaveBatteryFile() {
  if (!running) return;
  std::vector<uint8_t> battery(running->batteryBytes());
  if (!battery.empty() && running->readBattery(battery.data()))
    WriteSaveFile(BatteryPath(running->saveStem()), battery.data(), battery.size());
}

void TakeOverTitleSaves(const std::string& titleStem, const std::string& stem) {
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
