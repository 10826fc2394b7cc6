#include "core/band_limited_steps.h"

#include <cmath>
#include <cstring>

namespace {

// Kaiser-windowed sinc: -6 dB at 0.43 of the sample rate (19 kHz at 44.1
// kHz), stop band from about 24 kHz, so nothing above it folds back into the
// audible range.
constexpr double kCutoff = 0.43;  // cycles per sample
constexpr double kKaiserBeta = 6.0;

double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 30; k++) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

struct Kernels {
  int16_t taps[kStepPhases][kStepTaps];

  Kernels() {
    const double half = kStepTaps / 2.0;
    for (int p = 0; p < kStepPhases; p++) {
      // Tap k lands on sample index + 1 + k; the kernel's centre sits half
      // its width after the change.
      double values[kStepTaps];
      double total = 0;
      for (int k = 0; k < kStepTaps; k++) {
        const double x = (k + 1) - static_cast<double>(p) / kStepPhases - half;
        const double r = x / half;
        const double window = r * r < 1 ? BesselI0(kKaiserBeta * std::sqrt(1 - r * r)) / BesselI0(kKaiserBeta) : 0;
        const double arg = M_PI * 2 * kCutoff * x;
        const double sinc = x == 0 ? 1 : std::sin(arg) / arg;
        values[k] = 2 * kCutoff * sinc * window;
        total += values[k];
      }
      // Rounded to integers that sum to exactly one unit: the largest tap
      // takes the remainder.
      int sum = 0, largest = 0;
      for (int k = 0; k < kStepTaps; k++) {
        taps[p][k] = static_cast<int16_t>(std::lround(values[k] / total * (1 << kStepUnitBits)));
        sum += taps[p][k];
        if (taps[p][k] > taps[p][largest]) largest = k;
      }
      taps[p][largest] = static_cast<int16_t>(taps[p][largest] + ((1 << kStepUnitBits) - sum));
    }
  }
};

const Kernels kernels;

}  // namespace

const int16_t (&stepKernel)[kStepPhases][kStepTaps] = kernels.taps;

void EndStepBlock(StepBuffer* buffer, int32_t n) {
  // A change at sample n reaches n + kStepTaps: that many and one spill
  // over. The samples read are clear already; what the tail leaves behind
  // is cleared here.
  constexpr int32_t kTail = kStepTaps + 1;
  std::memmove(buffer->spread, buffer->spread + n, kTail * sizeof buffer->spread[0]);
  const int32_t from = n > kTail ? n : kTail;
  std::memset(buffer->spread + from, 0, static_cast<size_t>(n + kTail - from) * sizeof buffer->spread[0]);
}

void ClearStepBuffer(StepBuffer* buffer) { std::memset(buffer, 0, sizeof *buffer); }
