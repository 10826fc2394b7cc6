// The Game Boy's four sound channels turned into signed 16-bit samples at 44100 Hz.
// Channels 1, 2 and 4 are generated twice per frame in half-frame blocks;
// channel 3 once per frame, replaying the frame's wave event log.
#pragma once

#include <cstdint>

// Generator state of the channels; the register-derived values live in
// gb.sound (gb_io.h).
struct GbSoundGenerator {
  uint32_t ch1Phase = 0;  // duty step = (phase >> 20) & 7
  uint32_t ch2Phase = 0;
  uint32_t ch3Phase = 0;  // sample position = (phase >> 19) & 0x3F
  int32_t ch4Phase = 0;   // noise table index = (phase >> 19, arithmetic) & mask
  uint8_t waveSamples[32] = {};  // wave RAM unpacked, 0-15 each
  uint8_t ch3Enabled = 0;        // channel 3 switch as last replayed from NR30
  uint8_t ch3Hold = 0;           // a replayed trigger holds records for one wave period
  uint32_t waveLineClock = 0;    // fraction of a line carried from frame to frame
};


// Phase step per output sample of an 11-bit frequency register value.
constexpr int32_t kGbPhaseStepNumerator = 24932352;

// Fills NoiseTable7 and NoiseTable15 (63 or 0 after each step of the 7-bit
// and 15-bit noise registers).
void BuildNoiseTables();

// Silence at the start of a game run. The samples are signed 16-bit,
// silence 0; each channel swings its level 0-15 either side of it (a square
// wave of volume 15 by 6720 with NR50 at 7), band-limited.
void GbSoundOutputStart();
// Writes n samples of channels 1, 2 and 4 (n mono, n pairs stereo).
void GbSoundHalfFrame(int16_t* destination, int32_t n);
// Adds channel 3 to the n samples at the destination and empties the log.
void GbWaveFrame(int16_t* destination, int32_t n);
