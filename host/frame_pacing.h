// Frame pacing: between two frames the frame loop calls FrameWait, which
// pumps the window's messages, holds while paused and sleeps to the deadline.
// While a sound device plays, the frames follow it: one frame per block of
// samples, the period nudged from the queue's fill level so that the queue
// stays short and never runs dry. Without one, the clock alone keeps the
// same period (744 samples at 44,100 per second: 16.87 ms).
#pragma once

#include <cstdint>

extern double framePeriod;    // ms: the period of the frame now running
extern double frameDeadline;  // ClockMs() time at which the current frame is due

void PacingStart(int framesPerSecond);
// Presents the display, calls frameHook, dispatches the main window's
// waiting messages, holds while paused (dispatching every window's
// messages), then sleeps to the deadline when throttle is on.
void FrameWait();
void PacingRestart();

// Called once per FrameWait before the message pump: the command line counts
// frames, applies --press to PadBits and ends the game after --frames N
// through it. Null by default.
using FrameHook = void (*)();
extern FrameHook frameHook;
