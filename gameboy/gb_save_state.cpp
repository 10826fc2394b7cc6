/*
 * Turns the running machine into a save state and back, working directly on its global variables.
 * Saving writes registers and counters to fixed header offsets, gathers the RAM regions into one
 * image and appends that image run-encoded. Loading reads the header, forces the values into
 * range, rebuilds what is derived from them, and copies the RAM back last. Two visitor functions
 * list most header fields once for both directions; the remaining ones are written out by hand in
 * GbBuildState and GbRestoreState and must be kept in step.
 */
#include "gameboy/gb_save_state.h"

#include <algorithm>
#include <cstring>

#include "gameboy/gb_cpu.h"
#include "gameboy/gb_io.h"
#include "gameboy/gb_memory.h"
#include "gameboy/gb_sound.h"
#include "host/app_state.h"
#include "host/save_files.h"
#include "host/state_encoding.h"

namespace {

// Where each memory region sits in the state's image.
constexpr size_t kImageVram = 0x00000;
// Each region starts where the one before ends: 0x4000 bytes of video RAM, 0x8000 of work RAM,
// 0x20000 of cartridge RAM and two pages of 0x1000, which add up to 0x2E000, the image size. A
// region that outgrew its gap would overwrite the next.
constexpr size_t kImageWram = 0x04000;
constexpr size_t kImageCartRam = 0x0C000;
constexpr size_t kImageWramBank0 = 0x2C000;
constexpr size_t kImageHighPage = 0x2D000;

// The single fields end at 228 + 4 = 232. The 32 wave samples then reach 264 and the 128 palette
// bytes reach 392, leaving 120 bytes of the header for the CPU.
constexpr size_t kWaveSamplesOffset = 232;
constexpr size_t kPaletteOffset = 264;
constexpr size_t kCpuOffset = 392;

void Put32(uint8_t* header, size_t offset, uint32_t value) { PutStored32(header + offset, value); }
uint32_t Get32(const uint8_t* header, size_t offset) { return GetStored32(header + offset); }

inline int32_t GetSigned(const uint8_t* header, size_t offset) { return static_cast<int32_t>(Get32(header, offset)); }
inline uint8_t Get8(const uint8_t* header, size_t offset) { return header[offset]; }

// The header fields that are plain 32-bit words, by offset.
struct WordField {
  // The offset is part of the file format: moving one makes existing states load wrong values, so
  // a new field needs an unused offset.
  size_t offset;
  int32_t* value;
};

// Fields shared by save and load, so the two can never disagree.
template <typename Visit>
void ForEachWordField(Visit visit) {
  // The gaps at 64, 68, 108 and 160 to 176 belong to unsigned or 16-bit variables, which an
  // int32_t pointer cannot address; the two callers handle them separately.
  GbSoundRegs& s = gbSound;
  WordField fields[] = {
      {0, &gbCart.ramEnabled},       {4, &hdmaActive},          {8, &speedSwitchArmed},
      {12, &gbTimer.timerEnabled},   {28, &gbTimer.timerPeriod}, {40, &gbCart.romBank},
      {44, &gbCart.ramBank},         {48, &s.ch1FrequencyReg},  {52, &s.ch1Frequency},
      {56, &s.ch2Frequency},         {60, &s.ch3Frequency},     {72, &s.ch2EnvelopeRate},
      {76, &s.ch2EnvelopeCount},     {80, &s.ch2Volume},        {84, &s.ch2Length},
      {88, &s.ch3Length},            {92, &s.ch3LengthReload},  {96, &s.ch1SweepCount},
      {100, &s.ch1SweepRate},        {104, &s.ch1Length},       {112, &s.ch1EnvelopeCount},
      {116, &s.ch1Volume},           {120, &s.ch1EnvelopeRate}, {124, &s.ch1LengthReload},
      {128, &s.ch2LengthReload},     {132, &s.ch4LengthReload}, {136, &s.ch4NoiseStep},
      {140, &s.ch4Volume},           {144, &gbSoundGen.ch4Phase}, {148, &s.ch4EnvelopeRate},
      {152, &s.ch4Length},           {156, &s.ch4EnvelopeCount}, {180, &hdmaRemaining},
      {184, &vramBankOffset},        {188, &speedFactor},       {204, &wramBank},
      {216, &gbLcd.wxMinus7},
  };
  for (WordField& field : fields) visit(field);
}

// The 8-bit registers, stored zero-extended; a load takes the low byte.
template <typename Visit>
void ForEachByteField(Visit visit) {
  // A load can read one byte because words are stored little-endian, with the low byte at the
  // field's own offset.
  struct ByteField {
    size_t offset;
    uint8_t* value;
  } fields[] = {
      {16, &gbTimer.tac}, {20, &interruptEnable}, {24, &interruptFlags}, {32, &gbTimer.tma},
      {36, &gbTimer.tima}, {192, &gbLcd.stat},    {196, &gbLcd.lcdc},    {200, &padSelect},
      {208, &gbLcd.ly},   {212, &gbLcd.lyc},      {220, &gbLcd.wy},      {224, &gbLcd.scx},
      {228, &gbLcd.scy},
  };
  for (auto& field : fields) visit(field.offset, field.value);
}

// Copies the bank arrays whole, so banks not currently mapped are saved too. The last page, from
// 0xF000, takes in the sprite table at 0xFE00 and the I/O registers at 0xFF00, from which the
// sound code reads its settings.
void GatherImage(uint8_t* image) {
  std::memcpy(image + kImageVram, vramBanks, kGbVramBytes);
  std::memcpy(image + kImageWram, wramBanks, kGbWramBytes);
  std::memcpy(image + kImageCartRam, cartRam, kGbCartRamBytes);
  std::memcpy(image + kImageWramBank0, GbMemoryImage + 0xC000, 0x1000);
  std::memcpy(image + kImageHighPage, GbMemoryImage + 0xF000, 0x1000);
}

// Must mirror GatherImage region by region.
void ScatterImage(const uint8_t* image) {
  std::memcpy(vramBanks, image + kImageVram, kGbVramBytes);
  std::memcpy(wramBanks, image + kImageWram, kGbWramBytes);
  std::memcpy(cartRam, image + kImageCartRam, kGbCartRamBytes);
  std::memcpy(GbMemoryImage + 0xC000, image + kImageWramBank0, 0x1000);
  std::memcpy(GbMemoryImage + 0xF000, image + kImageHighPage, 0x1000);
}

// Values a register write could never produce are brought back to ones it
// could, before anything is mapped or indexed with them. The bank numbers
// themselves are ranged by GbRestoreMapping.
void RangeRestoredValues() {
  speedFactor = speedFactor == 2 ? 2 : 1;
  speedSwitchArmed = speedSwitchArmed ? 1 : 0;
  padSelect &= 3;
  // WX is one byte, so WX - 7 lies between -7 and 248.
  gbLcd.wxMinus7 = std::clamp<int32_t>(gbLcd.wxMinus7, -7, 255 - 7);
  // Periods other than 0, 16, 64, 256 and 1024 are replaced by the one that the restored TAC value
  // selects.
  int32_t period = gbTimer.timerPeriod;
  if (period != 0 && period != 16 && period != 64 && period != 256 && period != 1024)
    gbTimer.timerPeriod = GbTimerPeriod(gbTimer.tac);
  // HDMA1-4 writes leave any 16-bit value with bits 0-3 clear, and the
  // game reads the destination back through HDMA3/HDMA4: it stays as it
  // was; the copy goes to video RAM offset (hdmaDest & 0x1FF0).
  hdmaSource &= 0xFFF0;
  hdmaDest &= 0xFFF0;
  // Bytes from the destination to the end of the 8 KB video RAM window. A destination of 0x9F00
  // has offset 0x1F00 and leaves 0x100, so a remaining count of 0x300 is cut to 0x100.
  int32_t room = static_cast<int32_t>(0x2000 - (hdmaDest & 0x1FF0));
  // Also limits the transfer to 0x800 bytes and rounds it down to whole 16-byte blocks, so 0x25
  // becomes 0x20.
  hdmaRemaining = std::clamp<int32_t>(hdmaRemaining, 0, std::min<int32_t>(room, 0x800)) & ~15;
  // Needs the count just corrected: a transfer with nothing left is switched off.
  hdmaActive = (hdmaActive && hdmaRemaining > 0) ? 1 : 0;
}

// Host colours are not stored in the file, so all 64 are derived again from the palette bytes,
// without regard to the dirty masks. Bit 15 is masked off before the lookup, and the copy at i +
// 128 serves pixels with the priority flag, as in RefreshPalettes. rgb15ToHost must already be
// filled.
void RebuildPaletteHost() {
  for (int i = 0; i < 64; i++) {
    uint16_t word = static_cast<uint16_t>(paletteRgb15[2 * i] | (paletteRgb15[2 * i + 1] << 8));
    paletteHost[i] = paletteHost[i + 128] = rgb15ToHost[word & 0x7FFF];
  }
}

}  // namespace

