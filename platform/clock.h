// Monotonic millisecond clock and sleep. Tests switch to a virtual clock that
// only moves when slept on or advanced.
#pragma once

#include <cstdint>

uint32_t TickCount();
void SleepMs(uint32_t milliseconds);

void UseVirtualClock(bool on);
void AdvanceVirtualClock(uint32_t milliseconds);
