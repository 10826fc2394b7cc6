// Tavrix as a libretro core: the front end (RetroArch) loads a game by its
// path, calls retro_run once per frame and keeps the states and the save
// RAM; the machine runs behind its face (core/machine_face.h) exactly as in
// the desktop program. The picture goes out as RGB565 from the core's own
// picture buffer, the sound as the machine's 16-bit samples, in stereo.
#include "libretro/libretro_api.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/cheat_codes.h"
#include "core/file_stem.h"
#include "core/machine_face.h"
#include "roms/rom_files.h"

namespace {

// One frame is one block of the desktop program's mono output: 744 samples
// at 44,100 per second, so 59.27 frames per second. The machines mix in
// mono, as the program does by default, or with the core's option in
// stereo (744 samples per side); the front end always gets both sides.
constexpr int kFrameSamples = 744;
constexpr int kChannels = 2;
constexpr const char* kStereoOption = "tavrix_stereo";
// A serialized state: its length, then the bytes of a slot file, then zeros
// up to the size the front end was told (constant for the game, as rewind
// needs).
constexpr size_t kLengthBytes = 4;

// What the front end handed over.
struct FrontEnd {
  retro_environment_t environment = nullptr;
  retro_video_refresh_t video = nullptr;
  retro_audio_sample_batch_t audio = nullptr;
  retro_input_poll_t poll = nullptr;
  retro_input_state_t input = nullptr;
};
FrontEnd front;
bool stereo = false;  // the core's "Stereo" option, as the program's setting

// The option as the front end holds it now.
void ReadOptions() {
  retro_variable variable{kStereoOption, nullptr};
  stereo = front.environment && front.environment(kRetroEnvironmentGetVariable, &variable) && variable.value &&
           std::strcmp(variable.value, "enabled") == 0;
}

// The largest picture of either machine (the Master System's).
constexpr int kPictureWidth = 256;
constexpr int kPictureHeight = 192;

// The game loaded now.
struct CoreGame {
  const MachineFace* face = nullptr;  // nullptr: no game
  int width = 160, height = 144;
  size_t stateBytes = 0;  // the largest state of this machine, with its length
  // The save RAM the front end reads and fills: the battery file's bytes,
  // kept up to date after each frame.
  std::vector<uint8_t> saveRam;
  bool saveRamTaken = false;  // what the front end put there has reached the machine
  Console console = Console::GameBoy;
  // The machine's memory as the front end was told it, and the work RAM
  // in one block for retro_get_memory_data: copied from the machine after
  // every frame (and state load), and back before the next frame when the
  // front end has written into it.
  std::vector<MemoryRegion> regions;
  std::vector<retro_memory_descriptor> descriptors;
  std::vector<uint8_t> workRam, workRamShown;
  // The front end's cheats by index: on or off, and the code.
  std::vector<std::pair<bool, std::string>> cheats;
  uint16_t picture[kPictureWidth * kPictureHeight];
  int16_t mono[kFrameSamples];             // a mono mix, before it goes to both sides
  int16_t samples[kFrameSamples * kChannels];  // what the front end gets
};
CoreGame core;

size_t WorkRamBytes() {
  size_t bytes = 0;
  for (const MemoryRegion& region : core.regions)
    if (region.kind == MemoryKind::WorkRam) bytes += region.size;
  return bytes;
}

// The work RAM from the machine into the front end's block.
void TakeWorkRam() {
  size_t at = 0;
  for (const MemoryRegion& region : core.regions) {
    if (region.kind != MemoryKind::WorkRam) continue;
    std::memcpy(core.workRam.data() + at, region.bytes, region.size);
    at += region.size;
  }
  core.workRamShown = core.workRam;
}

// What the front end wrote into the block, back into the machine.
void GiveBackWorkRam() {
  if (core.workRam == core.workRamShown) return;
  size_t at = 0;
  for (const MemoryRegion& region : core.regions) {
    if (region.kind != MemoryKind::WorkRam) continue;
    std::memcpy(region.bytes, core.workRam.data() + at, region.size);
    at += region.size;
  }
}

void ShowMemory() {
  core.regions = core.face->memoryRegions();
  core.descriptors.clear();
  for (const MemoryRegion& region : core.regions) {
    retro_memory_descriptor descriptor{};
    switch (region.kind) {
      case MemoryKind::Rom: descriptor.flags = kRetroMemdescConst; break;
      case MemoryKind::WorkRam: descriptor.flags = kRetroMemdescSystemRam; break;
      case MemoryKind::CartridgeRam: descriptor.flags = kRetroMemdescSaveRam; break;
      case MemoryKind::VideoRam: descriptor.flags = kRetroMemdescVideoRam; break;
      case MemoryKind::Registers: descriptor.flags = 0; break;
    }
    descriptor.ptr = region.bytes;
    descriptor.start = region.address;
    descriptor.len = region.size;
    core.descriptors.push_back(descriptor);
  }
  core.workRam.assign(WorkRamBytes(), 0);
  TakeWorkRam();
  const retro_memory_map map{core.descriptors.data(), static_cast<unsigned>(core.descriptors.size())};
  if (front.environment) front.environment(kRetroEnvironmentSetMemoryMaps, const_cast<retro_memory_map*>(&map));
}

// Every cheat that is on, to the machine; a code it cannot read is told
// and left out.
void ApplyCheats() {
  std::vector<CheatPatch> patches;
  for (const auto& [enabled, code] : core.cheats) {
    std::string reason;
    if (enabled && !DecodeCheatCode(core.console, code, &patches, &reason))
      std::fprintf(stderr, "tavrix: cheat %s: %s\n", code.c_str(), reason.c_str());
  }
  core.face->setCheats(patches.data(), patches.size());
}

bool StartGame(const std::string& path, bool sega) {
  RomFile rom;
  const std::string reason = ReadRomImage(path, sega, &rom);
  if (!reason.empty()) {
    std::fprintf(stderr, "tavrix: Unable to load game ROM image %s: %s\n", path.c_str(), reason.c_str());
    return false;
  }
  const MachineFace& face = FaceFor(rom.console);
  GameImage game;
  game.console = rom.console;
  game.bytes = rom.bytes.data();
  game.size = rom.bytes.size();
  game.hostSeconds = static_cast<int64_t>(std::time(nullptr));
  std::string error;
  if (!face.load(game, &error)) {
    std::fprintf(stderr, "tavrix: Unable to start %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  core.face = &face;
  const PictureSize size = face.pictureSize();
  core.width = size.width;
  core.height = size.height;
  core.stateBytes = kLengthBytes + face.largestState();
  core.saveRam.assign(face.batteryBytes(), 0);
  face.readBattery(core.saveRam.data());
  core.console = rom.console;
  ShowMemory();
  return true;
}

uint32_t ReadPad() {
  struct Button {
    unsigned id;
    uint32_t bit;  // PadBits order
  };
  constexpr Button kButtons[] = {
      {kRetroJoypadUp, 0x01}, {kRetroJoypadDown, 0x02}, {kRetroJoypadLeft, 0x04},   {kRetroJoypadRight, 0x08},
      {kRetroJoypadA, 0x10},  {kRetroJoypadB, 0x20},    {kRetroJoypadSelect, 0x40}, {kRetroJoypadStart, 0x80},
  };
  uint32_t pad = 0;
  if (!front.input) return pad;
  for (const Button& button : kButtons)
    if (front.input(0, kRetroDeviceJoypad, 0, button.id)) pad |= button.bit;
  return pad;
}

void SendPicture() {
  if (!front.video) return;
  front.video(core.picture, static_cast<unsigned>(core.width), static_cast<unsigned>(core.height),
              kPictureWidth * sizeof(uint16_t));
}

void SendSound() {
  if (!stereo) {
    // A mono mix goes to both sides: one 32-bit store of the pair per sample.
    for (int i = 0; i < kFrameSamples; i++) {
      const uint16_t side = static_cast<uint16_t>(core.mono[i]);
      const uint32_t pair = side | static_cast<uint32_t>(side) << 16;
      std::memcpy(&core.samples[2 * i], &pair, sizeof pair);
    }
  }
  if (!front.audio) return;
  size_t sent = 0;
  while (sent < kFrameSamples) {
    const size_t taken = front.audio(core.samples + sent * kChannels, kFrameSamples - sent);
    if (taken == 0) break;
    sent += taken;
  }
}

}  // namespace

extern "C" {

void retro_set_environment(retro_environment_t environment) {
  front.environment = environment;
  static const retro_variable kOptions[] = {{kStereoOption, "Stereo sound; disabled|enabled"}, {nullptr, nullptr}};
  environment(kRetroEnvironmentSetVariables, const_cast<retro_variable*>(kOptions));
}
void retro_set_video_refresh(retro_video_refresh_t refresh) { front.video = refresh; }
void retro_set_audio_sample(retro_audio_sample_t) {}
void retro_set_audio_sample_batch(retro_audio_sample_batch_t batch) { front.audio = batch; }
void retro_set_input_poll(retro_input_poll_t poll) { front.poll = poll; }
void retro_set_input_state(retro_input_state_t state) { front.input = state; }

void retro_init() {}

void retro_deinit() {}

unsigned retro_api_version() { return kRetroApiVersion; }

void retro_get_system_info(retro_system_info* info) {
  *info = retro_system_info{"Tavrix", TAVRIX_VERSION, "gg|sms|gb|gbc|zip", true, true};
}

void retro_get_system_av_info(retro_system_av_info* info) {
  info->geometry = retro_game_geometry{static_cast<unsigned>(core.width), static_cast<unsigned>(core.height), 256,
                                       192, 0.0f};
  info->timing = retro_system_timing{static_cast<double>(kSampleRate) / kFrameSamples, kSampleRate};
}

void retro_set_controller_port_device(unsigned, unsigned) {}

void retro_reset() {
  if (!core.face) return;
  core.face->reset();
  TakeWorkRam();
}

void retro_run() {
  if (!core.face) return;
  // The front end fills the save RAM after the game has loaded.
  if (!core.saveRamTaken) {
    if (!core.saveRam.empty())
      core.face->writeBattery(core.saveRam.data(), core.saveRam.size(), static_cast<int64_t>(std::time(nullptr)));
    core.saveRamTaken = true;
  }
  bool changed = false;
  if (front.environment && front.environment(kRetroEnvironmentGetVariableUpdate, &changed) && changed) ReadOptions();
  if (front.poll) front.poll();
  const int channels = stereo ? 2 : 1;
  const PictureBuffer picture{reinterpret_cast<uint8_t*>(core.picture), kPictureWidth * 2};
  const SoundSink sound{stereo ? core.samples : core.mono, kFrameSamples * channels, channels};
  GiveBackWorkRam();
  core.face->runFrame(ReadPad(), picture, sound);
  TakeWorkRam();
  if (!core.saveRam.empty()) core.face->readBattery(core.saveRam.data());
  SendPicture();
  SendSound();
}

size_t retro_serialize_size() { return core.face ? core.stateBytes : 0; }

bool retro_serialize(void* data, size_t size) {
  if (!core.face || size < core.stateBytes) return false;
  std::vector<uint8_t> state;
  core.face->saveState(&state);
  if (state.size() > core.stateBytes - kLengthBytes) return false;
  uint8_t* out = static_cast<uint8_t*>(data);
  const uint32_t length = static_cast<uint32_t>(state.size());
  for (size_t i = 0; i < kLengthBytes; i++) out[i] = static_cast<uint8_t>(length >> (8 * i));
  std::memcpy(out + kLengthBytes, state.data(), state.size());
  std::memset(out + kLengthBytes + state.size(), 0, size - kLengthBytes - state.size());
  return true;
}

bool retro_unserialize(const void* data, size_t size) {
  if (!core.face || size < kLengthBytes) return false;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  uint32_t length = 0;
  for (size_t i = 0; i < kLengthBytes; i++) length |= static_cast<uint32_t>(in[i]) << (8 * i);
  if (length > size - kLengthBytes) return false;
  if (!core.face->loadState(in + kLengthBytes, length, nullptr)) return false;
  // The state brings its own battery RAM: the front end's copy follows it,
  // and is not written over it at the next frame.
  core.saveRamTaken = true;
  if (!core.saveRam.empty()) core.face->readBattery(core.saveRam.data());
  TakeWorkRam();
  return true;
}

void retro_cheat_reset() {
  core.cheats.clear();
  if (core.face) ApplyCheats();
}

void retro_cheat_set(unsigned index, bool enabled, const char* code) {
  if (!code || index > 4096) return;
  if (core.cheats.size() <= index) core.cheats.resize(index + 1);
  core.cheats[index] = {enabled, code};
  if (core.face) ApplyCheats();
}

bool retro_load_game(const retro_game_info* game) {
  if (core.face) retro_unload_game();
  if (!game || !game->path) return false;
  unsigned format = kRetroPixelFormatRgb565;
  if (!front.environment || !front.environment(kRetroEnvironmentSetPixelFormat, &format)) return false;
  static const retro_input_descriptor kDescriptors[] = {
      {0, kRetroDeviceJoypad, 0, kRetroJoypadUp, "Up"},         {0, kRetroDeviceJoypad, 0, kRetroJoypadDown, "Down"},
      {0, kRetroDeviceJoypad, 0, kRetroJoypadLeft, "Left"},     {0, kRetroDeviceJoypad, 0, kRetroJoypadRight, "Right"},
      {0, kRetroDeviceJoypad, 0, kRetroJoypadA, "A / 1"},       {0, kRetroDeviceJoypad, 0, kRetroJoypadB, "B / 2"},
      {0, kRetroDeviceJoypad, 0, kRetroJoypadSelect, "Select"}, {0, kRetroDeviceJoypad, 0, kRetroJoypadStart, "Start / Pause"},
      {0, 0, 0, 0, nullptr},
  };
  front.environment(kRetroEnvironmentSetInputDescriptors, const_cast<retro_input_descriptor*>(kDescriptors));

  // Which machine runs: the desktop program's rules (by the name's
  // extension; an archive the choice refuses goes to the Sega loader, which
  // looks again).
  const std::string path = game->path;
  bool sega = false;
  if (!PickMachineByName(path, &sega)) {
    if (!EndsWithIgnoringCase(path, ".zip")) return false;
    sega = true;
  }
  ReadOptions();
  core.saveRamTaken = false;
  return StartGame(path, sega);
}

bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }

void retro_unload_game() {
  if (!core.face) return;
  core.face->end();
  core = CoreGame{};
}

unsigned retro_get_region() { return kRetroRegionNtsc; }

void* retro_get_memory_data(unsigned id) {
  if (!core.face) return nullptr;
  if (id == kRetroMemorySaveRam) return core.saveRam.empty() ? nullptr : core.saveRam.data();
  if (id == kRetroMemorySystemRam) return core.workRam.empty() ? nullptr : core.workRam.data();
  return nullptr;
}

size_t retro_get_memory_size(unsigned id) {
  if (!core.face) return 0;
  if (id == kRetroMemorySaveRam) return core.saveRam.size();
  if (id == kRetroMemorySystemRam) return core.workRam.size();
  return 0;
}

}  // extern "C"
