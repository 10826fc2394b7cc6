// Sound output: frames of samples carried from block 0 of SoundBuffer into a
// ring of 16 wave-out buffers, always in ring order. A frame whose buffer is
// still playing waits for the second hand-off, then is dropped.
#include "host/sound_output.h"

#include <cstring>

#include "host/app_state.h"
#include "platform/blocks.h"
#include "platform/wave_out.h"

uint8_t* SoundBuffer = nullptr;
int32_t soundBlockLength = 0;
int32_t pendingBytes = 0;
int32_t nextHeader = 0;

namespace {

constexpr int kRingBuffers = 16;
WaveBuffer headers[kRingBuffers];
// Whether this open used the device: SoundClose must undo exactly that, even
// if the useSound setting changed in between (the device would otherwise
// keep playing from a freed SoundBuffer).
bool deviceInUse = false;

}  // namespace

int32_t SoundBlockLength(int rate, int framesPerSecond, int channels) {
  int32_t length = (2 * rate * channels) / (2 * framesPerSecond - 1);
  return (length + 3) & ~3;
}

void SoundOpen(int rate, int framesPerSecond, int channels) {
  if (SoundBuffer) SoundClose();  // a second open starts afresh
  soundBlockLength = SoundBlockLength(rate, framesPerSecond, channels);
  deviceInUse = settings.useSound != 0;
  if (deviceInUse) WaveOutOpen(rate, channels);  // the result is not checked
  SoundBuffer = static_cast<uint8_t*>(AllocBlock(static_cast<size_t>(17 * soundBlockLength)));
  pendingBytes = 0;
  nextHeader = 0;
  for (int i = 0; i < kRingBuffers; i++) {
    WaveBuffer& header = headers[i];
    header.data = nullptr;
    header.length = 0;
    header.prepared = false;
    header.done.store(false);
    if (!deviceInUse || !SoundBuffer) continue;
    header.data = SoundBuffer + (i + 1) * soundBlockLength;
    header.length = static_cast<uint32_t>(soundBlockLength);
    WaveOutPrepare(&header);
    header.done.store(true);
  }
}

void SoundHandOff(bool force) {
  if (!settings.useSound || !SoundBuffer || !deviceInUse) {
    pendingBytes = 0;
    return;
  }
  if (pendingBytes == 0) return;
  WaveBuffer& header = headers[nextHeader];
  if (header.done.load(std::memory_order_acquire)) {
    std::memcpy(header.data, SoundBuffer, static_cast<size_t>(soundBlockLength));
    WaveOutWrite(&header);
    nextHeader = (nextHeader + 1) & 15;
    pendingBytes = 0;
  } else if (force) {
    pendingBytes = 0;  // the ring is busy: this frame's samples are dropped
  }
}

void SoundClose() {
  if (deviceInUse) {
    WaveOutReset();
    for (WaveBuffer& header : headers) WaveOutUnprepare(&header);
    WaveOutClose();
    deviceInUse = false;
  }
  FreeBlock(SoundBuffer);
  SoundBuffer = nullptr;
  pendingBytes = 0;
}
