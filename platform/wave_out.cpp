// The wave-out stand-in. SDL backend: the audio callback plays the queued
// buffers in order and sets each one's done flag once its last byte has gone
// out. Headless backend: a written buffer is done at once (unless a test
// holds the buffers busy). Both feed the --wav capture.
#include "platform/wave_out.h"

#include <SDL.h>

#include <cstring>

#include "platform/backend.h"

namespace {

// More than the sound output's 16, so a full ring always fits.
constexpr int kQueueSlots = 64;

struct PlayQueue {
  WaveBuffer* slots[kQueueSlots];
  int first = 0;
  int count = 0;
  uint32_t playedOfFirst = 0;  // bytes of the first buffer already played
};

PlayQueue playQueue;  // guarded by the audio device lock in the SDL backend
SDL_AudioDeviceID device = 0;
bool waveOpen = false;
int openChannels = 1;
bool holdBuffers = false;

void Push(WaveBuffer* buffer) {
  if (playQueue.count == kQueueSlots) {  // cannot happen with a ring of 16
    buffer->done.store(true, std::memory_order_release);
    return;
  }
  playQueue.slots[(playQueue.first + playQueue.count) % kQueueSlots] = buffer;
  playQueue.count++;
}

void PopFinished() {
  playQueue.slots[playQueue.first]->done.store(true, std::memory_order_release);
  playQueue.first = (playQueue.first + 1) % kQueueSlots;
  playQueue.count--;
  playQueue.playedOfFirst = 0;
}

void MarkAllDone() {
  while (playQueue.count) PopFinished();
}

void SDLCALL AudioCallback(void*, Uint8* stream, int length) {
  while (length > 0) {
    if (!playQueue.count) {
      std::memset(stream, 0x80, static_cast<size_t>(length));  // 8-bit silence
      return;
    }
    WaveBuffer* buffer = playQueue.slots[playQueue.first];
    uint32_t left = buffer->length - playQueue.playedOfFirst;
    uint32_t take = left < static_cast<uint32_t>(length) ? left : static_cast<uint32_t>(length);
    std::memcpy(stream, buffer->data + playQueue.playedOfFirst, take);
    stream += take;
    length -= static_cast<int>(take);
    playQueue.playedOfFirst += take;
    if (playQueue.playedOfFirst >= buffer->length) PopFinished();
  }
}

void Lock() {
  if (device) SDL_LockAudioDevice(device);
}
void Unlock() {
  if (device) SDL_UnlockAudioDevice(device);
}

}  // namespace

bool WaveOutOpen(int rate, int channels) {
  WaveOutClose();
  waveOpen = true;
  openChannels = channels;
  playQueue = PlayQueue{};
  WavCaptureFormat(rate, channels);
  if (platformBackend == PlatformBackend::Headless) return true;
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_U8;
  wanted.channels = static_cast<Uint8>(channels);
  wanted.samples = 512;
  wanted.callback = AudioCallback;
  SDL_AudioSpec obtained{};
  device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);  // SDL converts when it must
  if (!device) return false;
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void WaveOutPrepare(WaveBuffer* buffer) { buffer->prepared = true; }

void WaveOutUnprepare(WaveBuffer* buffer) { buffer->prepared = false; }

void WaveOutWrite(WaveBuffer* buffer) {
  if (!buffer->data || !buffer->length) {
    buffer->done.store(true, std::memory_order_release);
    return;
  }
  if (waveOpen) WavCaptureAppend(buffer->data, buffer->length, openChannels);
  buffer->done.store(false, std::memory_order_release);
  if (device) {
    Lock();
    Push(buffer);
    Unlock();
  } else if (waveOpen && holdBuffers) {
    Push(buffer);  // "playing" until the test finishes it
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
  waveOpen = false;
  WavCaptureFlush();
}

void WaveOutShutdown() {
  WaveOutClose();
  holdBuffers = false;
}

void WaveOutHoldBuffers(bool hold) { holdBuffers = hold; }

bool WaveOutFinishQueued(int position) {
  if (device || position < 0 || position >= playQueue.count) return false;
  int slot = (playQueue.first + position) % kQueueSlots;
  playQueue.slots[slot]->done.store(true, std::memory_order_release);
  for (int i = position; i > 0; i--)  // close the gap from the front
    playQueue.slots[(playQueue.first + i) % kQueueSlots] = playQueue.slots[(playQueue.first + i - 1) % kQueueSlots];
  playQueue.first = (playQueue.first + 1) % kQueueSlots;
  playQueue.count--;
  return true;
}
