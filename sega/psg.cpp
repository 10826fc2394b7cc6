#include "sega/psg.h"

#include <cstring>

#include "host/state_encoding.h"

PsgState* psgState = nullptr;
PsgWriteLog* psgWriteLog = nullptr;
uint8_t ggStereo = 0xFF;

namespace {

const uint8_t kVolumeTable[16] = {63, 56, 51, 46, 41, 36, 30, 25, 20, 15, 10, 5, 3, 2, 1, 0};

void SetToneStep(PsgState* state, int tone) {
  const int period = state->periodLow[tone] + 16 * state->periodHigh[tone];
  if (period < 2) {
    // A period this short holds the output high: a constant level.
    state->toneStep[tone] = 0;
    state->tonePhase[tone] = 0x4000;
  } else {
    state->toneStep[tone] = state->stepNumerator / period;
  }
}

}  // namespace

void PsgSetup(PsgState* state, int clock, int sampleRate) {
  *state = PsgState{};
  state->stepNumerator =
      static_cast<int32_t>(static_cast<double>(clock) * 44100.0 / (sampleRate * 43.28289));
  state->noiseShift = 1;
  state->clock = static_cast<uint32_t>(clock);
}

void PsgWriteRegister(PsgState* state, uint8_t value) {
  if (value & 0x80) {
    const int reg = (value >> 4) & 7;
    state->latchedRegister = static_cast<uint8_t>(reg);
    switch (reg) {
      case 0: case 2: case 4:
        // The new period takes effect with the next data byte.
        state->periodLow[reg >> 1] = value & 0x0F;
        break;
      case 1: case 3: case 5:
        state->toneAmplitude[reg >> 1] = kVolumeTable[value & 0x0F];
        break;
      case 6:
        state->noiseControl = value;
        state->noiseFeedback = (value & 0x04) ? 0x14002 : 0x8000;
        state->noiseShift = 0x0F35;
        break;
      default:
        state->noiseAmplitude = kVolumeTable[value & 0x0F] >> 1;
        break;
    }
    return;
  }
  const int reg = state->latchedRegister & 7;
  if (reg == 0 || reg == 2 || reg == 4) {
    state->periodHigh[reg >> 1] = value & 0x3F;
    SetToneStep(state, reg >> 1);
  }
}

void PsgLogWrite(PsgWriteLog* log, uint32_t stamp, uint8_t value) {
  if (log->count >= kPsgLogEntries) return;  // a frame's cycles never fill it
  log->stamps[log->count] = stamp;
  log->bytes[log->count] = value;
  log->count++;
}

namespace {

// The channels of the frame in locals (the output bytes could alias the
// state), with each channel's amplitude already cut to the sides it sounds
// on. A replayed write goes through the state and is picked up again.
struct Channels {
  uint32_t phase[4], step[4];
  uint32_t first[4], second[4];  // amplitude on the first and second side, or 0
  uint32_t noiseShift, noiseOutput, noiseFeedback;

  void Load(const PsgState* state, unsigned mask) {
    uint32_t amplitude[4];
    for (int c = 0; c < 3; c++) {
      phase[c] = state->tonePhase[c];
      step[c] = static_cast<uint32_t>(state->toneStep[c]);
      amplitude[c] = state->toneAmplitude[c];
    }
    phase[3] = state->noisePhase;
    step[3] = static_cast<uint32_t>(state->noiseStep);
    amplitude[3] = state->noiseAmplitude;
    for (int c = 0; c < 4; c++) {
      first[c] = (mask & (1u << c)) ? amplitude[c] : 0;
      second[c] = (mask & (0x10u << c)) ? amplitude[c] : 0;
    }
    noiseShift = state->noiseShift;
    noiseOutput = state->noiseOutput;
    noiseFeedback = state->noiseFeedback;
  }

