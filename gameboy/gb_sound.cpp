#include "gameboy/gb_sound.h"

#include <algorithm>
#include <cstring>

#include "gameboy/gb_io.h"
#include "gameboy/gb_memory.h"

GbSoundGenerator gbSoundGen;
int32_t gbOutputChannels = 1;

namespace {

// The high output level of a duty step and of a noise table entry.
constexpr uint8_t kLevelHigh = 63;
constexpr uint8_t kDutyLevels[4][8] = {
    {kLevelHigh, 0, 0, 0, 0, 0, 0, 0},
    {kLevelHigh, kLevelHigh, 0, 0, 0, 0, 0, 0},
    {kLevelHigh, kLevelHigh, kLevelHigh, kLevelHigh, 0, 0, 0, 0},
    {kLevelHigh, kLevelHigh, kLevelHigh, kLevelHigh, kLevelHigh, kLevelHigh, 0, 0},
};

// Lines of the frame that one output sample covers, as a 16-bit fraction:
// 744 samples span 157 lines, 742 span 156.
constexpr uint32_t kLinesPerSample = 13831;

// The accumulators A (routed by NR51's low nibble) and B (high nibble).
constexpr int32_t kMaxSamples = 4096;
uint8_t accumulatorA[kMaxSamples];
uint8_t accumulatorB[kMaxSamples];

// Counters may come from a save state with any value: the arithmetic on
// them wraps as 32-bit words instead of overflowing.
inline int32_t Wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

inline int32_t PhaseStep(int32_t frequency) {
  return static_cast<int32_t>(kGbPhaseStepNumerator / (2048 - static_cast<int64_t>(frequency)));
}

inline uint8_t ChannelLevel(int32_t volume, int32_t level) {
  return static_cast<uint8_t>((static_cast<int64_t>(volume) * level) >> 4);
}

// The register byte at 0xFF00 + offset.
inline uint8_t IoByte(int offset) { return GbMemoryImage[0xFF00 + offset]; }

// Length step of a channel: 1 when its length counter is enabled; otherwise
// 0, and a spent counter is given 1 so the channel never runs out.
inline int32_t LengthStep(uint8_t lengthEnableRegister, int32_t* length) {
  if (lengthEnableRegister & 0x40) return 1;
  if (*length == 0) *length = 1;
  return 0;
}

// True when the volume took a step.
inline bool EnvelopeStep(int32_t* count, int32_t rate, int32_t* volume, int32_t direction) {
  *count = Wrap32(static_cast<int64_t>(*count) + rate);
  if (*count <= 65536) return false;
  *count &= 0xFFFF;
  *volume = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(*volume) + direction, 0, 15));
  return true;
}

inline void AddTo(uint8_t* accumulator, uint8_t value) { *accumulator = static_cast<uint8_t>(*accumulator + value); }

struct SquareChannel {
  int32_t* length;
  int32_t* volume;
  int32_t* envelopeRate;
  int32_t* envelopeCount;
  int32_t* frequency;
  uint32_t* phase;
  int32_t* on;
  uint8_t lengthRegister;    // NRx4
  uint8_t envelopeRegister;  // NRx2
  uint8_t dutyRegister;      // NRx1
  uint8_t routeA, routeB;    // NR51 bits
  bool sweep;                // channel 1
};