void GbBuildState(std::vector<uint8_t>* file) {
  // Zero-filling gives header bytes that no field uses a fixed value.
  file->assign(kGbStateHeaderBytes, 0);
  // Points into the vector, so it is used only until EncodeZeroRuns appends to it, which may move
  // the storage.
  uint8_t* header = file->data();
  ForEachWordField([&](const WordField& field) { Put32(header, field.offset, static_cast<uint32_t>(*field.value)); });
  ForEachByteField([&](size_t offset, uint8_t* value) { Put32(header, offset, *value); });
  Put32(header, 64, gbSoundGen.ch3Phase);
  Put32(header, 68, gbSoundGen.ch2Phase);
  Put32(header, 108, gbSoundGen.ch1Phase);
  Put32(header, 160, gbTimer.cycleCounter);
  Put32(header, 164, gbTimer.divBase);
  Put32(header, 168, gbTimer.timerNext);
  Put32(header, 172, hdmaSource);
  Put32(header, 176, hdmaDest);
  std::memcpy(header + kWaveSamplesOffset, gbSoundGen.waveSamples, 32);
  std::memcpy(header + kPaletteOffset, paletteRgb15, 128);
  GbCpuStateToBytes(header + kCpuOffset);

  std::vector<uint8_t> image(kGbStateImageBytes);
  GatherImage(image.data());
  EncodeZeroRuns(image.data(), image.size(), file);
}

