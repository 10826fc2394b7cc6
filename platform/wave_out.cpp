// The wave-out stand-in. SDL backend: the audio callback plays the queued
// buffers in order and sets each one's done flag once its last byte has gone
// out. Headless backend: a written buffer is done at once, unless a test
// holds the buffers busy or plays them on a virtual device. Both feed the
// --wav capture.
#include "platform/wave_out.h"

#include <SDL.h>
#include <stdlib.h>  // setenv

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/library_messages.h"

namespace {

// More than the sound output's 16, so a full ring always fits.
constexpr int kQueueSlots = 64;
// The device's own buffer: small, since every sample in it is heard late.
constexpr int kDevicePullSamples = 256;
// Through PulseAudio SDL asks the server to buffer just one pull, which a
// busy machine misses now and then (a gap in the sound); 15 ms ride over
// that. A value the user has set stays.
constexpr const char* kPulseLatencyMs = "15";
// Playing starts (and starts again after running dry) with this many
// buffers queued, so that the next one comes before these run out.
constexpr int kStartBuffers = 2;
// A device that has not begun to play this long after the open (a sound
// server may take a second or two to start a stream) is not waited for.
constexpr double kStartWaitMs = 3000;
constexpr int kSampleBytes = 2;  // signed 16-bit, silence 0

struct PlayQueue {
  WaveBuffer* slots[kQueueSlots];
  int first = 0;
  int count = 0;
  uint32_t playedOfFirst = 0;  // bytes of the first buffer already played
  int64_t queuedBytes = 0;     // written and not yet taken by the device
  bool playing = false;        // started, and not run dry since
  bool playedSinceOpen = false;
  double openedAt = 0;         // clock time of the open
  double lastPullAt = 0;       // clock time of the device's last pull
  int lastPullBytes = 0;       // and its size
};

PlayQueue playQueue;  // guarded by the audio device lock in the SDL backend
SDL_AudioDeviceID device = 0;
int32_t devicePullSamples = 0;
int32_t serverSamples = 0;  // what a sound server holds beyond the device's pull
bool waveOpen = false;
int openChannels = 1;
double bytesPerMs = 88.2;  // the device plays this many bytes a millisecond
bool holdBuffers = false;
bool deviceFailed = false;  // this run found no device: do not ask again
// Over the whole run, under the lock.
uint32_t underruns = 0;

struct VirtualDevice {
  double samplesPerMs = 0;  // 0: off
  int pullSamples = 0;
  double nextPull = 0;  // clock time of the next pull
  double firstPullAfterMs = 0;
  std::vector<uint8_t> scratch;
} virtualDevice;

bool VirtualDeviceOn() { return virtualDevice.samplesPerMs > 0; }
// A device takes the samples at its own pace (SDL's, or the virtual one).
bool DevicePulls() { return device || (waveOpen && VirtualDeviceOn()); }

void PopFirst() {
  WaveBuffer* buffer = playQueue.slots[playQueue.first];
  playQueue.queuedBytes -= buffer->length - playQueue.playedOfFirst;
  buffer->done.store(true, std::memory_order_release);
  playQueue.first = (playQueue.first + 1) % kQueueSlots;
  playQueue.count--;
  playQueue.playedOfFirst = 0;
}

void Push(WaveBuffer* buffer) {
  if (playQueue.count == kQueueSlots) {  // cannot happen with a ring of 16
    buffer->done.store(true, std::memory_order_release);
    return;
  }
  playQueue.slots[(playQueue.first + playQueue.count) % kQueueSlots] = buffer;
  playQueue.count++;
  playQueue.queuedBytes += buffer->length;
}

void MarkAllDone() {
  while (playQueue.count) PopFirst();
  playQueue.playing = false;
}

// One pull of the device at clock time `at`: `length` bytes from the queue;
// silence before the start and after running dry.
void PlayInto(uint8_t* stream, int length, double at) {
  playQueue.lastPullAt = at;
  playQueue.lastPullBytes = length;
  if (!playQueue.playing) {
    if (playQueue.count < kStartBuffers) {
      std::memset(stream, 0, static_cast<size_t>(length));
      return;
    }
    playQueue.playing = true;
    playQueue.playedSinceOpen = true;
  }
  while (length > 0) {
    if (!playQueue.count) {
      std::memset(stream, 0, static_cast<size_t>(length));
      playQueue.playing = false;
      underruns++;
      return;
    }
    WaveBuffer* buffer = playQueue.slots[playQueue.first];
    uint32_t left = buffer->length - playQueue.playedOfFirst;
    uint32_t take = left < static_cast<uint32_t>(length) ? left : static_cast<uint32_t>(length);
    std::memcpy(stream, buffer->data + playQueue.playedOfFirst, take);
    stream += take;
    length -= static_cast<int>(take);
    playQueue.playedOfFirst += take;
    playQueue.queuedBytes -= take;
    if (playQueue.playedOfFirst >= buffer->length) PopFirst();
  }
}

void SDLCALL AudioCallback(void*, Uint8* stream, int length) { PlayInto(stream, length, ClockMs()); }

// The virtual device makes the pulls that fell due since it was last asked:
// nothing else changes the queue in between, so this is exact.
void CatchUpVirtualDevice() {
  if (!waveOpen || !VirtualDeviceOn()) return;
  double now = ClockMs();
  int bytes = virtualDevice.pullSamples * openChannels * kSampleBytes;
  virtualDevice.scratch.resize(static_cast<size_t>(bytes));
  while (virtualDevice.nextPull <= now) {
    PlayInto(virtualDevice.scratch.data(), bytes, virtualDevice.nextPull);
    virtualDevice.nextPull += virtualDevice.pullSamples / virtualDevice.samplesPerMs;
  }
}

void Lock() {
  if (device) SDL_LockAudioDevice(device);
  CatchUpVirtualDevice();
}
void Unlock() {
  if (device) SDL_UnlockAudioDevice(device);
}

bool OpenSdlDevice(int rate, int channels) {
  if (deviceFailed) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = static_cast<Uint8>(channels);
  wanted.samples = kDevicePullSamples;
  wanted.callback = AudioCallback;
  SDL_AudioSpec obtained{};
  setenv("PULSE_LATENCY_MSEC", kPulseLatencyMs, 0);
  const int hush = BeginLibraryHush();
  if (SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);  // SDL converts when it must
  EndLibraryHush(hush);
  if (!device) {
    deviceFailed = true;
    std::fprintf(stderr, "tavrix: no sound (the game runs silent): %s\n", SDL_GetError());
    return false;
  }
  devicePullSamples = obtained.samples;
  // PulseAudio holds about the latency it was asked for, the pull included.
  const char* driver = SDL_GetCurrentAudioDriver();
  const char* latency = std::getenv("PULSE_LATENCY_MSEC");
  if (driver && std::strcmp(driver, "pulseaudio") == 0 && latency) {
    long ms = std::clamp(std::strtol(latency, nullptr, 10), 0L, 10000L);  // as the user may have set it
    long samples = ms * rate / 1000 - devicePullSamples;
    serverSamples = samples > 0 ? static_cast<int32_t>(samples) : 0;
  }
  SDL_PauseAudioDevice(device, 0);
  return true;
}

}  // namespace

