// Sound output: the producers write a frame of 8-bit unsigned samples into
// block 0 of SoundBuffer at pendingBytes; the hand-off carries it into the
// wave-out ring of 16 buffers, or drops it when the ring is busy.
#pragma once

#include <cstdint>

extern uint8_t* SoundBuffer;     // 17 blocks of soundBlockLength bytes, or nullptr when closed
extern int32_t soundBlockLength; // L: 744 mono, 1484 stereo at 44100 Hz and 60 frames
extern int32_t pendingBytes;     // bytes in block 0 not yet handed over
extern int32_t nextHeader;       // the ring buffer filled next, 0..15

// L for a rate, frame rate and channel count.
int32_t SoundBlockLength(int rate, int framesPerSecond, int channels);
void SoundOpen(int rate, int framesPerSecond, int channels);
void SoundHandOff(bool force);
void SoundClose();
