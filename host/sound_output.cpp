// Sound output: frames of samples carried from block 0 of SoundBuffer into a
// ring of 16 wave-out buffers, always in ring order. A frame whose buffer is
// still playing, or that would queue more than the latency allows, waits for
// the second hand-off, then is dropped.
#include "host/sound_output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/app_state.h"
#include "core/blocks.h"
#include "platform/clock.h"
#include "platform/wave_out.h"

int16_t* SoundBuffer = nullptr;
int32_t soundBlockLength = 0;
int32_t pendingSamples = 0;
int32_t nextHeader = 0;
int32_t soundBlockSamples = 0;
int32_t soundQueueLow = 0;
int32_t soundQueueTarget = 0;
int32_t soundQueueLimit = 0;
int32_t soundRate = kSampleRate;
uint32_t soundDroppedBlocks = 0;
double soundStartWaitMs = 0;

namespace {

constexpr int kRingBuffers = 16;
WaveBuffer headers[kRingBuffers];
// Whether this open used the device: SoundClose must undo exactly that, even
// if the useSound setting changed in between (the device would otherwise
// keep playing from a freed SoundBuffer).
bool deviceInUse = false;
int32_t openChannels = 1;

// The queue right after each hand-off to a playing device (the device's and
// the server's buffers included), in samples.
struct QueueStats {
  int64_t handOffs = 0;
  int64_t sum = 0;
  int32_t least = 0;
  int32_t most = 0;
} queueStats;

void NoteQueue(int32_t samples) {
  if (queueStats.handOffs == 0 || samples < queueStats.least) queueStats.least = samples;
  if (queueStats.handOffs == 0 || samples > queueStats.most) queueStats.most = samples;
  queueStats.handOffs++;
  queueStats.sum += samples;
}

// Under load (frames late again and again) the device runs dry now and
// then: each underrun that comes within kUnderrunSpellMs of the one before
// adds a quarter block to the queue, up to kMostExtraQuarters. A lone late
// frame changes nothing. After kCalmMs without an underrun in which the
// queue, at its lowest as a frame ended, never came within a quarter block
// and an eighth of a pull's need, a quarter comes off again.
constexpr double kUnderrunSpellMs = 2000;
constexpr double kCalmMs = 10000;
constexpr int32_t kMostExtraQuarters = 16;
struct LoadFollowing {
  int32_t extraQuarters = 0;
  uint32_t underrunsSeen = 0;
  double lastUnderrunAt = 0;
  bool underrunSeen = false;
  double calmSince = 0;
  int32_t leastQueued = -1;  // since calmSince, -1: none seen
} load;

// The queue levels for a block and the device's pulls. As a frame starts the
// queue must hold what the device plays while the frame runs (a block's
// time) and one pull more (the device takes a whole pull at once), and
// what the load has added; a little above that is the target. The limit
// keeps the latency, the server's buffer included.
void SetQueueLevels() {
  soundQueueLow = soundBlockSamples + WaveOutPullSamples() + load.extraQuarters * soundBlockSamples / 4;
  soundQueueTarget = soundQueueLow + soundBlockSamples / 8;
  soundQueueLimit = std::max(soundRate * kSoundMaxLatencyMs / 1000 - WaveOutServerSamples(),
                             soundQueueTarget + soundBlockSamples * 3 / 2);
}

// Unthrottled frames come faster than the device plays; they queue no more
// than a throttled frame leaves, so the latency is as short once the
// throttle is back.
int32_t QueueLimitNow() { return settings.throttle ? soundQueueLimit : soundQueueTarget + soundBlockSamples; }

void StartFollowingTheLoad() {
  load = LoadFollowing{};
  load.underrunsSeen = WaveOutUnderruns();
  load.calmSince = ClockMs();
}

// `queued`: what the device still has as a frame ends (-1: not playing).
void FollowTheLoad(int32_t queued) {
  const uint32_t underruns = WaveOutUnderruns();
  const double now = ClockMs();
  bool changed = false;
  if (underruns != load.underrunsSeen) {
    if (load.underrunSeen && now - load.lastUnderrunAt < kUnderrunSpellMs && load.extraQuarters < kMostExtraQuarters) {
      load.extraQuarters++;
      changed = true;
    }
    load.underrunsSeen = underruns;
    load.underrunSeen = true;
    load.lastUnderrunAt = now;
    load.calmSince = now;
    load.leastQueued = -1;
  } else {
    if (queued >= 0 && (load.leastQueued < 0 || queued < load.leastQueued)) load.leastQueued = queued;
    if (now - load.calmSince >= kCalmMs) {
      const int32_t spare = WaveOutPullSamples() + soundBlockSamples / 4 + soundBlockSamples / 8;
      if (load.extraQuarters > 0 && load.leastQueued >= spare) {
        load.extraQuarters--;
        changed = true;
      }
      load.calmSince = now;
      load.leastQueued = -1;
    }
  }
  if (changed) SetQueueLevels();
}

}  // namespace

