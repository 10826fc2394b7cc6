// Frame pacing: between frames, show the picture, pump the main window's
// messages, hold while paused and sleep to the frame's deadline. A late frame
// restarts the schedule from now; lost time is not made up.
#include "host/frame_pacing.h"

#include "host/app_state.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/messages.h"

int32_t framePeriod = 16;
int32_t frameDeadline = 0;
FrameHook frameHook = nullptr;

namespace {

int32_t Now() { return static_cast<int32_t>(TickCount()); }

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

}  // namespace

void PacingStart(int framesPerSecond) {
  framePeriod = 1000 / framesPerSecond;
  frameDeadline = Now() + framePeriod;
}

void FrameWait() {
  PresentDisplay();
  if (frameHook) frameHook();

  Message message;
  while (PeekAppMessage(&message, 0, true)) DispatchAppMessage(message);
  HoldWhilePaused();

  if (!settings.throttle) return;
  int32_t now = Now();
  int32_t ahead = frameDeadline - now;
  if (ahead >= 2) SleepMs(static_cast<uint32_t>(ahead - 1));
  if (ahead < 0) frameDeadline = now;
  frameDeadline += framePeriod;
}

void PacingRestart() { frameDeadline = Now(); }
