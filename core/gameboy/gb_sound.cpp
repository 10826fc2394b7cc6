#include "core/gameboy/gb_sound.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_machine.h"
#include "core/gameboy/gb_memory.h"
#include "core/band_limited_steps.h"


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

constexpr int32_t kMaxSamples = kStepBufferSamples;

// Each channel's digital level 0-15 goes through the same converter range:
// a channel adds 2 x level - its full swing, in half steps from -15 to 15,
// so a square wave of volume v swings v either side of silence, on the
// sides NR51 routes it to: A (low nibble) and B (high nibble).
//
// The channels are rendered as band-limited steps, 1, 2 and 4 together in
// half-frame blocks, 3 apart over the whole frame. Each mix holds its sides
// already weighed by NR50's volumes: in stereo one buffer a side, in mono
// one buffer for A x volA + B x volB (GbMix, gb_machine.h).

// Steps of a mix's level to a signed 16-bit sample: 64 x level in stereo,
// the two sides' average in mono (a square of volume 15 with NR50 at 7
// swings 6720 either side of silence, the share of the range it had in 8
// bits).
constexpr int kStereoShift = kStepUnitBits - 6;
constexpr int kMonoShift = kStepUnitBits - 5;

// Counters may come from a save state with any value: the arithmetic on
// them wraps as 32-bit words instead of overflowing.
inline int32_t Wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

inline int32_t PhaseStep(int32_t frequency) {
  return static_cast<int32_t>(kGbPhaseStepNumerator / (2048 - static_cast<int64_t>(frequency)));
}

// The kernel phase of a point a fraction `part` / `whole` into a sample.
inline int32_t KernelPhase(uint32_t part, uint32_t whole) {
  return static_cast<int32_t>((static_cast<uint64_t>(part) * kStepPhases) / whole);
}

// Channel `c` of `mix` now adds `levelA` and `levelB` to the sides, from
// sample `index` + `phase` / kStepPhases on.
inline void ShowLevel(GbMix* mix, int c, int32_t levelA, int32_t levelB, int32_t index, int32_t phase) {
  const int32_t a = (levelA - gb.shown[c][0]) * mix->vol[0], b = (levelB - gb.shown[c][1]) * mix->vol[1];
  gb.shown[c][0] = levelA;
  gb.shown[c][1] = levelB;
  if (mix->channels == 2) {
    if (a) AddStep(&mix->buffer[0], index, phase, a);
    if (b) AddStep(&mix->buffer[1], index, phase, b);
  } else if (a + b) {
    AddStep(&mix->buffer[0], index, phase, a + b);
  }
}

// A block of a mix begins in the output's layout and with NR50 as it is
// now: a change of volume is a step of the levels gb.shown; a change of layout
// (the output reopened) starts the buffers again at those levels.
void BeginMix(GbMix* mix, std::initializer_list<int> group, int channels, uint8_t nr50) {
  const int32_t vol[2] = {nr50 & 7, (nr50 >> 4) & 7};
  int32_t total[2] = {0, 0};
  for (int c : group) total[0] += gb.shown[c][0], total[1] += gb.shown[c][1];
  if (channels != mix->channels) {
    for (StepBuffer& buffer : mix->buffer) ClearStepBuffer(&buffer);
    if (channels == 2) {
      mix->buffer[0].sum = static_cast<uint32_t>(total[0] * vol[0]) << kStepUnitBits;
      mix->buffer[1].sum = static_cast<uint32_t>(total[1] * vol[1]) << kStepUnitBits;
    } else {
      mix->buffer[0].sum = static_cast<uint32_t>(total[0] * vol[0] + total[1] * vol[1]) << kStepUnitBits;
    }
  } else {
    const int32_t a = total[0] * (vol[0] - mix->vol[0]), b = total[1] * (vol[1] - mix->vol[1]);
    if (channels == 2) {
      if (a) AddStep(&mix->buffer[0], 0, 0, a);
      if (b) AddStep(&mix->buffer[1], 0, 0, b);
    } else if (a + b) {
      AddStep(&mix->buffer[0], 0, 0, a + b);
    }
  }
  mix->channels = channels;
  mix->vol[0] = vol[0];
  mix->vol[1] = vol[1];
}

// Whether the player hears channel `c`: a muted one runs on, unheard.
inline bool Heard(int c) { return !((gb.game.options.mutedChannels >> c) & 1); }