void RunSquareChannel(const SquareChannel& ch, int32_t n, uint8_t nr51) {
  int32_t lengthStep = LengthStep(ch.lengthRegister, ch.length);
  int32_t direction = (ch.envelopeRegister & 0x08) ? 1 : -1;
  const uint8_t* duty = kDutyLevels[ch.dutyRegister >> 6];
  if ((nr51 & (ch.routeA | ch.routeB)) && *ch.frequency < 2048 && n > 0) {
    // Worked on in locals: the byte stores into the accumulators could
    // otherwise alias every counter.
    int32_t length = *ch.length, volume = *ch.volume, envelopeCount = *ch.envelopeCount;
    int32_t frequency = *ch.frequency, sweepCount = gbSound.ch1SweepCount;
    const int32_t envelopeRate = *ch.envelopeRate, sweepRate = ch.sweep ? gbSound.ch1SweepRate : 0;
    uint32_t phase = *ch.phase;
    int32_t step = PhaseStep(frequency);
    uint8_t nr10 = IoByte(0x10);
    bool toA = nr51 & ch.routeA, toB = nr51 & ch.routeB;
    // The samples before the length counter runs out (it counts down one
    // per sample while enabled), so the loop needs no test for it.
    const int32_t samples =
        lengthStep ? static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(n), static_cast<uint32_t>(length))) : n;
    // A duty step is 0 or kLevelHigh: the high level is worked out once per volume.
    uint8_t high = ChannelLevel(volume, kLevelHigh);
    for (int32_t i = 0; i < samples; i++) {
      if (frequency < 2040) {
        uint8_t v = duty[(phase >> 20) & 7] ? high : 0;
        phase += static_cast<uint32_t>(step);
        if (toA) AddTo(&accumulatorA[i], v);
        if (toB) AddTo(&accumulatorB[i], v);
      }
      if (EnvelopeStep(&envelopeCount, envelopeRate, &volume, direction)) high = ChannelLevel(volume, kLevelHigh);
      if (sweepRate != 0) {
        sweepCount = Wrap32(static_cast<int64_t>(sweepCount) + sweepRate);
        if (sweepCount > 65536) {
          sweepCount &= 0xFFFF;
          int32_t d = frequency >> (nr10 & 7);
          frequency = (nr10 & 0x08) ? Wrap32(static_cast<int64_t>(frequency) - d)
                                    : Wrap32(static_cast<int64_t>(frequency) + d);
          if (frequency < 0) frequency = Wrap32(static_cast<int64_t>(frequency) + d);
          // Above 2047 the old step stands for the rest of the block; the
          // channel falls silent from the next block on.
          if (frequency <= 2047) step = PhaseStep(frequency);
        }
      }
    }
    *ch.length = Wrap32(static_cast<int64_t>(length) - static_cast<int64_t>(lengthStep) * samples);
    *ch.volume = volume;
    *ch.envelopeCount = envelopeCount;
    *ch.frequency = frequency;
    *ch.phase = phase;
    if (ch.sweep) gbSound.ch1SweepCount = sweepCount;
  }
  *ch.on = (*ch.length != 0 && *ch.volume != 0) ? 1 : 0;
}

void RunNoiseChannel(int32_t n, uint8_t nr51) {
  GbSoundRegs& s = gbSound;
  int32_t lengthStep = LengthStep(IoByte(0x23), &s.ch4Length);
  bool shortRegister = IoByte(0x22) & 0x08;
  const uint8_t* table = shortRegister ? NoiseTable7 : NoiseTable15;
  int32_t mask = shortRegister ? 0x7F : 0x7FFF;
  int32_t direction = (IoByte(0x21) & 0x08) ? 1 : -1;
  if ((nr51 & 0x88) && n > 0) {
    // As for the square channels: locals, the sample count up to the end
    // of the length counter, and the high level (the tables hold 0 or
    // kLevelHigh) once per volume step.
    int32_t volume = s.ch4Volume, envelopeCount = s.ch4EnvelopeCount, phase = gbSoundGen.ch4Phase;
    const int32_t step = s.ch4NoiseStep, envelopeRate = s.ch4EnvelopeRate;
    const bool toA = nr51 & 0x08, toB = nr51 & 0x80;
    const int32_t samples =
        lengthStep ? static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(n), static_cast<uint32_t>(s.ch4Length)))
                   : n;
    uint8_t high = ChannelLevel(volume, kLevelHigh);
    for (int32_t i = 0; i < samples; i++) {
      uint8_t v = table[(phase >> 19) & mask] ? high : 0;
      phase = Wrap32(static_cast<int64_t>(phase) + step);
      if (toA) AddTo(&accumulatorA[i], v);
      if (toB) AddTo(&accumulatorB[i], v);
      if (EnvelopeStep(&envelopeCount, envelopeRate, &volume, direction)) high = ChannelLevel(volume, kLevelHigh);
    }
    s.ch4Length = Wrap32(static_cast<int64_t>(s.ch4Length) - static_cast<int64_t>(lengthStep) * samples);
    s.ch4Volume = volume;
    s.ch4EnvelopeCount = envelopeCount;
    gbSoundGen.ch4Phase = phase;
  }
  s.ch4On = (s.ch4Length != 0 && s.ch4Volume != 0) ? 1 : 0;
}

