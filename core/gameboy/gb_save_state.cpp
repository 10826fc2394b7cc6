#include "core/gameboy/gb_save_state.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/gameboy/gb_clock.h"
#include "core/gameboy/gb_cpu.h"
#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_memory.h"
#include "core/gameboy/gb_machine.h"
#include "core/gameboy/gb_sound.h"
#include "core/gameboy/gb_machine.h"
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
  const uint64_t base = static_cast<uint64_t>(gb.clock.baseMs);
  PutStored32(at, static_cast<uint32_t>(base));
  PutStored32(at + 4, static_cast<uint32_t>(base >> 32));
}
void GetClockBase(const uint8_t* at) {
  gb.clock.baseMs = static_cast<int64_t>(GetStored32(at) | static_cast<uint64_t>(GetStored32(at + 4)) << 32);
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
  gb.cart.mbc1Bank = static_cast<uint8_t>(gb.cart.romBank & 0x1F);
  gb.cart.mbc1High = static_cast<uint8_t>((gb.cart.romBank >> 5) & 3);
}


void GatherImage(uint8_t* image) {
  std::memcpy(image + kImageVram, gb.vramBanks, kGbVramBytes);
  std::memcpy(image + kImageWram, gb.wramBanks, kGbWramBytes);
  std::memcpy(image + kImageCartRam, gb.cartRam, kGbCartRamBytes);
  std::memcpy(image + kImageWramBank0, gb.memoryImage + 0xC000, 0x1000);
  std::memcpy(image + kImageHighPage, gb.memoryImage + 0xF000, 0x1000);
}

void ScatterImage(const uint8_t* image) {
  std::memcpy(gb.vramBanks, image + kImageVram, kGbVramBytes);
  std::memcpy(gb.wramBanks, image + kImageWram, kGbWramBytes);
  std::memcpy(gb.cartRam, image + kImageCartRam, kGbCartRamBytes);
  std::memcpy(gb.memoryImage + 0xC000, image + kImageWramBank0, 0x1000);
  std::memcpy(gb.memoryImage + 0xF000, image + kImageHighPage, 0x1000);
}

// Values a register write could never produce are brought back to ones it
// could, before anything is mapped or indexed with them. The bank numbers
// themselves are ranged by GbRestoreMapping.
void RangeRestoredValues() {
  gb.speedFactor = gb.speedFactor == 2 ? 2 : 1;
  gb.speedSwitchArmed = gb.speedSwitchArmed ? 1 : 0;
  gb.serial.bitsLeft = std::clamp<int32_t>(gb.serial.bitsLeft, 0, 8);
  gb.serial.cyclesToBit = std::clamp<int32_t>(gb.serial.cyclesToBit, -512, 512);
  gb.padSelect &= 3;
  gb.lcd.wxMinus7 = std::clamp<int32_t>(gb.lcd.wxMinus7, -7, 255 - 7);
  int32_t period = gb.timer.timerPeriod;
  if (period != 0 && period != 16 && period != 64 && period != 256 && period != 1024)
    gb.timer.timerPeriod = GbTimerPeriod(gb.timer.tac);
  // HDMA1-4 writes leave any 16-bit value with bits 0-3 clear, and the
  // game reads the destination back through HDMA3/HDMA4: it stays as it
  // was; the copy goes to video RAM offset (gb.hdmaDest & 0x1FF0).
  gb.hdmaSource &= 0xFFF0;
  gb.hdmaDest &= 0xFFF0;
  int32_t room = static_cast<int32_t>(0x2000 - (gb.hdmaDest & 0x1FF0));
  gb.hdmaRemaining = std::clamp<int32_t>(gb.hdmaRemaining, 0, std::min<int32_t>(room, 0x800)) & ~15;
  gb.hdmaActive = (gb.hdmaActive && gb.hdmaRemaining > 0) ? 1 : 0;
  gb.cart.bankingMode &= 1;
  gb.bgPaletteAutoInc &= 0x80;
  gb.objPaletteAutoInc &= 0x80;
  gb.windowTriggered = gb.windowTriggered ? 1 : 0;
  gb.lcdFirstFrame = gb.lcdFirstFrame ? 1 : 0;
  gb.statLine = gb.statLine ? 1 : 0;
  gb.soundGen.ch3Enabled = gb.soundGen.ch3Enabled ? 1 : 0;
  gb.soundGen.ch3Hold = gb.soundGen.ch3Hold ? 1 : 0;
  for (int32_t* on : {&gb.sound.ch1On, &gb.sound.ch2On, &gb.sound.ch3On, &gb.sound.ch4On}) *on = *on ? 1 : 0;
  // A channel's level is its volume either side of silence.
  for (auto& side : gb.shown)
    for (int32_t& level : side) level = std::clamp<int32_t>(level, -15, 15);
  for (GbMix* mix : {&gb.squareMix, &gb.waveMix}) {
    if (mix->channels != 1 && mix->channels != 2) mix->channels = 0;  // started again at the next block
    for (int32_t& vol : mix->vol) vol &= 7;
  }
}

