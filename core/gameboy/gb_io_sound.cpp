// Sound registers: the writes are kept in the image (the channel registers
// only while NR52 has the sound on), and the writes that drive the channels
// update the derived values of GbSoundRegs; wave RAM and channel 3 control
// writes go to the wave event log. Reads show the register bits a program
// can read back, with 1 in the others.
#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_io_internal.h"
#include "core/gameboy/gb_memory.h"
#include "core/gameboy/gb_sound.h"
#include "core/gameboy/gb_machine.h"

namespace {

// Output samples (44100 Hz) in x length units of 1/256 s.
constexpr int32_t LengthSamples(int32_t x) { return x * 172; }

// Envelope step per sample, as a 16.16 fraction of a volume step.
constexpr int32_t EnvelopeRate(uint8_t v) { return (v & 7) ? 95 / (v & 7) : 0; }

void AppendWaveEvent(uint8_t index, uint8_t value) {
  // The sound unit empties the log every frame; a frame cannot write this
  // often, but a full log drops the record rather than run past its block.
  if (gb.waveLogCount >= kWaveLogCapacity) return;
  gb.waveLog[gb.waveLogCount] = {static_cast<uint8_t>(gb.frameLineCount & 0xFF), index, value};
  ++gb.waveLogCount;
}

int32_t NoiseStep(uint8_t v) {
  static constexpr int32_t kDivisors[8] = {1, 2, 4, 6, 8, 10, 12, 14};
  const int shift = v >> 4;
  return ((kGbPhaseStepNumerator >> shift) / kDivisors[v & 7]) / 4;
}

// The bits of 0xFF10-0xFF2F that read as 1 whatever was written: unused
// bits, write-only bits (lengths, frequencies, triggers) and the unused
// registers. NR52's bits 0-3 come from the channels.
constexpr uint8_t kReadOnes[0x20] = {
    0x80, 0x3F, 0x00, 0xFF, 0xBF,  // NR10-NR14
    0xFF, 0x3F, 0x00, 0xFF, 0xBF,  // 0xFF15, NR21-NR24
    0x7F, 0xFF, 0x9F, 0xFF, 0xBF,  // NR30-NR34
    0xFF, 0xFF, 0x00, 0x00, 0xBF,  // 0xFF1F, NR41-NR44
    0x00, 0x00, 0x70,              // NR50-NR52
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // 0xFF27-0xFF2F
};

constexpr uint16_t kNr52 = 0xFF26;

bool SoundPowered() { return gb.memoryImage[kNr52] & 0x80; }

// A channel's converter is on while the top five bits of its NRx2 are not all 0.
inline bool DacOn(uint8_t nrx2) { return (nrx2 & 0xF8) != 0; }

// A trigger: a spent length counter starts again at the full length, and
// the channel runs when its converter is on.
void Trigger(int32_t* length, int32_t* on, int32_t fullLength, bool dacOn) {
  if (*length == 0) *length = LengthSamples(fullLength);
  *on = dacOn ? 1 : 0;
}

// The channel registers NR10-NR51 (wave RAM aside) as their write handler
// takes them.
void ChannelRegisterWrite(uint16_t addr, uint8_t v) {
  gb.memoryImage[addr] = v;
  GbSoundRegs& s = gb.sound;
  switch (addr) {
    case 0xFF10: {
      const int t = (v >> 4) & 7;
      s.ch1SweepRate = t ? 190 / t : 0;
      s.ch1SweepCount = 0;
      break;
    }
    case 0xFF11: s.ch1Length = s.ch1LengthReload = LengthSamples(64 - (v & 0x3F)); break;
    case 0xFF12:
      s.ch1Volume = s.ch1VolumeReload = v >> 4;
      s.ch1EnvelopeRate = EnvelopeRate(v);
      s.ch1EnvelopeCount = 0;
      if (!DacOn(v)) s.ch1On = 0;
      break;
    case 0xFF13:
      s.ch1FrequencyReg = (s.ch1FrequencyReg & 0xFF00) | v;
      s.ch1Frequency = s.ch1FrequencyReg;
      break;
    case 0xFF14:
      s.ch1FrequencyReg = (s.ch1FrequencyReg & 0xFF) | (v & 7) << 8;
      s.ch1Frequency = s.ch1FrequencyReg;
      if (v & 0x80) {
        Trigger(&s.ch1Length, &s.ch1On, 64, DacOn(gb.memoryImage[0xFF12]));
        s.ch1Volume = s.ch1VolumeReload;
        // The sweep looks at once whether its first step would pass 2047.
        const uint8_t nr10 = gb.memoryImage[0xFF10];
        if ((nr10 & 7) && !(nr10 & 0x08) && s.ch1Frequency + (s.ch1Frequency >> (nr10 & 7)) > 2047) s.ch1On = 0;
      }
      break;
    case 0xFF16: s.ch2Length = s.ch2LengthReload = LengthSamples(64 - (v & 0x3F)); break;
    case 0xFF17:
      s.ch2Volume = s.ch2VolumeReload = v >> 4;
      s.ch2EnvelopeRate = EnvelopeRate(v);
      s.ch2EnvelopeCount = 0;
      if (!DacOn(v)) s.ch2On = 0;
      break;
    case 0xFF18: s.ch2Frequency = (s.ch2Frequency & 0xFF00) | v; break;
    case 0xFF19:
      s.ch2Frequency = (s.ch2Frequency & 0xFF) | (v & 7) << 8;
      if (v & 0x80) {
        Trigger(&s.ch2Length, &s.ch2On, 64, DacOn(gb.memoryImage[0xFF17]));
        s.ch2Volume = s.ch2VolumeReload;
      }
      break;
    case 0xFF1A:
      AppendWaveEvent(0xFF, (v & 0x80) ? 0 : 1);
      if (!(v & 0x80)) s.ch3On = 0;
      break;
    case 0xFF1B: s.ch3Length = s.ch3LengthReload = LengthSamples(256 - v); break;
    case 0xFF1D: s.ch3Frequency = (s.ch3Frequency & 0x700) | v; break;
    case 0xFF1E:
      s.ch3Frequency = (s.ch3Frequency & 0xFF) | (v & 7) << 8;
      if (v & 0x80) {
        AppendWaveEvent(0xFF, 2);  // the sound unit takes up the length
        if (gb.memoryImage[0xFF1A] & 0x80) s.ch3On = 1;
      }
      break;
    case 0xFF20: s.ch4Length = s.ch4LengthReload = LengthSamples(64 - (v & 0x3F)); break;
    case 0xFF21:
      s.ch4Volume = s.ch4VolumeReload = v >> 4;
      s.ch4EnvelopeRate = EnvelopeRate(v);
      s.ch4EnvelopeCount = 0;
      if (!DacOn(v)) s.ch4On = 0;
      break;
    case 0xFF22:
      s.ch4NoiseStep = NoiseStep(v);
      if ((v & 0xC0) == 0xC0) s.ch4Length = 0;
      break;
    case 0xFF23:
      if (v & 0x80) {
        Trigger(&s.ch4Length, &s.ch4On, 64, DacOn(gb.memoryImage[0xFF21]));
        s.ch4Volume = s.ch4VolumeReload;
      }
      break;
    default: break;  // NR32, NR50, NR51 and the unused bytes: the image only
  }
}

// NR52 bit 7 cleared: every channel register goes to 0 and the channels stop.
void PowerSoundOff() {
  for (uint16_t addr = 0xFF10; addr < kNr52; ++addr) ChannelRegisterWrite(addr, 0);
  gb.sound.ch1On = gb.sound.ch2On = gb.sound.ch3On = gb.sound.ch4On = 0;
}

}  // namespace