inline uint8_t Saturate(int32_t value) { return static_cast<uint8_t>(value > 255 ? 255 : value); }

// Applies one wave log record; true when it was a trigger.
bool ApplyWaveEvent(const WaveEvent& event) {
  if (event.index < 16) {
    gbSoundGen.waveSamples[2 * event.index] = event.value >> 4;
    gbSoundGen.waveSamples[2 * event.index + 1] = event.value & 0x0F;
    return false;
  }
  if (event.index != 0xFF) return false;
  switch (event.value) {
    case 0: gbSoundGen.ch3Enabled = true; return false;
    case 1: gbSoundGen.ch3Enabled = false; return false;
    case 2:
      gbSound.ch3Length = gbSound.ch3LengthReload;
      gbSoundGen.ch3Phase = 0;
      return true;
    default: return false;
  }
}

}  // namespace

void BuildNoiseTables() {
  uint32_t s = 0x7F;
  for (size_t i = 0; i < kGbNoiseTable7Bytes; i++) {
    NoiseTable7[i] = (s & 1) ? kLevelHigh : 0;
    s = (((s ^ (s << 1)) & 2) << 5) | (s >> 1);
  }
  s = 0x7FFF;
  for (size_t i = 0; i < kGbNoiseTable15Bytes; i++) {
    NoiseTable15[i] = (s & 1) ? kLevelHigh : 0;
    s = (((s ^ (s << 1)) & 2) << 13) | (s >> 1);
  }
}

void GbSoundHalfFrame(uint8_t* destination, int32_t n) {
  GbSoundRegs& s = gbSound;
  n = std::clamp<int32_t>(n, 0, kMaxSamples);
  int32_t channels = gbOutputChannels == 2 ? 2 : 1;
  if (!(IoByte(0x26) & 0x80)) {
    s.ch1On = s.ch2On = s.ch3On = s.ch4On = 0;
    std::memset(destination, 0, static_cast<size_t>(n) * channels);
    return;
  }
  std::memset(accumulatorA, 0, static_cast<size_t>(n));
  std::memset(accumulatorB, 0, static_cast<size_t>(n));
  uint8_t nr51 = IoByte(0x25);

  RunSquareChannel({&s.ch1Length, &s.ch1Volume, &s.ch1EnvelopeRate, &s.ch1EnvelopeCount, &s.ch1Frequency,
                    &gbSoundGen.ch1Phase, &s.ch1On, IoByte(0x14), IoByte(0x12), IoByte(0x11), 0x01, 0x10, true},
                   n, nr51);
  RunSquareChannel({&s.ch2Length, &s.ch2Volume, &s.ch2EnvelopeRate, &s.ch2EnvelopeCount, &s.ch2Frequency,
                    &gbSoundGen.ch2Phase, &s.ch2On, IoByte(0x19), IoByte(0x17), IoByte(0x16), 0x02, 0x20, false},
                   n, nr51);
  RunNoiseChannel(n, nr51);

  uint8_t nr50 = IoByte(0x24);
  int32_t volA = nr50 & 7;
  int32_t volB = (nr50 >> 4) & 7;
  if (channels == 2) {
    for (int32_t i = 0; i < n; i++) {
      destination[2 * i] = static_cast<uint8_t>((accumulatorA[i] * volA) >> 3);
      destination[2 * i + 1] = static_cast<uint8_t>((accumulatorB[i] * volB) >> 3);
    }
  } else {
    for (int32_t i = 0; i < n; i++) destination[i] = Saturate((accumulatorB[i] * volB + accumulatorA[i] * volA) >> 4);
  }
}

