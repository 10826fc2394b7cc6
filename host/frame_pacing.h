// Frame pacing: between two frames the frame loop calls FrameWait, which
// pumps the window's messages, holds while paused and sleeps to the deadline.
#pragma once

#include <cstdint>

extern int32_t framePeriod;    // ms per frame: 1000 / framesPerSecond
extern int32_t frameDeadline;  // tick count at which the current frame is due

void PacingStart(int framesPerSecond);
void FrameWait();
void PacingRestart();
