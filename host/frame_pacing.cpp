// Frame pacing: between frames, show the picture, pump the main window's
// messages, hold while paused and sleep to the frame's deadline. A late frame
// restarts the schedule from now; lost time is not made up.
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

// The host's clock and the device's drift apart by a fraction of a percent;
// the period moves by 2% per block of fill away from the target, at most 1%,
// from the fill smoothed over about 16 frames (one device pull more or less
// at a hand-off is not a drift).
constexpr double kNudgePerBlock = 0.02;
constexpr double kMostNudge = 0.01;
constexpr double kFillSmoothing = 1.0 / 16;

double clockPeriod = 0;     // ms per frame without a sound device
double fillAverage = -1;    // smoothed queue after the hand-off, in samples; -1: none yet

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

// The next frame's period from the sound queued after this frame's
// hand-off. With a device playing it is the time the device takes for a
// block, nudged from the fill level; `dueNow` is set when the queue is too
// short to last until the next block.
double NextPeriod(int32_t queued, bool* dueNow) {
  if (queued < 0) {
    fillAverage = -1;
    return clockPeriod;
  }
  *dueNow = queued < soundQueueLow;
  fillAverage = fillAverage < 0 ? queued : fillAverage + kFillSmoothing * (queued - fillAverage);
  double nudge = kNudgePerBlock * (fillAverage - soundQueueTarget) / soundBlockSamples;
  nudge = std::clamp(nudge, -kMostNudge, kMostNudge);
  return 1000.0 * soundBlockSamples / soundRate * (1 + nudge);
}

}  // namespace

void PacingStart(int framesPerSecond) {
  clockPeriod = 1000.0 * SoundBlockLength(kSoundSampleRate, framesPerSecond, 1) / kSoundSampleRate;
  framePeriod = clockPeriod;
  frameDeadline = ClockMs() + framePeriod;
  fillAverage = -1;
}

void FrameWait() {
  int32_t queued = SoundQueuedSamples();  // the frame loop has just handed its block over
  PresentDisplay();
  if (frameHook) frameHook();

  Message message;
  while (PeekAppMessage(&message, 0, true)) DispatchAppMessage(message);
  bool held = paused;
  HoldWhilePaused();

  if (!settings.throttle) {
    fillAverage = -1;
    return;
  }
  if (held) queued = SoundQueuedSamples();  // a resumed game has a new, empty queue
  bool dueNow = false;
  framePeriod = NextPeriod(queued, &dueNow);
  double now = ClockMs();
  if (dueNow || frameDeadline < now) {
    frameDeadline = now;  // late, or the sound needs the next block at once
  } else {
    SleepUntil(frameDeadline);
  }
  frameDeadline += framePeriod;
}

void PacingRestart() {
  frameDeadline = ClockMs();
  fillAverage = -1;
}
