// The wave-out stand-in: buffers queued in ring order and played by the audio
// callback, each with a done flag the callback sets when it has been played.
// The program only polls the flag.
#pragma once

#include <atomic>
#include <cstdint>

struct WaveBuffer {
  uint8_t* data = nullptr;
  uint32_t length = 0;
  std::atomic<bool> done{false};
  bool prepared = false;
};

// 8-bit unsigned PCM at `rate` with 1 or 2 channels. Returns false when no
// device could be opened (then writes are silently lost).
bool WaveOutOpen(int rate, int channels);
void WaveOutPrepare(WaveBuffer* buffer);
void WaveOutUnprepare(WaveBuffer* buffer);
// Queues the buffer; its done flag is cleared now and set once played. With
// PlatformOptions::wavPath set its bytes are also appended to that file.
void WaveOutWrite(WaveBuffer* buffer);
// Stops playback and marks every queued buffer done.
void WaveOutReset();
void WaveOutClose();

// Headless test hooks: while held, written buffers stay busy (done clear)
// until WaveOutFinishQueued marks one played: position 0 is the oldest still
// busy, higher positions finish out of turn. False when there is none there.
void WaveOutHoldBuffers(bool hold);
bool WaveOutFinishQueued(int position);