uint8_t GbSoundRegisterRead(uint16_t addr) {
  const uint8_t stored = gb.memoryImage[addr];
  if (addr >= 0xFF30) return stored;  // wave RAM
  const uint8_t value = static_cast<uint8_t>(stored | kReadOnes[addr - 0xFF10]);
  if (addr != kNr52) return value;
  return static_cast<uint8_t>((value & 0xF0) | (gb.sound.ch1On ? 1 : 0) | (gb.sound.ch2On ? 2 : 0) |
                              (gb.sound.ch3On ? 4 : 0) | (gb.sound.ch4On ? 8 : 0));
}

void GbSoundRegisterWrite(uint16_t addr, uint8_t v) {
  if (addr >= 0xFF30) {
    gb.memoryImage[addr] = v;
    AppendWaveEvent(static_cast<uint8_t>(addr - 0xFF30), v);
    return;
  }
  if (addr == kNr52) {
    const bool wasOn = SoundPowered();
    gb.memoryImage[addr] = v;
    if (wasOn && !(v & 0x80)) PowerSoundOff();
    return;
  }
  // While the sound is off the channel registers take no writes; on the
  // monochrome console the length parts of NR11, NR21, NR31 and NR41 still do.
  if (addr < kNr52 && !SoundPowered()) {
    if (gb.game.model != GbModel::Monochrome) return;
    if (addr == 0xFF11 || addr == 0xFF16 || addr == 0xFF20) ChannelRegisterWrite(addr, v & 0x3F);
    if (addr == 0xFF1B) ChannelRegisterWrite(addr, v);
    return;
  }
  ChannelRegisterWrite(addr, v);
}