int32_t SoundBlockLength(int rate, int framesPerSecond, int channels) {
  int32_t length = (2 * rate * channels) / (2 * framesPerSecond - 1);
  return (length + 3) & ~3;
}

void SoundOpen(int rate, int framesPerSecond, int channels) {
  if (SoundBuffer) SoundClose();  // a second open starts afresh
  soundBlockLength = SoundBlockLength(rate, framesPerSecond, channels);
  soundBlockSamples = soundBlockLength / channels;
  soundRate = rate;
  openChannels = channels;
  deviceInUse = settings.useSound != 0;
  if (deviceInUse) WaveOutOpen(rate, channels);  // without a device the game runs silent
  StartFollowingTheLoad();
  SetQueueLevels();
  SoundBuffer = static_cast<int16_t*>(AllocBlock(sizeof(int16_t) * static_cast<size_t>(17 * soundBlockLength)));
  pendingSamples = 0;
  nextHeader = 0;
  for (int i = 0; i < kRingBuffers; i++) {
    WaveBuffer& header = headers[i];
    header.data = nullptr;
    header.length = 0;
    header.prepared = false;
    header.done.store(false);
    if (!deviceInUse || !SoundBuffer) continue;
    header.data = reinterpret_cast<uint8_t*>(SoundBuffer + (i + 1) * soundBlockLength);
    header.length = static_cast<uint32_t>(sizeof(int16_t) * soundBlockLength);
    WaveOutPrepare(&header);
    header.done.store(true);
  }
}

bool SoundDeviceStarting() { return settings.useSound && SoundBuffer && deviceInUse && WaveOutStarting(); }

int32_t SoundQueuedSamples() {
  if (!settings.useSound || !SoundBuffer || !deviceInUse) return -1;
  int32_t bytes = WaveOutQueuedBytes();
  return bytes < 0 ? -1 : bytes / (static_cast<int32_t>(sizeof(int16_t)) * openChannels);
}

void SoundHandOff(bool force) {
  if (!settings.useSound || !SoundBuffer || !deviceInUse) {
    pendingSamples = 0;
    return;
  }
  if (pendingSamples == 0) return;
  int32_t queued = SoundQueuedSamples();  // before the done flag: a virtual device catches up here
  if (!force) FollowTheLoad(queued);
  bool room = queued < 0 || queued + soundBlockSamples <= QueueLimitNow();
  WaveBuffer& header = headers[nextHeader];
  if (room && header.done.load(std::memory_order_acquire)) {
    int16_t* block = reinterpret_cast<int16_t*>(header.data);
    std::memcpy(block, SoundBuffer, sizeof(int16_t) * static_cast<size_t>(soundBlockLength));
    ScaleVolume(block, soundBlockLength, settings.volume);
    WaveOutWrite(&header);
    nextHeader = (nextHeader + 1) & 15;
    pendingSamples = 0;
    if (queued >= 0) NoteQueue(queued + soundBlockSamples + WaveOutServerSamples());
  } else if (force) {
    pendingSamples = 0;  // no room: this frame's samples are dropped
    soundDroppedBlocks++;
  }
}

void ScaleVolume(int16_t* samples, int32_t count, uint32_t percent) {
  if (percent >= 100) return;
  // Signed samples: silence is 0, and the swing around it shrinks.
  for (int32_t i = 0; i < count; i++)
    samples[i] = static_cast<int16_t>(static_cast<int32_t>(samples[i]) * static_cast<int32_t>(percent) / 100);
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
  pendingSamples = 0;
}

std::string SoundStatsLine() {
  if (queueStats.handOffs == 0) return "";
  auto ms = [](double samples) { return 1000.0 * samples / soundRate; };
  char line[200];
  std::snprintf(line, sizeof line, "sound queue_ms=%.1f/%.1f/%.1f dropped=%u underruns=%u start_wait_ms=%.0f",
                ms(queueStats.least), ms(static_cast<double>(queueStats.sum) / static_cast<double>(queueStats.handOffs)),
                ms(queueStats.most), soundDroppedBlocks, WaveOutUnderruns(), soundStartWaitMs);
  return line;
}
