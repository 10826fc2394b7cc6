#include "core/sega/psg.h"

#include <algorithm>
#include <cstring>

#include "core/band_limited_steps.h"
#include "core/state_encoding.h"


namespace {

// The amplitude codes of the state files, one per attenuation.
const uint8_t kAmplitudeCodes[16] = {63, 56, 51, 46, 41, 36, 30, 25, 20, 15, 10, 5, 3, 2, 1, 0};

// 2 dB a step from a quarter of the output range at attenuation 0; 15 is
// off. Three tones and the noise at full volume just fill the range.
const int32_t kAmplitudes[16] = {8192, 6507, 5169, 4106, 3261, 2591, 2058, 1635,
                                 1298, 1031, 819,  651,  517,  411,  326,  0};

// Output units, spread by kernels of 1 << kStepUnitBits.
constexpr int kLevelShift = kStepUnitBits;

// Periods 0 and 1 hold the output high (the chip's sample playback); below
// this one the tone lies above what the output can carry and adds nothing.
constexpr int kLowestSoundingPeriod = 6;
constexpr int kLongestPeriod = 1023;
constexpr uint32_t kNoiseRestart = 0x0F35;  // the noise register after a write of its control
constexpr uint32_t kWhiteFeedback = 0x14002, kPeriodicFeedback = 0x8000;

constexpr uint32_t kOutputBit = 0x4000;   // of a tone's phase
constexpr uint32_t kProgressUnits = 16384;  // a wait's progress in the low bits of a phase

// Byte 13 of the saved layout, when set: bit 7, and the noise's attenuation
// in bits 0-3.
constexpr uint8_t kExactNoiseMark = 0x80;

// The attenuation of a saved amplitude code. The noise's halved codes are
// shared by attenuations 12 and 13, and by 14 and 15: the quieter is taken,
// so a silenced noise stays silent.
int AttenuationOfCode(uint8_t code, bool noise) {
  for (int a = 15; a >= 0; a--) {
    if ((noise ? kAmplitudeCodes[a] >> 1 : kAmplitudeCodes[a]) >= code) return a;
  }
  return 0;
}

int TonePeriod(const PsgState* state, int tone) {
  return (state->periodLow[tone] & 0x0F) + 16 * (state->periodHigh[tone] & 0x3F);
}

// The file's phase step of a tone, recomputed whenever its period changes.
void SetToneStep(PsgState* state, int tone) {
  const int period = TonePeriod(state, tone);
  if (period < 2) {
    state->toneStep[tone] = 0;
    state->tonePhase[tone] = kOutputBit;  // held high
  } else {
    state->toneStep[tone] = state->stepNumerator / period;
  }
}

// Ticks between two shifts of the noise register.
int NoiseShiftTicks(const PsgState* state) {
  const int rate = state->noiseControl & 3;
  if (rate < 3) return 32 << rate;
  return 2 * std::max(TonePeriod(state, 2), 1);
}

}  // namespace

void PsgSetup(PsgState* state, int clock, int sampleRate) {
  *state = PsgState{};
  state->tickTime = static_cast<uint32_t>(16 * sampleRate);
  state->stepNumerator =
      static_cast<int32_t>(static_cast<double>(clock) * 44100.0 / (sampleRate * 43.28289));
  state->noiseShift = 1;
  state->clock = static_cast<uint32_t>(clock);
  for (int t = 0; t < 4; t++) state->attenuation[t] = 15;
}

void PsgWriteRegister(PsgState* state, uint8_t value) {
  if (value & 0x80) {
    const int reg = (value >> 4) & 7;
    state->latchedRegister = static_cast<uint8_t>(reg);
    switch (reg) {
      case 0: case 2: case 4:
        // The counter takes the new period at its next reload, as for a data byte.
        state->periodLow[reg >> 1] = value & 0x0F;
        SetToneStep(state, reg >> 1);
        break;
      case 1: case 3: case 5:
        state->attenuation[reg >> 1] = value & 0x0F;
        break;
      case 6:
        state->noiseControl = value;
        state->noiseFeedback = (value & 0x04) ? kWhiteFeedback : kPeriodicFeedback;
        state->noiseShift = kNoiseRestart;
        break;
      default:
        state->attenuation[3] = value & 0x0F;
        break;
    }
    return;
  }
  // A data byte goes to the latched register: a period's high six bits, or
  // an attenuation's four (drivers fade with one byte a step).
  const int reg = state->latchedRegister & 7;
  if (reg == 0 || reg == 2 || reg == 4) {
    state->periodHigh[reg >> 1] = value & 0x3F;
    SetToneStep(state, reg >> 1);
  } else if (reg == 1 || reg == 3 || reg == 5 || reg == 7) {
    state->attenuation[reg >> 1] = value & 0x0F;
  }
}

