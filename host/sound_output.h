// Sound output: the producers write a frame of signed 16-bit samples into
// block 0 of SoundBuffer at pendingSamples; the hand-off carries it into the
// wave-out ring of 16 buffers, or drops it when the ring is busy. Only a few
// blocks are kept queued ahead of the device (the frame pacing holds the
// queue near soundQueueTarget), so the sound is heard soon after its frame.
#pragma once

#include <cstdint>
#include <string>

#include "core/machine_face.h"  // kSampleRate

// The most sound queued ahead of the player, the device's and the sound
// server's buffers included.
constexpr int kSoundMaxLatencyMs = 60;

extern int16_t* SoundBuffer;     // 17 blocks of soundBlockLength samples, or nullptr when closed
extern int32_t soundBlockLength; // L, samples of both channels: 744 mono, 1484 stereo at 44100 Hz and 60 frames
extern int32_t pendingSamples;   // samples in block 0 not yet handed over
extern int32_t nextHeader;       // the ring buffer filled next, 0..15

// The open output, in samples per channel: a block (744 mono, 742 stereo),
// and the queue levels ahead of the player. A frame must start with at
// least soundQueueLow queued, so that the device cannot run dry while it
// runs; the pacing aims at soundQueueTarget; a block that would take the
// queue past soundQueueLimit (with throttle off: past what a throttled frame
// leaves) finds the ring busy. Repeated underruns (a loaded machine) raise
// the levels by up to four blocks; they come down again once it is calm.
extern int32_t soundBlockSamples;
extern int32_t soundQueueLow;
extern int32_t soundQueueTarget;
extern int32_t soundQueueLimit;
extern int32_t soundRate;
// Blocks dropped by the second hand-off over the whole run.
extern uint32_t soundDroppedBlocks;
// Milliseconds the frames waited for a device to begin playing, over the
// whole run.
extern double soundStartWaitMs;

// L for a rate, frame rate and channel count.
int32_t SoundBlockLength(int rate, int framesPerSecond, int channels);
void SoundOpen(int rate, int framesPerSecond, int channels);
void SoundHandOff(bool force);
// The player's volume on `count` signed 16-bit samples, in place (100: as they are).
void ScaleVolume(int16_t* samples, int32_t count, uint32_t percent);
void SoundClose();

// Samples per channel queued ahead of the player (the device's own buffer
// included), or -1 when no device plays this game's sound (sound off,
// closed, no device).
int32_t SoundQueuedSamples();

// Whether the device has its first blocks and has not begun to play them;
// the frame pacing waits for it (for at most 3 s after the open).
bool SoundDeviceStarting();

// For --stats: "sound queue_ms=MIN/AVG/MAX dropped=N underruns=M
// start_wait_ms=W": the queue (the device's and the server's buffers
// included) right after each block handed to a playing device, the blocks
// made and never played (dropped by the hand-off for want of room), the
// times the device ran dry and how long the frames waited for it to begin;
// empty when no device played.
std::string SoundStatsLine();