void RebuildPaletteHost() {
  for (int i = 0; i < 64; i++) {
    uint16_t word = static_cast<uint16_t>(gb.paletteRgb15[2 * i] | (gb.paletteRgb15[2 * i + 1] << 8));
    gb.paletteHost[i] = gb.paletteHost[i + 128] = rgb15ToHost[word & 0x7FFF];
  }
}

}  // namespace

// The 512-byte header; bytes 418-419 are reserved (written 0, ignored when
// read), 420-511 hold the cartridge fields below. 8-bit registers sit
// zero-extended in 32-bit words.
std::vector<StoredField> GbStateHeaderFields() {
  GbSoundRegs& s = gb.sound;
  GbSoundGenerator& g = gb.soundGen;
  return {
      WordField(0, &gb.cart.ramEnabled),      WordField(4, &gb.hdmaActive),
      WordField(8, &gb.speedSwitchArmed),       WordField(12, &gb.timer.timerEnabled),
      WordField(16, &gb.timer.tac),           WordField(20, &gb.interruptEnable),
      WordField(24, &gb.interruptFlags),        WordField(28, &gb.timer.timerPeriod),
      WordField(32, &gb.timer.tma),           WordField(36, &gb.timer.tima),
      WordField(40, &gb.cart.romBank),        WordField(44, &gb.cart.ramBank),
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
      WordField(160, &gb.timer.cycleCounter), WordField(164, &gb.timer.divBase),
      WordField(168, &gb.timer.timerNext),    WordField(172, &gb.hdmaSource),
      WordField(176, &gb.hdmaDest),             WordField(180, &gb.hdmaRemaining),
      WordField(184, &gb.vramBankOffset),       WordField(188, &gb.speedFactor),
      WordField(192, &gb.lcd.stat),           WordField(196, &gb.lcd.lcdc),
      WordField(200, &gb.padSelect),            WordField(204, &gb.wramBank),
      WordField(208, &gb.lcd.ly),             WordField(212, &gb.lcd.lyc),
      WordField(216, &gb.lcd.wxMinus7),       WordField(220, &gb.lcd.wy),
      WordField(224, &gb.lcd.scx),            WordField(228, &gb.lcd.scy),
      BytesField(232, g.waveSamples, 32),    BytesField(264, gb.paletteRgb15, 128),
      BlockField(392, kGbCpuStateBytes, PutCpu, GetCpu),
  };
}

// MBC1's two bank registers and, on a cartridge with one, the MBC3 clock:
// after the marker word at 420, in bytes the first layout left unused.
std::vector<StoredField> GbStateCartFields() {
  std::vector<StoredField> fields = {WordField(424, &gb.cart.mbc1Bank), WordField(428, &gb.cart.mbc1High)};
  if (!gb.cart.rtcPresent) return fields;
  GbClockRegs& run = gb.clock.running;
  GbClockRegs& latched = gb.clock.latched;
  fields.insert(fields.end(), {
      WordField(432, &gb.cart.rtcLatch),
      WordField(436, &run.seconds),         WordField(440, &run.minutes),
      WordField(444, &run.hours),           WordField(448, &run.dayLow),
      WordField(452, &run.dayHigh),         WordField(456, &latched.seconds),
      WordField(460, &latched.minutes),     WordField(464, &latched.hours),
      WordField(468, &latched.dayLow),      WordField(472, &latched.dayHigh),
      BlockField(476, 8, PutClockBase, GetClockBase),
  });
  return fields;
}