void PsgLogWrite(PsgWriteLog* log, uint32_t stamp, uint8_t value) {
  if (log->count >= kPsgLogEntries) return;  // a frame's cycles never fill it
  log->stamps[log->count] = stamp;
  log->bytes[log->count] = value;
  log->count++;
}

namespace {

// A time in the frame: a sample and the units past it (below the clock).
struct When {
  int32_t sample;
  uint32_t units;
};

inline bool Before(When a, When b) { return a.sample < b.sample || (a.sample == b.sample && a.units < b.units); }

// A span of time split into whole samples and the units left over.
struct Span {
  int32_t samples;
  uint32_t units;
};

// One frame's work: the channels' next events, their levels and the sides
// they sound on.
struct Frame {
  PsgState* state;
  uint32_t clock;
  uint64_t phaseScale;  // units to kernel phase, << 32
  unsigned mask;        // bits 0-3 first side, 4-7 second
  int sideCount;
  int32_t blockStart;   // the frame sample at index 0 of the side buffers
  When next[4];         // tones 0-2 flip, noise shifts
  int32_t level[4];

  Span SpanOf(uint32_t time) const {
    return Span{static_cast<int32_t>(time / clock), time % clock};
  }
  void Advance(When* when, uint32_t time) const {
    const Span span = SpanOf(time);
    when->sample += span.samples;
    when->units += span.units;
    if (when->units >= clock) {
      when->units -= clock;
      when->sample++;
    }
  }

  int32_t ToneLevel(int tone) const {
    const int period = TonePeriod(state, tone);
    const int32_t amplitude = kAmplitudes[state->attenuation[tone] & 15];
    if (period < 2) return amplitude;
    if (period < kLowestSoundingPeriod) return 0;
    return (state->tonePhase[tone] & kOutputBit) ? amplitude : -amplitude;
  }
  int32_t NoiseLevel() const {
    const int32_t amplitude = kAmplitudes[state->attenuation[3] & 15];
    return state->noiseOutput == 1 ? amplitude : -amplitude;
  }
  int32_t LevelOf(int channel) const { return channel < 3 ? ToneLevel(channel) : NoiseLevel(); }

  // The channel's level becomes `value` at `when`.
  void Change(int channel, int32_t value, When when) {
    const int32_t delta = value - level[channel];
    if (delta == 0) return;
    level[channel] = value;
    const int32_t index = when.sample - blockStart;
    const int32_t phase = static_cast<int32_t>((when.units * phaseScale) >> 32);
    for (int side = 0; side < sideCount; side++) {
      if (mask & (1u << (4 * side + channel))) {
        AddStep(&state->sides[side], index, phase, delta);
        state->contribution[side][channel] += delta;
      }
    }
  }

  // The sides take up what each channel adds now under the mask: after a
  // change of the stereo register, of the channel count or a loaded state.
  void MatchSides() {
    for (int side = 0; side < sideCount; side++) {
      for (int c = 0; c < 4; c++) {
        const int32_t target = (mask & (1u << (4 * side + c))) ? level[c] : 0;
        if (target != state->contribution[side][c]) {
          AddStep(&state->sides[side], 0, 0, target - state->contribution[side][c]);
          state->contribution[side][c] = target;
        }
      }
    }
  }

