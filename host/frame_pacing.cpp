// Frame pacing: between frames, show the picture, pump the main window's
// messages, hold while paused and sleep to the frame's deadline. The
// deadlines follow the sound device while one plays, else the clock. A late
// frame restarts the schedule from now; lost time is not made up.
#include "host/frame_pacing.h"

#include <algorithm>

#include "host/app_state.h"
#include "host/sound_output.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/messages.h"

double framePeriod = 0;
double frameDeadline = 0;
FrameHook frameHook = nullptr;

namespace {

// The host's clock and the device's drift apart by a fraction of a percent.
// The period is nudged by 2% per block of fill away from the target, plus
// the drift learnt so far (which takes the fill back to the target itself,
// not just near it), at most 1% in all. The fill is smoothed over about 16
// frames, so that one frame woken a little late is not taken for a drift.
constexpr double kNudgePerBlock = 0.02;
constexpr double kDriftLearning = 0.0005;  // per frame and block of fill away
constexpr double kMostNudge = 0.01;
constexpr double kMostDrift = 0.0075;
constexpr double kFillSmoothing = 1.0 / 16;
constexpr double kStartPollMs = 2;  // how often a starting device is looked at

double clockPeriod = 0;   // ms per frame without a sound device
double fillAverage = -1;  // smoothed queue as frames start, in samples; -1: none yet
double clockDrift = 0;    // how much longer the device takes for a block than the host's clock says

// Runs the other windows' messages too (dialogs, the pause screen) until the
// game is resumed or ended, keeping the overlay drawn meanwhile.
void HoldWhilePaused() {
  Message message;
  while (paused && gameRunning) {
    if (PeekAppMessage(&message, AnyWindow, true)) {
      if (message.id == MsgQuit) {
        // Leave the quit for the main loop; the game ends first.
        PostAppMessage(message);
        quitRequested = true;
        return;
      }
      DispatchAppMessage(message);
      continue;
    }
    PresentDisplay();
    if (!WaitForAppEvent(50)) {
      // Nothing can ever resume this game (no window): end it instead of
      // hanging.
      quitRequested = true;
      return;
    }
  }
}

// The period of a frame held by the sound device: the time the device
// takes for a block, nudged from the fill level the frame starts with.
double HeldPeriod(double fillAtStart) {
  fillAverage = fillAverage < 0 ? fillAtStart : fillAverage + kFillSmoothing * (fillAtStart - fillAverage);
  double away = (fillAverage - soundQueueTarget) / soundBlockSamples;
  clockDrift = std::clamp(clockDrift + kDriftLearning * away, -kMostDrift, kMostDrift);
  double nudge = std::clamp(clockDrift + kNudgePerBlock * away, -kMostNudge, kMostNudge);
  return 1000.0 * soundBlockSamples / soundRate * (1 + nudge);
}

}  // namespace

void PacingStart(int framesPerSecond) {
  clockPeriod = 1000.0 * SoundBlockLength(kSampleRate, framesPerSecond, 1) / kSampleRate;
  framePeriod = clockPeriod;
  frameDeadline = ClockMs() + framePeriod;
  fillAverage = -1;
  clockDrift = 0;
}

void FrameWait() {
  PresentDisplay();
  if (frameHook) frameHook();

  Message message;
  while (PeekAppMessage(&message, 0, true)) DispatchAppMessage(message);
  HoldWhilePaused();

  if (!settings.throttle) {
    fillAverage = -1;
    return;
  }
  double now = ClockMs();
  if (frameDeadline < now) frameDeadline = now;  // late: the schedule restarts from now
  int32_t queued = SoundQueuedSamples();
  if (queued < 0 && SoundDeviceStarting()) {
    // The device has the first blocks and has not begun to play (a sound
    // server can take a second or two to start a stream): the game waits
    // for it, so that the sound is heard from its first sample and no
    // block is made only to be dropped.
    while (SoundDeviceStarting() && gameRunning && !paused && !quitRequested) {
      while (PeekAppMessage(&message, 0, true)) DispatchAppMessage(message);
      SleepUntil(ClockMs() + kStartPollMs);
    }
    soundStartWaitMs += ClockMs() - now;
    now = ClockMs();
    frameDeadline = now;
    queued = SoundQueuedSamples();
  }
  if (queued < 0) {
    fillAverage = -1;
    framePeriod = clockPeriod;
  } else {
    // The next frame starts while the queue still holds what the device
    // plays during it, however long it takes up to a whole period, and not
    // before a long queue (after fast-forward) has played down to near the
    // target.
    double samplesPerMs = soundRate / 1000.0;
    double latest = now + (queued - soundQueueLow) / samplesPerMs;
    double earliest = now + (queued - soundQueueTarget - soundBlockSamples / 8) / samplesPerMs;
    frameDeadline = std::max(now, std::clamp(frameDeadline, earliest, latest));
    framePeriod = HeldPeriod(queued - (frameDeadline - now) * samplesPerMs);
  }
  SleepUntil(frameDeadline);
  frameDeadline += framePeriod;
}

void PacingRestart() {
  frameDeadline = ClockMs();
  fillAverage = -1;
}