// A channel's level changing on the sides it is routed to.
struct Routed {
  GbMix* buffers;
  int c;
  bool toA, toB;
  int32_t level;

  // The level at the start of a block: the sides take it up at once.
  void Start(int32_t value) {
    level = value;
    ShowLevel(buffers, c, toA ? value : 0, toB ? value : 0, 0, 0);
  }
  void Show(int32_t value, int32_t index, int32_t phase) {
    if (value == level) return;
    level = value;
    ShowLevel(buffers, c, toA ? value : 0, toB ? value : 0, index, phase);
  }
};

// The register byte at 0xFF00 + offset.
inline uint8_t IoByte(int offset) { return gb.memoryImage[0xFF00 + offset]; }

// Length step of a channel: 1 when its length counter is enabled (it counts
// then whether or not the channel sounds), else 0.
inline int32_t LengthStep(uint8_t lengthEnableRegister) { return (lengthEnableRegister & 0x40) ? 1 : 0; }

// `n` samples of a length counter that is not played: counted down to 0.
inline void CountLength(int32_t* length, int32_t lengthStep, int32_t n) {
  if (lengthStep && n > 0) *length = *length > n ? *length - n : 0;
}

// True when the volume took a step.
inline bool EnvelopeStep(int32_t* count, int32_t rate, int32_t* volume, int32_t direction) {
  *count = Wrap32(static_cast<int64_t>(*count) + rate);
  if (*count <= 65536) return false;
  *count &= 0xFFFF;
  *volume = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(*volume) + direction, 0, 15));
  return true;
}

// How many of the next `limit` samples a counter stepping by `rate` per
// sample passes with no step (EnvelopeStep stays false). A count or rate
// from a loaded state that the sum alone cannot tell about gives 0: the
// sample-by-sample test decides.
inline int32_t SamplesBeforeStep(int32_t count, int32_t rate, int32_t limit) {
  if (count > 65536 || rate < 0) return 0;
  if (rate == 0) return limit;
  return static_cast<int32_t>(std::min<int64_t>(limit, (65536 - static_cast<int64_t>(count)) / rate));
}

// How many samples a phase moving by `step` per sample takes before the
// sample that reaches the next multiple of 1 << bits.
inline uint32_t SamplesBeforeBoundary(uint32_t phase, uint32_t step, int bits) {
  return step ? (~phase & ((1u << bits) - 1)) / step : UINT32_MAX;
}

// A volume from a loaded state may be anything; the converter takes 0-15.
inline int32_t DigitalLevel(int32_t volume) { return std::clamp(volume, 0, 15); }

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

// The square channel's level: its volume above or below silence as its
// duty step is high or low; nothing at 2040 and above.
inline int32_t SquareLevel(const uint8_t* duty, uint32_t phase, int32_t volume, int32_t frequency) {
  if (frequency >= 2040) return 0;
  return duty[(phase >> 20) & 7] ? volume : -volume;
}

