// Sound built from changes of level (square waves, noise, wave tables),
// rendered without aliasing: every change is spread over kStepTaps output
// samples by a band-limited kernel picked by where the change falls between
// two samples, and the output is the running sum of the spread changes.
// Integer arithmetic throughout, and each kernel sums to exactly one unit,
// so a level once reached is held exactly and nothing drifts.
#pragma once

#include <cstdint>

constexpr int kStepTaps = 16;      // output samples one change is spread over
constexpr int kStepPhases = 128;   // positions of a change between two samples
constexpr int kStepUnitBits = 14;  // every kernel sums to 1 << kStepUnitBits
constexpr int kStepBufferSamples = 4096;

// The kernels, kStepPhases rows of kStepTaps taps.
extern const int16_t (&stepKernel)[kStepPhases][kStepTaps];

// One output side: changes still being spread, and the running sum.
struct StepBuffer {
  uint32_t spread[kStepBufferSamples + kStepTaps + 1];  // sums wrap as 32-bit words
  uint32_t sum;                                     // the level after the last sample read
};

// A change of level by `delta` at sample `index` + `phase` / kStepPhases
// (0 <= index <= kStepBufferSamples). The kernel is centred half its width
// later: the change is fully in the output from sample index + kStepTaps on.
inline void AddStep(StepBuffer* buffer, int32_t index, int32_t phase, int32_t delta) {
  const int16_t* kernel = stepKernel[phase];
  uint32_t* out = buffer->spread + index + 1;
  for (int k = 0; k < kStepTaps; k++) out[k] += static_cast<uint32_t>(delta * kernel[k]);
}

// After the n samples of a block have been read (and cleared): the
// changes that spill past its end move to the start of the next block.
void EndStepBlock(StepBuffer* buffer, int32_t n);

// Samples read at a time: the running sum of a run first, then its clearing
// and the output of the whole run, loops of fixed length that compile to
// vector code.
constexpr int32_t kStepReadRun = 16;

// Reads the n samples of a block in order, calling f(i, level) with the
// level at sample i in units of a delta << kStepUnitBits, and ends the block.
template <class F>
inline void ReadSteps(StepBuffer* buffer, int32_t n, F f) {
  uint32_t sum = buffer->sum;
  int32_t i = 0;
  for (; i + kStepReadRun <= n; i += kStepReadRun) {
    int32_t levels[kStepReadRun];
#pragma GCC unroll 16
    for (int32_t k = 0; k < kStepReadRun; k++) levels[k] = static_cast<int32_t>(sum += buffer->spread[i + k]);
    for (int32_t k = 0; k < kStepReadRun; k++) buffer->spread[i + k] = 0;
    for (int32_t k = 0; k < kStepReadRun; k++) f(i + k, levels[k]);
  }
  for (; i < n; i++) {
    sum += buffer->spread[i];
    buffer->spread[i] = 0;
    f(i, static_cast<int32_t>(sum));
  }
  buffer->sum = sum;
  EndStepBlock(buffer, n);
}

// The same over two sides at once: f(i, first, second).
template <class F>
inline void ReadSteps(StepBuffer* first, StepBuffer* second, int32_t n, F f) {
  uint32_t a = first->sum, b = second->sum;
  int32_t i = 0;
  for (; i + kStepReadRun <= n; i += kStepReadRun) {
    int32_t levelsA[kStepReadRun], levelsB[kStepReadRun];
#pragma GCC unroll 16
    for (int32_t k = 0; k < kStepReadRun; k++) {
      levelsA[k] = static_cast<int32_t>(a += first->spread[i + k]);
      levelsB[k] = static_cast<int32_t>(b += second->spread[i + k]);
    }
    for (int32_t k = 0; k < kStepReadRun; k++) first->spread[i + k] = second->spread[i + k] = 0;
    for (int32_t k = 0; k < kStepReadRun; k++) f(i + k, levelsA[k], levelsB[k]);
  }
  for (; i < n; i++) {
    a += first->spread[i];
    b += second->spread[i];
    first->spread[i] = second->spread[i] = 0;
    f(i, static_cast<int32_t>(a), static_cast<int32_t>(b));
  }
  first->sum = a;
  second->sum = b;
  EndStepBlock(first, n);
  EndStepBlock(second, n);
}

// Silence: nothing spread, level 0.
void ClearStepBuffer(StepBuffer* buffer);