// The fields after the memory image, each a 32-bit word, in the order they
// were added: a later version only appends.
std::vector<StoredField> GbStateExtensionFields(GbMachine* m) {
  std::vector<StoredField> fields;
  uint32_t at = 0;
  auto word = [&](auto* value) {
    fields.push_back(WordField(at, value));
    at += 4;
  };
  word(&m->cart.bankingMode);
  word(&m->cart.comboBank);
  word(&m->bgPaletteIndex);
  word(&m->objPaletteIndex);
  word(&m->bgPaletteAutoInc);
  word(&m->objPaletteAutoInc);
  for (uint8_t& row : m->padRows) word(&row);
  word(&m->windowLineCounter);
  word(&m->windowTriggered);
  word(&m->frameNumber);
  GbSoundRegs& s = m->sound;
  for (int32_t* value : {&s.ch1VolumeReload, &s.ch2VolumeReload, &s.ch4VolumeReload, &s.ch1On, &s.ch2On, &s.ch3On,
                         &s.ch4On})
    word(value);
  word(&m->soundGen.ch3Enabled);
  word(&m->soundGen.ch3Hold);
  word(&m->soundGen.waveLineClock);
  for (auto& side : m->shown) {
    word(&side[0]);
    word(&side[1]);
  }
  // The sound output's carry-over: what a block's last changes spill into
  // the next, and the running sums.
  for (GbMix* mix : {&m->squareMix, &m->waveMix}) {
    word(&mix->channels);
    word(&mix->vol[0]);
    word(&mix->vol[1]);
    for (StepBuffer& buffer : mix->buffer) {
      word(&buffer.sum);
      for (int k = 0; k < kStepTaps + 1; k++) word(&buffer.spread[k]);
    }
  }
  // The clock's part of a second and what the machine's time has not yet
  // made a whole second of its host-time base; the LCD's first frame.
  word(&m->clock.subSecond);
  word(&m->clock.baseCycles);
  word(&m->lcdFirstFrame);
  // The serial transfer under way.
  word(&m->serial.bitsLeft);
  word(&m->serial.cyclesToBit);
  word(&m->serial.incoming);
  word(&m->statLine);
  return fields;
}

uint32_t GbStateExtensionBytes() {
  const std::vector<StoredField> fields = GbStateExtensionFields(&gb);
  return fields.back().offset + fields.back().length;
}

namespace {

// The extension's fields as a fresh machine has them: a file without them
// (or with an older, shorter block) leaves them so.
void TakeFreshExtensionFields() {
  static const std::vector<uint8_t> fresh = [] {
    auto machine = std::make_unique<GbMachine>();
    std::vector<uint8_t> bytes(GbStateExtensionBytes(), 0);
    PutStoredFields(GbStateExtensionFields(machine.get()), bytes.data());
    return bytes;
  }();
  for (GbMix* mix : {&gb.squareMix, &gb.waveMix})
    for (StepBuffer& buffer : mix->buffer) ClearStepBuffer(&buffer);
  GetStoredFields(GbStateExtensionFields(&gb), fresh.data());
  gb.cart.bankingMode = GbStartBankingMode();  // depends on the cartridge
}

}  // namespace

void GbBuildState(std::vector<uint8_t>* file) {
  file->assign(kGbStateHeaderBytes, 0);
  PutStoredFields(GbStateHeaderFields(), file->data());
  PutCartFields(file->data());
  std::vector<uint8_t> image(kGbStateImageBytes);
  GatherImage(image.data());
  EncodeZeroRuns(image.data(), image.size(), file);
  AppendExtensionBlock(GbStateExtensionFields(&gb), kGbStateExtensionVersion, GbStateExtensionBytes(), file);
  AppendStateCheck(file);
}

StateFault GbRestoreState(const uint8_t* file, size_t length) {
  size_t payload = 0, extension = 0;
  const StateFault fault = CheckStateFile(file, length, kGbStateHeaderBytes, kGbStateImageBytes, &payload, &extension);
  if (fault != StateFault::None) return fault;
  GetStoredFields(GbStateHeaderFields(), file);
  GetCartFields(file);
  TakeFreshExtensionFields();
  ReadExtensionBlock(file + extension, payload - extension, GbStateExtensionFields(&gb), nullptr);
  RangeRestoredValues();
  RebuildPaletteHost();
  GbRestoreMapping();
  GbHdmaRestorePointers();

  std::vector<uint8_t> image(kGbStateImageBytes, 0);
  DecodeZeroRuns(file + kGbStateHeaderBytes, extension - kGbStateHeaderBytes, image.data(), image.size());
  ScatterImage(image.data());
  GbRefreshMonoPalettes();
  return StateFault::None;
}