void RunSquareChannel(const SquareChannel& ch, int c, int32_t n, uint8_t nr51) {
  int32_t lengthStep = LengthStep(ch.lengthRegister);
  int32_t direction = (ch.envelopeRegister & 0x08) ? 1 : -1;
  const uint8_t* duty = kDutyLevels[ch.dutyRegister >> 6];
  bool overflow = false;  // the sweep's next frequency passed 2047
  if (*ch.on && (nr51 & (ch.routeA | ch.routeB)) && *ch.frequency < 2048 && n > 0) {
    // Worked on in locals: the stores into the step buffers could
    // otherwise alias every counter.
    int32_t length = *ch.length, volume = DigitalLevel(*ch.volume), envelopeCount = *ch.envelopeCount;
    int32_t frequency = *ch.frequency, sweepCount = gb.sound.ch1SweepCount;
    const int32_t envelopeRate = *ch.envelopeRate, sweepRate = ch.sweep ? gb.sound.ch1SweepRate : 0;
    uint32_t phase = *ch.phase;
    uint32_t step = static_cast<uint32_t>(PhaseStep(frequency));
    uint8_t nr10 = IoByte(0x10);
    Routed out{&gb.squareMix, c, Heard(c) && (nr51 & ch.routeA) != 0, Heard(c) && (nr51 & ch.routeB) != 0, 0};
    out.Start(SquareLevel(duty, phase, volume, frequency));
    // The samples before the length counter runs out (it counts down one
    // per sample while enabled), so the loop needs no test for it.
    const int32_t samples =
        lengthStep ? static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(n), static_cast<uint32_t>(length))) : n;
    for (int32_t i = 0; i < samples; i++) {
      // Samples in which no boundary is crossed and neither counter steps
      // change nothing but the counters: they are passed over together.
      int32_t quiet = SamplesBeforeStep(envelopeCount, envelopeRate, samples - i);
      if (sweepRate != 0) quiet = SamplesBeforeStep(sweepCount, sweepRate, quiet);
      if (frequency < 2040) quiet = static_cast<int32_t>(std::min<uint32_t>(quiet, SamplesBeforeBoundary(phase, step, 20)));
      if (quiet > 0) {
        if (frequency < 2040) phase += static_cast<uint32_t>(quiet) * step;
        envelopeCount += quiet * envelopeRate;
        sweepCount += quiet * sweepRate;
        i += quiet;
        if (i == samples) break;
      }
      if (frequency < 2040) {
        // Sample i plays the phase before the step; each duty boundary the
        // step crosses is a change part-way to sample i + 1.
        const uint32_t next = phase + step;
        if ((next >> 20) != (phase >> 20)) {
          for (uint32_t boundary = (phase | 0xFFFFF) + 1; boundary - phase <= step; boundary += 1u << 20) {
            const int32_t value = duty[(boundary >> 20) & 7] ? volume : -volume;
            if (value != out.level) out.Show(value, i, KernelPhase(boundary - phase - 1, step));
          }
        }
        phase = next;
      }
      bool changed = EnvelopeStep(&envelopeCount, envelopeRate, &volume, direction);
      if (sweepRate != 0) {
        sweepCount = Wrap32(static_cast<int64_t>(sweepCount) + sweepRate);
        if (sweepCount > 65536) {
          sweepCount &= 0xFFFF;
          int32_t d = frequency >> (nr10 & 7);
          int32_t next = (nr10 & 0x08) ? Wrap32(static_cast<int64_t>(frequency) - d)
                                       : Wrap32(static_cast<int64_t>(frequency) + d);
          if (next < 0) next = Wrap32(static_cast<int64_t>(next) + d);
          // Above 2047 the channel stops from the next block on; the old
          // step stands for the rest of this one. A shift of 0 changes
          // nothing but makes the check.
          if (next > 2047) overflow = true;
          if (nr10 & 7) {
            frequency = next;
            if (frequency <= 2047) step = static_cast<uint32_t>(PhaseStep(frequency));
            changed = true;
          }
        }
      }
      if (changed) out.Show(SquareLevel(duty, phase, volume, frequency), i + 1, 0);
    }
    // A spent length counter silences the channel from there on.
    if (samples < n) out.Show(0, samples, 0);
    *ch.length = Wrap32(static_cast<int64_t>(length) - static_cast<int64_t>(lengthStep) * samples);
    *ch.volume = volume;
    *ch.envelopeCount = envelopeCount;
    *ch.frequency = frequency;
    *ch.phase = phase;
    if (ch.sweep) gb.sound.ch1SweepCount = sweepCount;
  } else {
    ShowLevel(&gb.squareMix, c, 0, 0, 0, 0);
    CountLength(ch.length, lengthStep, n);
  }
  // A length counter that reaches 0 stops its channel.
  if (overflow || (lengthStep && *ch.length == 0)) *ch.on = 0;
}