  void Store(PsgState* state) const {
    for (int c = 0; c < 3; c++) state->tonePhase[c] = phase[c];
    state->noisePhase = phase[3];
    state->noiseShift = noiseShift;
    state->noiseOutput = noiseOutput;
  }
};

// One sample every `stride` bytes; a second side only in stereo.
template <bool stereo>
void RenderSamples(PsgState* state, uint8_t* output, int length, int stride, unsigned mask, PsgWriteLog* log,
                   uint32_t perSample) {
  // Positions count down in 1/256 cycles, as the stamps do in cycles.
  uint32_t pos = log->frameLength * 256u;
  const uint32_t count = log->count < kPsgLogEntries ? log->count : kPsgLogEntries;
  uint32_t next = 0;
  Channels ch;
  ch.Load(state, mask);
  for (int o = 0; o + stride <= length; o += stride) {
    if (next < count && (pos >> 16) <= (log->stamps[next] >> 8)) {
      ch.Store(state);
      do {
        PsgWriteRegister(state, log->bytes[next]);
        next++;
      } while (next < count && (pos >> 16) <= (log->stamps[next] >> 8));
      ch.Load(state, mask);
    }
    pos -= perSample;

    // 0 or all ones: the channel's output is high.
    uint32_t on[4];
    ch.phase[0] += ch.step[0];
    ch.phase[1] += ch.step[1];
    ch.phase[2] += ch.step[2];
    on[0] = 0u - ((ch.phase[0] >> 14) & 1);
    on[1] = 0u - ((ch.phase[1] >> 14) & 1);
    on[2] = 0u - ((ch.phase[2] >> 14) & 1);
    ch.phase[3] += ch.step[3];
    if (ch.phase[3] & 0x4000) {
      if (ch.noiseShift & 1) ch.noiseShift ^= ch.noiseFeedback;
      ch.noiseShift >>= 1;
      if (ch.noiseShift & 1) ch.noiseOutput ^= 1;
    }
    on[3] = ch.noiseOutput == 1 ? ~0u : 0u;

    output[o] = static_cast<uint8_t>((ch.first[0] & on[0]) + (ch.first[1] & on[1]) + (ch.first[2] & on[2]) +
                                     (ch.first[3] & on[3]));
    if (stereo) {
      output[o + 1] = static_cast<uint8_t>((ch.second[0] & on[0]) + (ch.second[1] & on[1]) +
                                           (ch.second[2] & on[2]) + (ch.second[3] & on[3]));
    }
  }
  ch.Store(state);
}

}  // namespace

void PsgRenderFrame(PsgState* state, uint8_t* output, int length, uint8_t stereo, int channels,
                    PsgWriteLog* log) {
  std::memset(output, 0, length);
  const unsigned mask = channels == 1 ? ((stereo & 0x0F) | (stereo >> 4)) : stereo;

  switch (state->noiseControl & 3) {
    case 0: state->noiseStep = state->stepNumerator / 512; break;
    case 1: state->noiseStep = state->stepNumerator / 1024; break;
    case 2: state->noiseStep = state->stepNumerator / 2048; break;
    default: state->noiseStep = static_cast<int32_t>(2u * static_cast<uint32_t>(state->toneStep[2])); break;
  }

  const int samples = length / channels;
  if (samples <= 0) return;
  const uint32_t perSample = log->frameLength * 256u / static_cast<uint32_t>(samples);
  if (channels == 2)
    RenderSamples<true>(state, output, length, 2, mask, log, perSample);
  else
    RenderSamples<false>(state, output, length, channels, mask, log, perSample);
}

void PsgStateToBytes(const PsgState& state, uint8_t* bytes) {
  std::memset(bytes, 0, kPsgStateBytes);
  bytes[0] = state.latchedRegister;
  for (int t = 0; t < 3; t++) {
    bytes[1 + 2 * t] = state.periodLow[t];
    bytes[2 + 2 * t] = state.periodHigh[t];
    bytes[9 + t] = state.toneAmplitude[t];
    PutStored32(bytes + 16 + 4 * t, static_cast<uint32_t>(state.toneStep[t]));
    PutStored32(bytes + 32 + 4 * t, state.tonePhase[t]);
  }
  bytes[7] = state.noiseControl;
  bytes[12] = state.noiseAmplitude;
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
    state->toneAmplitude[t] = bytes[9 + t];
    state->toneStep[t] = static_cast<int32_t>(GetStored32(bytes + 16 + 4 * t));
    state->tonePhase[t] = GetStored32(bytes + 32 + 4 * t);
  }
  state->noiseControl = bytes[7];
  state->noiseAmplitude = bytes[12];
  state->noiseStep = static_cast<int32_t>(GetStored32(bytes + 28));
  state->noisePhase = GetStored32(bytes + 44);
  state->stepNumerator = static_cast<int32_t>(GetStored32(bytes + 48));
  state->noiseShift = GetStored32(bytes + 52);
  state->noiseOutput = GetStored32(bytes + 56);
  state->noiseFeedback = GetStored32(bytes + 60);
  state->clock = GetStored32(bytes + 64);
}
