// The programmable sound generator: three square-wave tones and a noise
// channel. Writes made during a frame are logged with cycle stamps and
// replayed while the frame's samples are generated after it.
#pragma once

#include <cstdint>

constexpr int kPsgStateBytes = 68;  // the saved layout
constexpr int kPsgLogEntries = 16384;

struct PsgState {
  uint8_t latchedRegister;  // 0-7
  uint8_t periodLow[3];     // tone period, low 4 bits
  uint8_t periodHigh[3];    // tone period, high 6 bits
  uint8_t noiseControl;     // the whole latch byte last written to register 6
  uint8_t toneAmplitude[3];
  uint8_t noiseAmplitude;   // half the volume table value
  int32_t toneStep[3];      // phase increment per sample
  int32_t noiseStep;
  uint32_t tonePhase[3];    // the output is high while bit 14 is set
  uint32_t noisePhase;
  int32_t stepNumerator;    // K: step = K / period
  uint32_t noiseShift;
  uint32_t noiseOutput;     // 0 or 1
  uint32_t noiseFeedback;   // 0x14002 white, 0x8000 periodic
  uint32_t clock;           // chip clock in Hz
};

// Sound-register writes of one frame with the cycles of the frame still to
// run when each was made.
struct PsgWriteLog {
  uint32_t count;
  uint32_t frameLength;  // cycles
  uint32_t stamps[kPsgLogEntries];
  uint8_t bytes[kPsgLogEntries];
};

extern PsgState* psgState;        // owned by the frame loop during a run
extern PsgWriteLog* psgWriteLog;  // owned by the frame loop during a run
extern uint8_t ggStereo;          // Game Gear port 6: bits 0-3 first channel, 4-7 second

void PsgSetup(PsgState* state, int clock, int sampleRate);
void PsgWriteRegister(PsgState* state, uint8_t value);
void PsgRenderFrame(PsgState* state, uint8_t* output, int length, uint8_t stereo, int channels,
                    PsgWriteLog* log);
void PsgLogWrite(PsgWriteLog* log, uint32_t stamp, uint8_t value);

// The 68-byte layout of the state files, little-endian.
void PsgStateToBytes(const PsgState& state, uint8_t* bytes);
void PsgStateFromBytes(PsgState* state, const uint8_t* bytes);
