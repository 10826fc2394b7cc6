// The wave-out stand-in: buffers queued in ring order and played by the audio
// callback, each with a done flag the callback sets when it has been played.
// The program polls the flags and the number of bytes still queued.
#pragma once

#include <atomic>
#include <cstdint>

struct WaveBuffer {
  uint8_t* data = nullptr;
  uint32_t length = 0;
  std::atomic<bool> done{false};
  bool prepared = false;
};

// Signed 16-bit PCM in the machine's byte order at `rate` with 1 or 2
// channels; a buffer's data and length are its bytes. Returns false when no
// device could be opened: writes are then lost (and still captured by --wav).
// The first failure of a run is told on standard error in one line with the
// audio library's reason; later opens in the same run do not try again.
bool WaveOutOpen(int rate, int channels);
void WaveOutPrepare(WaveBuffer* buffer);
void WaveOutUnprepare(WaveBuffer* buffer);
// Queues the buffer; its done flag is cleared now and set once played. With
// PlatformOptions::wavPath set its bytes are also appended to that file.
// The device starts playing once two buffers are queued, and after running
// dry it waits for two again, so one late buffer makes one gap. Every
// buffer queued is played, however long the device takes to start.
void WaveOutWrite(WaveBuffer* buffer);
// Stops playback and marks every queued buffer done.
void WaveOutReset();
void WaveOutClose();

// Bytes ahead of the player: written and not yet taken by the device, plus
// what is left of the device's last pull as it plays out at the rate (its
// own buffer). -1 when no device plays them (none open, none could be
// opened, headless, or the device has not started: fewer than two buffers
// since the open or since it ran dry).
int32_t WaveOutQueuedBytes();
// Samples per channel that the device takes at each pull (its own buffer);
// 0 without a device.
int32_t WaveOutPullSamples();
// Samples per channel a sound server holds beyond that pull, as far as it is
// known (PulseAudio: the latency it was asked for); 0 otherwise.
int32_t WaveOutServerSamples();
// Over the whole run: times the playing device found the queue empty.
uint32_t WaveOutUnderruns();
// True while a device opened with the start level queued has not begun to
// play (a sound server can take a second or two to start a stream), for at
// most 3 s after the open: the frames wait for it instead of making blocks
// that would find the ring full.
bool WaveOutStarting();

// Headless test hooks. While held, written buffers stay busy (done clear)
// until WaveOutFinishQueued marks one played: position 0 is the oldest still
// busy, higher positions finish out of turn. False when there is none there.
void WaveOutHoldBuffers(bool hold);
bool WaveOutFinishQueued(int position);
// A device driven by the (virtual) clock: from firstPullAfterMs after each
// open on it pulls `pullSamples` samples per channel every pullSamples /
// samplesPerSecond, through the same code as the audio callback, making the
// pulls that fell due whenever the wave-out is asked something.
// samplesPerSecond 0: off.
void WaveOutUseVirtualDevice(double samplesPerSecond, int pullSamples, double firstPullAfterMs = 0);