bool WaveOutOpen(int rate, int channels) {
  WaveOutClose();
  waveOpen = true;
  openChannels = channels;
  bytesPerMs = rate * channels * kSampleBytes / 1000.0;
  playQueue = PlayQueue{};
  playQueue.lastPullAt = ClockMs();
  playQueue.openedAt = playQueue.lastPullAt;
  devicePullSamples = 0;
  serverSamples = 0;
  WavCaptureFormat(rate, channels);
  if (platformBackend == PlatformBackend::Headless) {
    if (VirtualDeviceOn()) {
      devicePullSamples = virtualDevice.pullSamples;
      virtualDevice.nextPull = ClockMs() + virtualDevice.firstPullAfterMs;
    }
    return true;
  }
  return OpenSdlDevice(rate, channels);
}

void WaveOutPrepare(WaveBuffer* buffer) { buffer->prepared = true; }

void WaveOutUnprepare(WaveBuffer* buffer) { buffer->prepared = false; }

void WaveOutWrite(WaveBuffer* buffer) {
  if (!buffer->data || !buffer->length) {
    buffer->done.store(true, std::memory_order_release);
    return;
  }
  if (waveOpen)
    WavCaptureAppend(reinterpret_cast<const int16_t*>(buffer->data), buffer->length / kSampleBytes, openChannels);
  buffer->done.store(false, std::memory_order_release);
  if (waveOpen && (DevicePulls() || holdBuffers)) {
    Lock();
    Push(buffer);
    Unlock();
  } else {
    // Headless, or no device could be opened: the samples go nowhere.
    buffer->done.store(true, std::memory_order_release);
  }
}