void RunNoiseChannel(int32_t n, uint8_t nr51) {
  GbSoundRegs& s = gb.sound;
  int32_t lengthStep = LengthStep(IoByte(0x23));
  bool shortRegister = IoByte(0x22) & 0x08;
  const uint8_t* table = shortRegister ? NoiseTable7 : NoiseTable15;
  int32_t mask = shortRegister ? 0x7F : 0x7FFF;
  int32_t direction = (IoByte(0x21) & 0x08) ? 1 : -1;
  if (s.ch4On && (nr51 & 0x88) && n > 0) {
    // As for the square channels: locals, the sample count up to the end
    // of the length counter, each table step crossed a change part-way.
    int32_t volume = DigitalLevel(s.ch4Volume), envelopeCount = s.ch4EnvelopeCount;
    uint32_t phase = static_cast<uint32_t>(gb.soundGen.ch4Phase);
    const uint32_t step = static_cast<uint32_t>(s.ch4NoiseStep);
    const int32_t envelopeRate = s.ch4EnvelopeRate;
    const int32_t samples =
        lengthStep ? static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(n), static_cast<uint32_t>(s.ch4Length)))
                   : n;
    // The table index is the phase shifted arithmetically.
    auto high = [&](uint32_t at) { return table[(static_cast<int32_t>(at) >> 19) & mask] != 0; };
    Routed out{&gb.squareMix, 3, Heard(3) && (nr51 & 0x08) != 0, Heard(3) && (nr51 & 0x80) != 0, 0};
    out.Start(high(phase) ? volume : -volume);
    // A step from a loaded state may be any size: beyond 32 table steps a
    // sample the changes are taken at the samples.
    const bool between = step <= (1u << 24);
    for (int32_t i = 0; i < samples; i++) {
      // As for the square channels: the samples that change nothing at once.
      if (between) {
        const int32_t quiet = static_cast<int32_t>(std::min<uint32_t>(
            SamplesBeforeStep(envelopeCount, envelopeRate, samples - i), SamplesBeforeBoundary(phase, step, 19)));
        if (quiet > 0) {
          phase += static_cast<uint32_t>(quiet) * step;
          envelopeCount += quiet * envelopeRate;
          i += quiet;
          if (i == samples) break;
        }
      }
      const uint32_t next = phase + step;
      if (!between) {
        out.Show(high(next) ? volume : -volume, i + 1, 0);
      } else if ((next >> 19) != (phase >> 19)) {
        for (uint32_t boundary = (phase | 0x7FFFF) + 1; boundary - phase <= step; boundary += 1u << 19) {
          const int32_t value = high(boundary) ? volume : -volume;
          if (value != out.level) out.Show(value, i, KernelPhase(boundary - phase - 1, step));
        }
      }
      phase = next;
      if (EnvelopeStep(&envelopeCount, envelopeRate, &volume, direction)) out.Show(high(phase) ? volume : -volume, i + 1, 0);
    }
    if (samples < n) out.Show(0, samples, 0);
    s.ch4Length = Wrap32(static_cast<int64_t>(s.ch4Length) - static_cast<int64_t>(lengthStep) * samples);
    s.ch4Volume = volume;
    s.ch4EnvelopeCount = envelopeCount;
    gb.soundGen.ch4Phase = static_cast<int32_t>(phase);
  } else {
    ShowLevel(&gb.squareMix, 3, 0, 0, 0, 0);
    CountLength(&s.ch4Length, lengthStep, n);
  }
  if (lengthStep && s.ch4Length == 0) s.ch4On = 0;
}

// A side's level >> shift, rounded; as a sample, saturating at the ends of
// the 16-bit range.
inline int32_t Scaled(int32_t level, int shift) { return (level + (1 << (shift - 1))) >> shift; }
inline int16_t OutputSample(int32_t level, int shift) {
  return static_cast<int16_t>(std::clamp(Scaled(level, shift), -32768, 32767));
}
inline int16_t AddSaturating(int16_t sample, int32_t value) {
  return static_cast<int16_t>(std::clamp(sample + value, -32768, 32767));
}