void GbWaveFrame(uint8_t* destination, int32_t n) {
  GbSoundRegs& s = gbSound;
  GbSoundGenerator& g = gbSoundGen;
  n = std::clamp<int32_t>(n, 0, kMaxSamples);
  int32_t count = std::clamp<int32_t>(waveLogCount, 0, kWaveLogCapacity);
  int32_t r = 0;
  if (!(IoByte(0x26) & 0x80)) {
    for (; r < count; r++) ApplyWaveEvent(waveLog[r]);
    waveLogCount = 0;
    s.ch3On = 0;
    return;
  }
  int32_t level = (IoByte(0x1C) >> 5) & 3;
  bool mute = level == 0;
  int32_t shift = mute ? 0 : level - 1;
  int32_t lengthStep = LengthStep(IoByte(0x1E), &s.ch3Length);
  uint8_t nr51 = IoByte(0x25);
  uint8_t nr50 = IoByte(0x24);
  int32_t volA = nr50 & 7;
  int32_t volB = (nr50 >> 4) & 7;

  if (s.ch3Frequency < 2044 && n > 0) {
    int32_t step = PhaseStep(s.ch3Frequency);
    std::memset(accumulatorA, 0, static_cast<size_t>(n));
    std::memset(accumulatorB, 0, static_cast<size_t>(n));
    uint32_t line = 0;
    // The channel's counters in locals; the records change them, so they
    // are handed over around each run of records.
    int32_t length = s.ch3Length;
    uint32_t phase = g.ch3Phase, lineClock = g.waveLineClock;
    bool hold = g.ch3Hold, enabled = g.ch3Enabled;
    for (int32_t i = 0; i < n; i++) {
      // Only the first record of a run is timed: a run of wave RAM writes
      // ending in a trigger takes effect together when its first write is due.
      if (!hold && r < count && line >= waveLog[r].line) {
        s.ch3Length = length;
        g.ch3Phase = phase;
        while (r < count) {
          if (ApplyWaveEvent(waveLog[r++])) {
            hold = true;
            break;
          }
        }
        length = s.ch3Length;
        phase = g.ch3Phase;
        enabled = g.ch3Enabled;
      }
      lineClock += kLinesPerSample;
      if (lineClock >= 65536) {
        lineClock &= 0xFFFF;
        line = (line + 1) & 0xFF;
      }
      if (enabled && length != 0) {
        uint32_t p = (phase >> 19) & 0x3F;
        if (p > 31) {  // one wave period has played: held records may follow
          phase &= 0x7FFFF;
          p = 0;
          hold = false;
        }
        phase += static_cast<uint32_t>(step);
        uint8_t sample = mute ? 0 : static_cast<uint8_t>(g.waveSamples[p] >> shift);
        if (nr51 & 0x04) accumulatorA[i] = sample;
        if (nr51 & 0x40) accumulatorB[i] = sample;
        length = Wrap32(static_cast<int64_t>(length) - lengthStep);
      }
    }
    s.ch3Length = length;
    g.ch3Phase = phase;
    g.waveLineClock = lineClock;
    g.ch3Hold = hold;
    // Loud passages saturate at 255 rather than wrapping round into noise.
    if (gbOutputChannels == 2) {
      for (int32_t i = 0; i < n; i++) {
        destination[2 * i] = Saturate(destination[2 * i] + accumulatorA[i] * volA);
        destination[2 * i + 1] = Saturate(destination[2 * i + 1] + accumulatorB[i] * volB);
      }
    } else {
      for (int32_t i = 0; i < n; i++)
        destination[i] = Saturate(destination[i] + ((accumulatorA[i] * volA + accumulatorB[i] * volB) >> 1));
    }
  }
  s.ch3On = ((IoByte(0x1A) & 0x80) && s.ch3Length != 0 && !mute) ? 1 : 0;
  for (; r < count; r++) ApplyWaveEvent(waveLog[r]);
  waveLogCount = 0;
}
