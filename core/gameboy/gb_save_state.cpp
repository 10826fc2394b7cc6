#include "core/gameboy/gb_save_state.h"

#include <algorithm>
#include <cstring>

#include "core/gameboy/gb_clock.h"
#include "core/gameboy/gb_cpu.h"
#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_memory.h"
#include "core/gameboy/gb_sound.h"
#include "core/state_encoding.h"

namespace {

// Where each memory region sits in the state's image.
constexpr size_t kImageVram = 0x00000;
constexpr size_t kImageWram = 0x04000;
constexpr size_t kImageCartRam = 0x0C000;
constexpr size_t kImageWramBank0 = 0x2C000;
constexpr size_t kImageHighPage = 0x2D000;

void PutCpu(uint8_t* at) { GbCpuStateToBytes(at); }
void GetCpu(const uint8_t* at) { GbCpuStateFromBytes(at); }

// The clock's host-time base, 64 bits as two words, low first.
void PutClockBase(uint8_t* at) {
  const uint64_t base = static_cast<uint64_t>(gbClock.baseMs);
  PutStored32(at, static_cast<uint32_t>(base));
  PutStored32(at + 4, static_cast<uint32_t>(base >> 32));
}
void GetClockBase(const uint8_t* at) {
  gbClock.baseMs = static_cast<int64_t>(GetStored32(at) | static_cast<uint64_t>(GetStored32(at + 4)) << 32);
}

// A marker word at 420 says the cartridge fields are there; older files
// have 0 in those bytes.
constexpr size_t kCartFieldsMarkerOffset = 420;
constexpr uint32_t kCartFieldsMarker = 0x31545243;  // "CRT1"

void PutCartFields(uint8_t* header) {
  PutStored32(header + kCartFieldsMarkerOffset, kCartFieldsMarker);
  PutStoredFields(GbStateCartFields(), header);
}

void GetCartFields(const uint8_t* header) {
  if (GetStored32(header + kCartFieldsMarkerOffset) == kCartFieldsMarker) {
    GetStoredFields(GbStateCartFields(), header);
    return;
  }
  // An older file: MBC1's registers as far as the bank number shows them;
  // the clock runs on as it is.
  gbCart.mbc1Bank = static_cast<uint8_t>(gbCart.romBank & 0x1F);
  gbCart.mbc1High = static_cast<uint8_t>((gbCart.romBank >> 5) & 3);
}


void GatherImage(uint8_t* image) {
  std::memcpy(image + kImageVram, vramBanks, kGbVramBytes);
  std::memcpy(image + kImageWram, wramBanks, kGbWramBytes);
  std::memcpy(image + kImageCartRam, cartRam, kGbCartRamBytes);
  std::memcpy(image + kImageWramBank0, GbMemoryImage + 0xC000, 0x1000);
  std::memcpy(image + kImageHighPage, GbMemoryImage + 0xF000, 0x1000);
}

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
  gbLcd.wxMinus7 = std::clamp<int32_t>(gbLcd.wxMinus7, -7, 255 - 7);
  int32_t period = gbTimer.timerPeriod;
  if (period != 0 && period != 16 && period != 64 && period != 256 && period != 1024)
    gbTimer.timerPeriod = GbTimerPeriod(gbTimer.tac);
  // HDMA1-4 writes leave any 16-bit value with bits 0-3 clear, and the
  // game reads the destination back through HDMA3/HDMA4: it stays as it
  // was; the copy goes to video RAM offset (hdmaDest & 0x1FF0).
  hdmaSource &= 0xFFF0;
  hdmaDest &= 0xFFF0;
  int32_t room = static_cast<int32_t>(0x2000 - (hdmaDest & 0x1FF0));
  hdmaRemaining = std::clamp<int32_t>(hdmaRemaining, 0, std::min<int32_t>(room, 0x800)) & ~15;
  hdmaActive = (hdmaActive && hdmaRemaining > 0) ? 1 : 0;
}

void RebuildPaletteHost() {
  for (int i = 0; i < 64; i++) {
    uint16_t word = static_cast<uint16_t>(paletteRgb15[2 * i] | (paletteRgb15[2 * i + 1] << 8));
    paletteHost[i] = paletteHost[i + 128] = rgb15ToHost[word & 0x7FFF];
  }
}

}  // namespace

