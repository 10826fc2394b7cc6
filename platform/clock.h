// Monotonic clock and sleep: the millisecond tick count, and the same clock
// with sub-millisecond fractions for the frame pacing. Tests switch to a
// virtual clock that only moves when slept on or advanced.
#pragma once

#include <cstdint>

uint32_t TickCount();
void SleepMs(uint32_t milliseconds);

// Milliseconds on the tick count's clock, with their fraction.
double ClockMs();
// Sleeps until ClockMs() reaches `deadline`; returns at once when it has.
void SleepUntil(double deadline);

void UseVirtualClock(bool on);
void AdvanceVirtualClock(double milliseconds);