  // Runs the counters up to `end`, making each flip of an output a change.
  void RunUntil(When end) {
    for (int tone = 0; tone < 3; tone++) {
      const int period = TonePeriod(state, tone);
      When& when = next[tone];
      if (period < kLowestSoundingPeriod) {
        // Held or above the output's band: no flips to hear.
        if (Before(when, end)) when = end;
        continue;
      }
      const uint32_t halfWave = static_cast<uint32_t>(period) * state->tickTime;
      while (Before(when, end)) {
        state->tonePhase[tone] ^= kOutputBit;
        Change(tone, ToneLevel(tone), when);
        Advance(&when, halfWave);
      }
    }
    When& when = next[3];
    while (Before(when, end)) {
      // Each 1 shifted into bit 0 toggles the output. White noise feeds
      // back into the top before the shift; periodic noise puts the bit
      // shifted out back at bit 15, a cycle of 16 shifts.
      uint32_t shift = state->noiseShift;
      const uint32_t out = shift & 1;
      if (state->noiseFeedback == kPeriodicFeedback) {
        shift = (shift >> 1) ^ (out ? kPeriodicFeedback : 0);
      } else {
        if (out) shift ^= state->noiseFeedback;
        shift >>= 1;
      }
      state->noiseShift = shift;
      if (shift & 1) {
        state->noiseOutput ^= 1;
        Change(3, NoiseLevel(), when);
      }
      Advance(&when, static_cast<uint32_t>(NoiseShiftTicks(state)) * state->tickTime);
    }
  }
};

// The whole wait of a tone's half wave and between two noise shifts.
uint32_t ToneWaitLength(const PsgState* state, int tone) {
  return static_cast<uint32_t>(std::max(TonePeriod(state, tone), 1)) * state->tickTime;
}
uint32_t NoiseWaitLength(const PsgState* state) { return static_cast<uint32_t>(NoiseShiftTicks(state)) * state->tickTime; }

// A wait and how far it has run, in kProgressUnits of its whole length.
uint32_t WaitOfProgress(uint32_t phase, uint32_t length) {
  const uint32_t progress = phase & (kProgressUnits - 1);
  return static_cast<uint32_t>((static_cast<uint64_t>(kProgressUnits - progress) * length) / kProgressUnits);
}
uint32_t ProgressOfWait(uint32_t wait, uint32_t length) {
  const uint64_t left = (static_cast<uint64_t>(std::min(wait, length)) * kProgressUnits + length - 1) / length;
  return static_cast<uint32_t>(std::min<uint64_t>(kProgressUnits - left, kProgressUnits - 1));
}

inline int16_t OutputSample(int32_t level) {
  const int32_t value = (level + (1 << (kLevelShift - 1))) >> kLevelShift;
  return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

}  // namespace

void PsgRenderFrame(PsgState* state, int16_t* output, int length, uint8_t stereo, int channels,
                    PsgWriteLog* log) {
  if (length <= 0) return;
  std::fill_n(output, length, int16_t{0});
  const bool twoSides = channels == 2;
  const int stride = twoSides ? 2 : std::max(channels, 1);
  const int32_t samples = length / stride;
  if (samples <= 0) return;

  // A loaded clock may be anything: keep it to what the chip can have.
  if (state->clock < 1000000 || state->clock > 8000000) state->clock = kPsgClockHz;

  // The file's noise step, once per frame as older builds made it.
  switch (state->noiseControl & 3) {
    case 0: state->noiseStep = state->stepNumerator / 512; break;
    case 1: state->noiseStep = state->stepNumerator / 1024; break;
    case 2: state->noiseStep = state->stepNumerator / 2048; break;
    default: state->noiseStep = static_cast<int32_t>(2u * static_cast<uint32_t>(state->toneStep[2])); break;
  }

  Frame frame;
  frame.state = state;
  frame.clock = state->clock;
  frame.phaseScale = (static_cast<uint64_t>(kStepPhases) << 32) / frame.clock;
  frame.mask = twoSides ? stereo : ((stereo & 0x0F) | (stereo >> 4));
  frame.sideCount = twoSides ? 2 : 1;
  frame.blockStart = 0;
  for (int t = 0; t < 3; t++) {
    frame.next[t] = When{0, 0};
    frame.Advance(&frame.next[t], std::min(state->toneWait[t], kLongestPeriod * state->tickTime));
  }
  frame.next[3] = When{0, 0};
  frame.Advance(&frame.next[3], std::min(state->noiseWait, 2 * kLongestPeriod * state->tickTime));
  for (int c = 0; c < 4; c++) frame.level[c] = frame.LevelOf(c);
  frame.MatchSides();

  // Stamps count the frame's cycles still to run; a write lands at the
  // matching point of the frame's samples.
  const uint32_t frameCycles = log->frameLength;
  const uint32_t count = std::min<uint32_t>(log->count, kPsgLogEntries);
  uint32_t next = 0;
  auto writeTime = [&](uint32_t index) {
    const uint32_t stamp = std::min(log->stamps[index], frameCycles);
    const uint64_t time = frameCycles == 0 ? 0
                                           : static_cast<uint64_t>(frameCycles - stamp) * samples * frame.clock /
                                                 frameCycles;
    When when{static_cast<int32_t>(time / frame.clock), static_cast<uint32_t>(time % frame.clock)};
    if (when.sample >= samples) when = When{samples - 1, 0};
    return when;
  };

  When now{0, 0};
  for (int32_t blockStart = 0; blockStart < samples; blockStart += kStepBufferSamples - kStepTaps) {
    const int32_t blockEnd = std::min(samples, blockStart + kStepBufferSamples - kStepTaps);
    frame.blockStart = blockStart;
    const When end{blockEnd, 0};
    while (next < count) {
      When when = writeTime(next);
      if (Before(when, now)) when = now;  // log order stands
      if (!Before(when, end)) break;
      frame.RunUntil(when);
      now = when;
      PsgWriteRegister(state, log->bytes[next++]);
      for (int c = 0; c < 4; c++) frame.Change(c, frame.LevelOf(c), now);
    }
    frame.RunUntil(end);
    now = end;

    const int32_t n = blockEnd - blockStart;
    int16_t* out = output + static_cast<size_t>(blockStart) * stride;
    if (twoSides) {
      ReadSteps(&state->sides[0], &state->sides[1], n, [out](int32_t i, int32_t first, int32_t second) {
        out[2 * i] = OutputSample(first);
        out[2 * i + 1] = OutputSample(second);
      });
    } else {
      ReadSteps(&state->sides[0], n, [out, stride](int32_t i, int32_t level) { out[i * stride] = OutputSample(level); });
    }
  }
  // Writes stamped past the end still take effect, at the frame's end.
  for (; next < count; next++) PsgWriteRegister(state, log->bytes[next]);

  // The waits carried into the next frame.
  auto waitAfter = [&](When when) {
    const int64_t time = static_cast<int64_t>(when.sample - samples) * frame.clock + when.units;
    return static_cast<uint32_t>(std::max<int64_t>(time, 0));
  };
  for (int t = 0; t < 3; t++) {
    state->toneWait[t] = waitAfter(frame.next[t]);
    const uint32_t progress = ProgressOfWait(state->toneWait[t], ToneWaitLength(state, t));
    state->tonePhase[t] = (state->tonePhase[t] & ~(kProgressUnits - 1)) | progress;
  }
  state->noiseWait = waitAfter(frame.next[3]);
  const uint32_t progress = ProgressOfWait(state->noiseWait, NoiseWaitLength(state));
  state->noisePhase = (state->noisePhase & ~(kProgressUnits - 1)) | progress;
}

void PsgStateToBytes(const PsgState& state, uint8_t* bytes) {
  std::memset(bytes, 0, kPsgStateBytes);
  bytes[0] = state.latchedRegister;
  for (int t = 0; t < 3; t++) {
    bytes[1 + 2 * t] = state.periodLow[t];
    bytes[2 + 2 * t] = state.periodHigh[t];
    bytes[9 + t] = kAmplitudeCodes[state.attenuation[t] & 15];
    PutStored32(bytes + 16 + 4 * t, static_cast<uint32_t>(state.toneStep[t]));
    PutStored32(bytes + 32 + 4 * t, state.tonePhase[t]);
  }
  bytes[7] = state.noiseControl;
  bytes[12] = kAmplitudeCodes[state.attenuation[3] & 15] >> 1;
  // The halved codes of the noise's 12 and 14 are those of 13 and 15: those
  // two are kept exactly in a byte older builds leave 0 (and so does every
  // other attenuation).
  const uint8_t noise = state.attenuation[3] & 15;
  if (noise == 12 || noise == 14) bytes[13] = static_cast<uint8_t>(kExactNoiseMark | noise);
  PutStored32(bytes + 28, static_cast<uint32_t>(state.noiseStep));
  PutStored32(bytes + 44, state.noisePhase);
  PutStored32(bytes + 48, static_cast<uint32_t>(state.stepNumerator));
  PutStored32(bytes + 52, state.noiseShift);
  PutStored32(bytes + 56, state.noiseOutput);
  PutStored32(bytes + 60, state.noiseFeedback);
  PutStored32(bytes + 64, state.clock);
}

void PsgStateFromBytes(PsgState* state, const uint8_t* bytes) {
  state->latchedRegister = bytes[0] & 7;
  for (int t = 0; t < 3; t++) {
    state->periodLow[t] = bytes[1 + 2 * t];
    state->periodHigh[t] = bytes[2 + 2 * t];
    state->attenuation[t] = static_cast<uint8_t>(AttenuationOfCode(bytes[9 + t], false));
    state->toneStep[t] = static_cast<int32_t>(GetStored32(bytes + 16 + 4 * t));
    state->tonePhase[t] = GetStored32(bytes + 32 + 4 * t);
  }
  state->noiseControl = bytes[7];
  state->attenuation[3] = (bytes[13] & kExactNoiseMark)
                              ? static_cast<uint8_t>(bytes[13] & 15)
                              : static_cast<uint8_t>(AttenuationOfCode(bytes[12], true));
  state->noiseStep = static_cast<int32_t>(GetStored32(bytes + 28));
  state->noisePhase = GetStored32(bytes + 44);
  state->stepNumerator = static_cast<int32_t>(GetStored32(bytes + 48));
  state->noiseShift = GetStored32(bytes + 52);
  state->noiseOutput = GetStored32(bytes + 56);
  state->noiseFeedback = GetStored32(bytes + 60);
  state->clock = GetStored32(bytes + 64);
  // The counters' waits from how far the phases say they have run.
  for (int t = 0; t < 3; t++) state->toneWait[t] = WaitOfProgress(state->tonePhase[t], ToneWaitLength(state, t));
  state->noiseWait = WaitOfProgress(state->noisePhase, NoiseWaitLength(state));
}

void PsgWaitsToBytes(const PsgState& state, uint8_t* bytes) {
  for (int t = 0; t < 3; t++) PutStored32(bytes + 4 * t, state.toneWait[t]);
  PutStored32(bytes + 12, state.noiseWait);
}

void PsgWaitsFromBytes(PsgState* state, const uint8_t* bytes) {
  for (int t = 0; t < 3; t++) state->toneWait[t] = GetStored32(bytes + 4 * t);
  state->noiseWait = GetStored32(bytes + 12);
}

void PsgOutputToBytes(const PsgState& state, uint8_t* bytes) {
  uint8_t* at = bytes;
  for (int side = 0; side < 2; side++) {
    for (int c = 0; c < 4; c++, at += 4) PutStored32(at, static_cast<uint32_t>(state.contribution[side][c]));
  }
  for (const StepBuffer& buffer : state.sides) {
    PutStored32(at, buffer.sum);
    at += 4;
    for (uint32_t i = 0; i < kPsgOutputCarried; i++, at += 4) PutStored32(at, buffer.spread[i]);
  }
}

void PsgOutputFromBytes(PsgState* state, const uint8_t* bytes) {
  const uint8_t* at = bytes;
  for (int side = 0; side < 2; side++) {
    for (int c = 0; c < 4; c++, at += 4) state->contribution[side][c] = static_cast<int32_t>(GetStored32(at));
  }
  for (StepBuffer& buffer : state->sides) {
    ClearStepBuffer(&buffer);
    buffer.sum = GetStored32(at);
    at += 4;
    for (uint32_t i = 0; i < kPsgOutputCarried; i++, at += 4) buffer.spread[i] = GetStored32(at);
  }
}