bool GbRestoreState(const uint8_t* file, size_t length) {
  // The only refusal, made before anything is changed. From here on the globals are overwritten in
  // place with no way back.
  if (length < kGbStateHeaderBytes) return false;
  const uint8_t* header = file;
  ForEachWordField([&](const WordField& field) { *field.value = GetSigned(header, field.offset); });
  ForEachByteField([&](size_t offset, uint8_t* value) { *value = Get8(header, offset); });
  gbSoundGen.ch3Phase = Get32(header, 64);
  gbSoundGen.ch2Phase = Get32(header, 68);
  gbSoundGen.ch1Phase = Get32(header, 108);
  // The variable holds 16 bits; upper bits in the file are dropped.
  gbTimer.cycleCounter = static_cast<uint16_t>(Get32(header, 160));
  gbTimer.divBase = Get32(header, 164);
  gbTimer.timerNext = static_cast<uint16_t>(Get32(header, 168));
  hdmaSource = Get32(header, 172);
  hdmaDest = Get32(header, 176);
  std::memcpy(gbSoundGen.waveSamples, header + kWaveSamplesOffset, 32);
  std::memcpy(paletteRgb15, header + kPaletteOffset, 128);
  GbCpuStateFromBytes(header + kCpuOffset);

  // Works on the raw values just read, including TAC for the timer period, and so has to follow
  // all the header loads and precede the steps that use the bank, palette and HDMA values.
  RangeRestoredValues();
  RebuildPaletteHost();
  GbRestoreMapping();
  GbHdmaRestorePointers();

  // Starts zeroed, so whatever a truncated stream does not supply becomes zero RAM instead of
  // leftover memory.
  std::vector<uint8_t> image(kGbStateImageBytes, 0);
  DecodeZeroRuns(file + kGbStateHeaderBytes, length - kGbStateHeaderBytes, image.data(), image.size());
  // Comes last, so the regions it covers end up as the file has them, whatever the rebuilding
  // steps did to them.
  ScatterImage(image.data());
  return true;
}

// The state is complete in memory before the file is touched.
void GbSaveState(int slot) {
  std::vector<uint8_t> file;
  GbBuildState(&file);
  WriteFileAtomically(SaveStatePath(gameName, slot), file.data(), file.size());
}

// A file that cannot be read, or one shorter than the header, leaves the game running unchanged
// and is not reported to the caller.
void GbLoadState(int slot) {
  std::vector<uint8_t> file;
  if (!ReadWholeFile(SaveStatePath(gameName, slot), &file)) return;
  GbRestoreState(file.data(), file.size());
}