// The 512-byte header; bytes 418-419 are reserved (written 0, ignored when
// read), 420-511 hold the cartridge fields below. 8-bit registers sit
// zero-extended in 32-bit words.
std::vector<StoredField> GbStateHeaderFields() {
  GbSoundRegs& s = gbSound;
  GbSoundGenerator& g = gbSoundGen;
  return {
      WordField(0, &gbCart.ramEnabled),      WordField(4, &hdmaActive),
      WordField(8, &speedSwitchArmed),       WordField(12, &gbTimer.timerEnabled),
      WordField(16, &gbTimer.tac),           WordField(20, &interruptEnable),
      WordField(24, &interruptFlags),        WordField(28, &gbTimer.timerPeriod),
      WordField(32, &gbTimer.tma),           WordField(36, &gbTimer.tima),
      WordField(40, &gbCart.romBank),        WordField(44, &gbCart.ramBank),
      WordField(48, &s.ch1FrequencyReg),     WordField(52, &s.ch1Frequency),
      WordField(56, &s.ch2Frequency),        WordField(60, &s.ch3Frequency),
      WordField(64, &g.ch3Phase),            WordField(68, &g.ch2Phase),
      WordField(72, &s.ch2EnvelopeRate),     WordField(76, &s.ch2EnvelopeCount),
      WordField(80, &s.ch2Volume),           WordField(84, &s.ch2Length),
      WordField(88, &s.ch3Length),           WordField(92, &s.ch3LengthReload),
      WordField(96, &s.ch1SweepCount),       WordField(100, &s.ch1SweepRate),
      WordField(104, &s.ch1Length),          WordField(108, &g.ch1Phase),
      WordField(112, &s.ch1EnvelopeCount),   WordField(116, &s.ch1Volume),
      WordField(120, &s.ch1EnvelopeRate),    WordField(124, &s.ch1LengthReload),
      WordField(128, &s.ch2LengthReload),    WordField(132, &s.ch4LengthReload),
      WordField(136, &s.ch4NoiseStep),       WordField(140, &s.ch4Volume),
      WordField(144, &g.ch4Phase),           WordField(148, &s.ch4EnvelopeRate),
      WordField(152, &s.ch4Length),          WordField(156, &s.ch4EnvelopeCount),
      WordField(160, &gbTimer.cycleCounter), WordField(164, &gbTimer.divBase),
      WordField(168, &gbTimer.timerNext),    WordField(172, &hdmaSource),
      WordField(176, &hdmaDest),             WordField(180, &hdmaRemaining),
      WordField(184, &vramBankOffset),       WordField(188, &speedFactor),
      WordField(192, &gbLcd.stat),           WordField(196, &gbLcd.lcdc),
      WordField(200, &padSelect),            WordField(204, &wramBank),
      WordField(208, &gbLcd.ly),             WordField(212, &gbLcd.lyc),
      WordField(216, &gbLcd.wxMinus7),       WordField(220, &gbLcd.wy),
      WordField(224, &gbLcd.scx),            WordField(228, &gbLcd.scy),
      BytesField(232, g.waveSamples, 32),    BytesField(264, paletteRgb15, 128),
      BlockField(392, kGbCpuStateBytes, PutCpu, GetCpu),
  };
}

// MBC1's two bank registers and, on a cartridge with one, the MBC3 clock:
// after the marker word at 420, in bytes the first layout left unused.
std::vector<StoredField> GbStateCartFields() {
  std::vector<StoredField> fields = {WordField(424, &gbCart.mbc1Bank), WordField(428, &gbCart.mbc1High)};
  if (!gbCart.rtcPresent) return fields;
  GbClockRegs& run = gbClock.running;
  GbClockRegs& latched = gbClock.latched;
  fields.insert(fields.end(), {
      WordField(432, &gbCart.rtcLatch),
      WordField(436, &run.seconds),         WordField(440, &run.minutes),
      WordField(444, &run.hours),           WordField(448, &run.dayLow),
      WordField(452, &run.dayHigh),         WordField(456, &latched.seconds),
      WordField(460, &latched.minutes),     WordField(464, &latched.hours),
      WordField(468, &latched.dayLow),      WordField(472, &latched.dayHigh),
      BlockField(476, 8, PutClockBase, GetClockBase),
  });
  return fields;
}

void GbBuildState(std::vector<uint8_t>* file) {
  file->assign(kGbStateHeaderBytes, 0);
  PutStoredFields(GbStateHeaderFields(), file->data());
  PutCartFields(file->data());
  std::vector<uint8_t> image(kGbStateImageBytes);
  GatherImage(image.data());
  EncodeZeroRuns(image.data(), image.size(), file);
  AppendStateCheck(file);
}

StateFault GbRestoreState(const uint8_t* file, size_t length) {
  size_t payload = 0;
  const StateFault fault = CheckStateFile(file, length, kGbStateHeaderBytes, kGbStateImageBytes, &payload);
  if (fault != StateFault::None) return fault;
  GetStoredFields(GbStateHeaderFields(), file);
  GetCartFields(file);
  RangeRestoredValues();
  RebuildPaletteHost();
  GbRestoreMapping();
  GbHdmaRestorePointers();

  std::vector<uint8_t> image(kGbStateImageBytes, 0);
  DecodeZeroRuns(file + kGbStateHeaderBytes, payload - kGbStateHeaderBytes, image.data(), image.size());
  ScatterImage(image.data());
  return StateFault::None;
}
