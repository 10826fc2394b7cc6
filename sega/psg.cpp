#include "sega/psg.h"

#include <cstring>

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

void Put32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; i++) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t Get32(const uint8_t* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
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
  // Positions count down in 1/256 cycles, as the stamps do in cycles.
  uint32_t pos = log->frameLength * 256u;
  const uint32_t perSample = pos / static_cast<uint32_t>(samples);
  const uint32_t count = log->count < kPsgLogEntries ? log->count : kPsgLogEntries;
  uint32_t next = 0;

  // 0xFF where a channel is enabled on a side: a sum of ANDs per sample.
  unsigned firstSide[4], secondSide[4];
  for (int c = 0; c < 4; c++) {
    firstSide[c] = (mask & (1u << c)) ? 0xFF : 0;
    secondSide[c] = (mask & (0x10u << c)) ? 0xFF : 0;
  }
  // The channels run in locals (the output bytes could alias the state);
  // a replayed write goes through the state and is picked up again.
  uint32_t phase[4], step[4], amplitude[4];
  uint32_t noiseShift = 0, noiseOutput = 0, noiseFeedback = 0;
  auto load = [&] {
    for (int c = 0; c < 3; c++) {
      phase[c] = state->tonePhase[c];
      step[c] = static_cast<uint32_t>(state->toneStep[c]);
      amplitude[c] = state->toneAmplitude[c];
    }
    phase[3] = state->noisePhase;
    step[3] = static_cast<uint32_t>(state->noiseStep);
    amplitude[3] = state->noiseAmplitude;
    noiseShift = state->noiseShift;
    noiseOutput = state->noiseOutput;
    noiseFeedback = state->noiseFeedback;
  };
  auto store = [&] {
    for (int c = 0; c < 3; c++) state->tonePhase[c] = phase[c];
    state->noisePhase = phase[3];
    state->noiseShift = noiseShift;
    state->noiseOutput = noiseOutput;
  };
  load();
  for (int o = 0; o + channels <= length; o += channels) {
    if (next < count && (pos >> 16) <= (log->stamps[next] >> 8)) {
      store();
      do {
        PsgWriteRegister(state, log->bytes[next]);
        next++;
      } while (next < count && (pos >> 16) <= (log->stamps[next] >> 8));
      load();
    }
    pos -= perSample;

    unsigned level[4];
    for (int c = 0; c < 3; c++) {
      phase[c] += step[c];
      level[c] = (phase[c] & 0x4000) ? amplitude[c] : 0;
    }
    phase[3] += step[3];
    if (phase[3] & 0x4000) {
      if (noiseShift & 1) noiseShift ^= noiseFeedback;
      noiseShift >>= 1;
      if (noiseShift & 1) noiseOutput ^= 1;
    }
    level[3] = noiseOutput == 1 ? amplitude[3] : 0;

    output[o] = static_cast<uint8_t>((level[0] & firstSide[0]) + (level[1] & firstSide[1]) +
                                     (level[2] & firstSide[2]) + (level[3] & firstSide[3]));
    if (channels == 2) {
      output[o + 1] = static_cast<uint8_t>((level[0] & secondSide[0]) + (level[1] & secondSide[1]) +
                                           (level[2] & secondSide[2]) + (level[3] & secondSide[3]));
    }
  }
  store();
}

void PsgStateToBytes(const PsgState& state, uint8_t* bytes) {
  std::memset(bytes, 0, kPsgStateBytes);
  bytes[0] = state.latchedRegister;
  for (int t = 0; t < 3; t++) {
    bytes[1 + 2 * t] = state.periodLow[t];
    bytes[2 + 2 * t] = state.periodHigh[t];
    bytes[9 + t] = state.toneAmplitude[t];
    Put32(bytes + 16 + 4 * t, static_cast<uint32_t>(state.toneStep[t]));
    Put32(bytes + 32 + 4 * t, state.tonePhase[t]);
  }
  bytes[7] = state.noiseControl;
  bytes[12] = state.noiseAmplitude;
  Put32(bytes + 28, static_cast<uint32_t>(state.noiseStep));
  Put32(bytes + 44, state.noisePhase);
  Put32(bytes + 48, static_cast<uint32_t>(state.stepNumerator));
  Put32(bytes + 52, state.noiseShift);
  Put32(bytes + 56, state.noiseOutput);
  Put32(bytes + 60, state.noiseFeedback);
  Put32(bytes + 64, state.clock);
}

void PsgStateFromBytes(PsgState* state, const uint8_t* bytes) {
  state->latchedRegister = bytes[0] & 7;
  for (int t = 0; t < 3; t++) {
    state->periodLow[t] = bytes[1 + 2 * t];
    state->periodHigh[t] = bytes[2 + 2 * t];
    state->toneAmplitude[t] = bytes[9 + t];
    state->toneStep[t] = static_cast<int32_t>(Get32(bytes + 16 + 4 * t));
    state->tonePhase[t] = Get32(bytes + 32 + 4 * t);
  }
  state->noiseControl = bytes[7];
  state->noiseAmplitude = bytes[12];
  state->noiseStep = static_cast<int32_t>(Get32(bytes + 28));
  state->noisePhase = Get32(bytes + 44);
  state->stepNumerator = static_cast<int32_t>(Get32(bytes + 48));
  state->noiseShift = Get32(bytes + 52);
  state->noiseOutput = Get32(bytes + 56);
  state->noiseFeedback = Get32(bytes + 60);
  state->clock = Get32(bytes + 64);
}
