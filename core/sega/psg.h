// The programmable sound generator: three square-wave tones and a noise
// channel. Writes made during a frame are logged with cycle stamps and
// replayed, at the times their stamps give, while the frame's samples are
// made after it.
//
// Each channel runs as the chip's counters do: a tone's output flips every
// `period` ticks of clock / 16 (3579545 / (32 period) Hz), the noise register
// shifts every 32, 64 or 128 ticks, or once per tone 2 period. Times are
// kept exactly, in units of 1 / sampleRate of a clock cycle: one output
// sample is `clock` units, one tick 16 x sampleRate units.
//
// The output is band-limited signed 16-bit, silence 0: a channel at
// attenuation 0, tone or noise, swings 8192 either side of it, a quarter of
// the range, so the four together just fill it.
#pragma once

#include <cstdint>

#include "core/band_limited_steps.h"

constexpr int kPsgClockHz = 3579545;  // the console's Z80 clock drives the chip
constexpr int kPsgStateBytes = 68;    // the saved layout
constexpr int kPsgLogEntries = 16384;

// The chip's registers and counters. The layout of the state files keeps
// the phase-accumulator form of older builds (see PsgStateToBytes); the
// counters' exact waits are derived from it when a state is loaded.
struct PsgState {
  uint8_t latchedRegister;  // 0-7
  uint8_t periodLow[3];     // tone period, low 4 bits
  uint8_t periodHigh[3];    // tone period, high 6 bits
  uint8_t noiseControl;     // the whole latch byte last written to register 6
  uint8_t attenuation[4];   // tones 0-2 and noise: 2 dB a step, 15 off
  int32_t toneStep[3];      // the file's phase steps: stepNumerator / period
  int32_t noiseStep;
  uint32_t tonePhase[3];    // bit 14 the tone's output; bits 0-13 how far its wait has run, of 16384
  uint32_t noisePhase;      // bits 0-13 how far the wait for the next shift has run
  int32_t stepNumerator;    // K of the file's phase steps
  uint32_t noiseShift;
  uint32_t noiseOutput;     // 0 or 1
  uint32_t noiseFeedback;   // 0x14002 white, 0x8000 periodic
  uint32_t clock;           // chip clock in Hz
  uint32_t toneWait[3];     // time until the tone's output next flips
  uint32_t noiseWait;       // time until the noise register next shifts
  uint32_t tickTime = 16 * 44100;  // of one tick of the counters (16 clock cycles): 16 x the sample rate
  // The output sides, the first (the only one in mono) and the second: the
  // changes still being spread, and what each channel adds to each.
  StepBuffer sides[2];
  int32_t contribution[2][4];
};

// Sound-register writes of one frame with the cycles of the frame still to
// run when each was made.
struct PsgWriteLog {
  uint32_t count;
  uint32_t frameLength;  // cycles
  uint32_t stamps[kPsgLogEntries];
  uint8_t bytes[kPsgLogEntries];
};


// Sets the chip up for a game run; the output starts silent.
void PsgSetup(PsgState* state, int clock, int sampleRate);
void PsgWriteRegister(PsgState* state, uint8_t value);
// Writes length signed 16-bit samples, silence 0: one per sample with one
// channel, pairs with two.
void PsgRenderFrame(PsgState* state, int16_t* output, int length, uint8_t stereo, int channels,
                    PsgWriteLog* log);
void PsgLogWrite(PsgWriteLog* log, uint32_t stamp, uint8_t value);

// The 68-byte layout of the state files, little-endian: byte 0 the latched
// register, 1-6 the periods, 7 the noise control, 9-11 and 12 the
// attenuations as the amplitude codes 63, 56, 51, 46, 41, 36, 30, 25, 20,
// 15, 10, 5, 3, 2, 1, 0 (the noise's halved), 13 the noise's attenuation
// 12 or 14 with bit 7 set (else 0), 16-28 the phase steps, 32-44
// the phases, 48 stepNumerator, 52-64 the noise register, its output and
// feedback, the clock.
void PsgStateToBytes(const PsgState& state, uint8_t* bytes);
void PsgStateFromBytes(PsgState* state, const uint8_t* bytes);

// What the 68 bytes round off, kept exactly beside them: the counters'
// waits (the three tones', then the noise's, 32-bit words), read after the
// 68 bytes so they replace the waits derived from the phases.
constexpr uint32_t kPsgWaitsBytes = 16;
void PsgWaitsToBytes(const PsgState& state, uint8_t* bytes);
void PsgWaitsFromBytes(PsgState* state, const uint8_t* bytes);

// The output's carry-over between two frames: what each channel adds to
// each side (2 x 4 words), then for each side its running sum and the
// kStepTaps + 1 spread changes that spill into the next frame. Everything
// past those is clear between frames.
constexpr uint32_t kPsgOutputCarried = kStepTaps + 1;
constexpr uint32_t kPsgOutputBytes = 4 * (8 + 2 * (1 + kPsgOutputCarried));
void PsgOutputToBytes(const PsgState& state, uint8_t* bytes);
void PsgOutputFromBytes(PsgState* state, const uint8_t* bytes);
