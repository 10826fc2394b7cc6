// Frame pacing: between two frames the frame loop calls FrameWait, which
// pumps the window's messages, holds while paused and sleeps to the deadline.
#pragma once

#include <cstdint>

extern int32_t framePeriod;    // ms per frame: 1000 / framesPerSecond
extern int32_t frameDeadline;  // tick count at which the current frame is due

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
