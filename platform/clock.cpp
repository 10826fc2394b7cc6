#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace {

bool virtualClockOn = false;
// Starts away from zero so that code comparing tick counts is exercised with
// values it would meet after a long uptime too.
uint32_t virtualNow = 1000000;

}  // namespace

uint32_t TickCount() {
  if (virtualClockOn) return virtualNow;
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void SleepMs(uint32_t milliseconds) {
  if (virtualClockOn) {
    virtualNow += milliseconds;
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void UseVirtualClock(bool on) { virtualClockOn = on; }

void AdvanceVirtualClock(uint32_t milliseconds) { virtualNow += milliseconds; }