// Applies one wave log record; true when it was a trigger.
bool ApplyWaveEvent(const WaveEvent& event) {
  if (event.index < 16) {
    gb.soundGen.waveSamples[2 * event.index] = event.value >> 4;
    gb.soundGen.waveSamples[2 * event.index + 1] = event.value & 0x0F;
    return false;
  }
  if (event.index != 0xFF) return false;
  switch (event.value) {
    case 0: gb.soundGen.ch3Enabled = true; return false;
    case 1: gb.soundGen.ch3Enabled = false; return false;
    case 2:
      if (gb.sound.ch3Length == 0) gb.sound.ch3Length = 256 * 172;  // spent: the full length
      gb.soundGen.ch3Phase = 0;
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

void GbSoundOutputStart() {
  for (GbMix* mix : {&gb.squareMix, &gb.waveMix}) {
    for (StepBuffer& buffer : mix->buffer) ClearStepBuffer(&buffer);
    mix->channels = 0;
  }
  std::memset(gb.shown, 0, sizeof gb.shown);
}

void GbSoundHalfFrame(int16_t* destination, int32_t n) {
  GbSoundRegs& s = gb.sound;
  n = std::clamp<int32_t>(n, 0, kMaxSamples);
  int32_t channels = gb.outputChannels == 2 ? 2 : 1;
  uint8_t nr50 = IoByte(0x24);
  BeginMix(&gb.squareMix, {0, 1, 3}, channels, nr50);
  if (!(IoByte(0x26) & 0x80)) {
    // Everything falls silent: the levels still sounding step down to 0.
    s.ch1On = s.ch2On = s.ch3On = s.ch4On = 0;
    for (int c : {0, 1, 3}) ShowLevel(&gb.squareMix, c, 0, 0, 0, 0);
  } else {
    uint8_t nr51 = IoByte(0x25);
    RunSquareChannel({&s.ch1Length, &s.ch1Volume, &s.ch1EnvelopeRate, &s.ch1EnvelopeCount, &s.ch1Frequency,
                      &gb.soundGen.ch1Phase, &s.ch1On, IoByte(0x14), IoByte(0x12), IoByte(0x11), 0x01, 0x10, true},
                     0, n, nr51);
    RunSquareChannel({&s.ch2Length, &s.ch2Volume, &s.ch2EnvelopeRate, &s.ch2EnvelopeCount, &s.ch2Frequency,
                      &gb.soundGen.ch2Phase, &s.ch2On, IoByte(0x19), IoByte(0x17), IoByte(0x16), 0x02, 0x20, false},
                     1, n, nr51);
    RunNoiseChannel(n, nr51);
  }

  if (channels == 2) {
    ReadSteps(&gb.squareMix.buffer[0], &gb.squareMix.buffer[1], n, [=](int32_t i, int32_t a, int32_t b) {
      destination[2 * i] = OutputSample(a, kStereoShift);
      destination[2 * i + 1] = OutputSample(b, kStereoShift);
    });
  } else {
    ReadSteps(&gb.squareMix.buffer[0], n, [=](int32_t i, int32_t level) { destination[i] = OutputSample(level, kMonoShift); });
  }
}

void GbWaveFrame(int16_t* destination, int32_t n) {
  GbSoundRegs& s = gb.sound;
  GbSoundGenerator& g = gb.soundGen;
  n = std::clamp<int32_t>(n, 0, kMaxSamples);
  if (!destination) n = 0;
  int32_t count = std::clamp<int32_t>(gb.waveLogCount, 0, kWaveLogCapacity);
  int32_t r = 0;
  uint8_t nr51 = IoByte(0x25);
  const int channels = gb.outputChannels == 2 ? 2 : 1;
  BeginMix(&gb.waveMix, {2}, channels, IoByte(0x24));
  int32_t level = (IoByte(0x1C) >> 5) & 3;
  bool mute = level == 0;
  const bool soundOn = IoByte(0x26) & 0x80;
  // The length counter's step, and a spent counter without length given 1,
  // whenever the sound is on, whether or not the channel plays this frame.
  const int32_t lengthStep = soundOn ? LengthStep(IoByte(0x1E)) : 0;

  if (soundOn && s.ch3Frequency < 2044 && n > 0) {
    int32_t shift = mute ? 0 : level - 1;
    // The wave samples' levels: 2 x sample - the full swing at this shift,
    // worked out again whenever records have been applied.
    int32_t levels[32];
    auto takeLevels = [&] {
      for (int k = 0; k < 32; k++) levels[k] = mute ? 0 : 2 * (g.waveSamples[k] >> shift) - (15 >> shift);
    };
    takeLevels();
    const uint32_t step = static_cast<uint32_t>(PhaseStep(s.ch3Frequency));
    uint32_t line = 0;
    // The channel's counters in locals; the records change them, so they
    // are handed over around each run of records.
    int32_t length = s.ch3Length;
    uint32_t phase = g.ch3Phase, lineClock = g.waveLineClock;
    bool hold = g.ch3Hold, enabled = g.ch3Enabled;
    Routed out{&gb.waveMix, 2, Heard(2) && (nr51 & 0x04) != 0, Heard(2) && (nr51 & 0x40) != 0, 0};
    out.Start(0);  // and up to the first sample's level at once
    bool fresh = true;
    for (int32_t i = 0; i < n; i++) {
      // The samples before the next record is due, the next wave sample is
      // reached or the length runs out move only the counters (and, with
      // the channel silent, change nothing else): they are passed over
      // together.
      if (lineClock < 65536) {
        int64_t quiet = n - i;
        if (!hold && r < count) {
          const int64_t lines = static_cast<int64_t>(gb.waveLog[r].line) - line;
          quiet = lines <= 0 ? 0 : std::min<int64_t>(quiet, (lines * 65536 - lineClock + kLinesPerSample - 1) / kLinesPerSample);
        }
        const bool playing = enabled && length != 0;
        if (playing) {
          if (fresh || ((phase >> 19) & 0x3F) > 31) quiet = 0;
          quiet = std::min<int64_t>(quiet, SamplesBeforeBoundary(phase, step, 19));
          if (lengthStep && length > 0) quiet = std::min<int64_t>(quiet, length);
        } else if (out.level != 0) {
          quiet = 0;
        }
        if (quiet > 0) {
          const uint32_t m = static_cast<uint32_t>(quiet);
          const uint32_t clock = lineClock + m * kLinesPerSample;
          line = (line + (clock >> 16)) & 0xFF;
          lineClock = clock & 0xFFFF;
          if (playing) {
            phase += m * step;
            length = static_cast<int32_t>(static_cast<uint32_t>(length) - m * static_cast<uint32_t>(lengthStep));
          } else {
            fresh = true;
          }
          i += static_cast<int32_t>(m);
          if (i == n) break;
        }
      }
      // Only the first record of a run is timed: a run of wave RAM writes
      // ending in a trigger takes effect together when its first write is due.
      if (!hold && r < count && line >= gb.waveLog[r].line) {
        s.ch3Length = length;
        g.ch3Phase = phase;
        while (r < count) {
          if (ApplyWaveEvent(gb.waveLog[r++])) {
            hold = true;
            break;
          }
        }
        length = s.ch3Length;
        phase = g.ch3Phase;
        enabled = g.ch3Enabled;
        takeLevels();
        fresh = true;
      }
      lineClock += kLinesPerSample;
      if (lineClock >= 65536) {
        lineClock &= 0xFFFF;
        line = (line + 1) & 0xFF;
      }
      if (enabled && length != 0) {
        uint32_t p = (phase >> 19) & 0x3F;
        if (p > 31) {  // one wave period has played: held records may follow
          // The position goes on into the next period where the step took
          // it (a high note steps more than one sample at a time).
          phase -= 32u << 19;
          p -= 32;
          hold = false;
        }
        // The level so far is the last change's, unless records came in or
        // the channel has just started to play.
        if (fresh) out.Show(levels[p], i, 0), fresh = false;
        // Each wave sample the step reaches is a change part-way to the
        // next output sample; past the 32nd the next period has begun.
        const uint32_t next = phase + step;
        if ((next >> 19) != (phase >> 19)) {
          for (uint32_t boundary = (phase | 0x7FFFF) + 1; boundary - phase <= step; boundary += 1u << 19) {
            out.Show(levels[(boundary >> 19) & 31], i, KernelPhase(boundary - phase - 1, step));
          }
        }
        phase = next;
        length = Wrap32(static_cast<int64_t>(length) - lengthStep);
      } else {
        out.Show(0, i, 0);
        fresh = true;
      }
    }
    s.ch3Length = length;
    g.ch3Phase = phase;
    g.waveLineClock = lineClock;
    g.ch3Hold = hold ? 1 : 0;
  } else {
    ShowLevel(&gb.waveMix, 2, 0, 0, 0, 0);
    CountLength(&s.ch3Length, lengthStep, n);
  }
  if (!soundOn || !(IoByte(0x1A) & 0x80) || (lengthStep && s.ch3Length == 0)) s.ch3On = 0;
  for (; r < count; r++) ApplyWaveEvent(gb.waveLog[r]);
  gb.waveLogCount = 0;

  // Added to the frame's samples; loud passages saturate rather than wrap.
  if (channels == 2) {
    ReadSteps(&gb.waveMix.buffer[0], &gb.waveMix.buffer[1], n, [=](int32_t i, int32_t a, int32_t b) {
      destination[2 * i] = AddSaturating(destination[2 * i], Scaled(a, kStereoShift));
      destination[2 * i + 1] = AddSaturating(destination[2 * i + 1], Scaled(b, kStereoShift));
    });
  } else {
    ReadSteps(&gb.waveMix.buffer[0], n,
              [=](int32_t i, int32_t level) { destination[i] = AddSaturating(destination[i], Scaled(level, kMonoShift)); });
  }
}