void WaveOutReset() {
  Lock();
  MarkAllDone();
  Unlock();
}

void WaveOutClose() {
  if (!waveOpen) return;
  WaveOutReset();
  if (device) SDL_CloseAudioDevice(device);
  device = 0;
  devicePullSamples = 0;
  serverSamples = 0;
  waveOpen = false;
  WavCaptureFlush();
}

int32_t WaveOutQueuedBytes() {
  if (!waveOpen || !(DevicePulls() || holdBuffers)) return -1;
  Lock();
  if (DevicePulls() && !playQueue.playing) {
    Unlock();
    return -1;  // starting: nothing plays yet
  }
  // The device's last pull is still playing out of its own buffer.
  double inDevice = playQueue.lastPullBytes - (ClockMs() - playQueue.lastPullAt) * bytesPerMs;
  int64_t ahead = playQueue.queuedBytes + (inDevice > 0 ? std::llround(inDevice) : 0);
  Unlock();
  return static_cast<int32_t>(ahead);
}

int32_t WaveOutPullSamples() { return waveOpen ? devicePullSamples : 0; }

int32_t WaveOutServerSamples() { return waveOpen ? serverSamples : 0; }

uint32_t WaveOutUnderruns() {
  Lock();
  uint32_t count = underruns;
  Unlock();
  return count;
}

bool WaveOutStarting() {
  if (!waveOpen || !DevicePulls()) return false;
  Lock();
  bool starting = !playQueue.playedSinceOpen && playQueue.count >= kStartBuffers &&
                  ClockMs() - playQueue.openedAt < kStartWaitMs;
  Unlock();
  return starting;
}

void WaveOutShutdown() {
  WaveOutClose();
  holdBuffers = false;
  deviceFailed = false;
}

void WaveOutHoldBuffers(bool hold) { holdBuffers = hold; }

bool WaveOutFinishQueued(int position) {
  if (DevicePulls() || position < 0 || position >= playQueue.count) return false;
  if (position == 0) {
    PopFirst();
    return true;
  }
  int slot = (playQueue.first + position) % kQueueSlots;
  WaveBuffer* finished = playQueue.slots[slot];
  finished->done.store(true, std::memory_order_release);
  playQueue.queuedBytes -= finished->length;
  for (int i = position; i > 0; i--)  // close the gap from the front
    playQueue.slots[(playQueue.first + i) % kQueueSlots] = playQueue.slots[(playQueue.first + i - 1) % kQueueSlots];
  playQueue.first = (playQueue.first + 1) % kQueueSlots;
  playQueue.count--;
  return true;
}

void WaveOutUseVirtualDevice(double samplesPerSecond, int pullSamples, double firstPullAfterMs) {
  virtualDevice.samplesPerMs = samplesPerSecond / 1000.0;
  virtualDevice.pullSamples = pullSamples > 0 ? pullSamples : 1;
  virtualDevice.firstPullAfterMs = firstPullAfterMs;
  virtualDevice.nextPull = ClockMs() + firstPullAfterMs;
}
