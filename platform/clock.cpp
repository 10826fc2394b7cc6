#include "platform/clock.h"

#include <time.h>

#include <cerrno>
#include <cmath>

namespace {

bool virtualClockOn = false;
// Starts away from zero so that code comparing tick counts is exercised with
// values it would meet after a long uptime too.
double virtualNow = 1000000;

timespec RealNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

}  // namespace

uint32_t TickCount() {
  if (virtualClockOn) return static_cast<uint32_t>(virtualNow);
  timespec now = RealNow();
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000);
}

void SleepMs(uint32_t milliseconds) {
  if (virtualClockOn) {
    virtualNow += milliseconds;
    return;
  }
  SleepUntil(ClockMs() + milliseconds);
}

double ClockMs() {
  if (virtualClockOn) return virtualNow;
  timespec now = RealNow();
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

void SleepUntil(double deadline) {
  if (virtualClockOn) {
    if (deadline > virtualNow) virtualNow = deadline;
    return;
  }
  // An absolute wake-up time: however late this call comes, it ends at the
  // deadline and no rounding piles up from one frame to the next.
  double seconds = std::floor(deadline / 1000.0);
  timespec until{};
  until.tv_sec = static_cast<time_t>(seconds);
  until.tv_nsec = static_cast<long>((deadline - seconds * 1000.0) * 1e6);
  if (until.tv_nsec > 999999999) until.tv_nsec = 999999999;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

void UseVirtualClock(bool on) { virtualClockOn = on; }

void AdvanceVirtualClock(double milliseconds) { virtualNow += milliseconds; }
