// Band-limited steps: every kernel sums to one unit, so a level is reached
// exactly; the blocks they are read in make no difference.
#include <gtest/gtest.h>

#include <vector>

#include "core/band_limited_steps.h"

namespace {

StepBuffer buffer;

TEST(BandLimitedSteps, EveryPhaseReachesItsLevelExactly) {
  for (int phase = 0; phase < kStepPhases; phase++) {
    int sum = 0;
    for (int k = 0; k < kStepTaps; k++) sum += stepKernel[phase][k];
    ASSERT_EQ(sum, 1 << kStepUnitBits) << phase;
  }
  ClearStepBuffer(&buffer);
  AddStep(&buffer, 3, 77, 1000);
  AddStep(&buffer, 5, 0, -300);
  std::vector<int32_t> levels;
  ReadSteps(&buffer, 64, [&](int32_t, int32_t level) { levels.push_back(level); });
  for (int i = 0; i <= 3; i++) EXPECT_EQ(levels[i], 0) << i;  // nothing before the first change
  for (int i = 5 + kStepTaps; i < 64; i++) EXPECT_EQ(levels[i], 700 << kStepUnitBits) << i;
}

// The same changes read as one block of 600 samples and as blocks of 1,
// 17, 100 and 482 or of one sample each: the same levels, sample for
// sample, also for changes right at the end of a block.
TEST(BandLimitedSteps, BlocksJoinWithoutASeam) {
  struct Change {
    int at, phase, delta;
  };
  std::vector<Change> changes;
  for (int i = 0; i < 600; i += 7) changes.push_back({i, (i * 37) % kStepPhases, (i % 3 - 1) * 2000 + 11});
  changes.push_back({99, 127, 5000});
  changes.push_back({117, 0, -4000});

  // A change on the first sample after a block may also be added to the
  // block as its index n.
  auto render = [&](const std::vector<int>& blocks) {
    ClearStepBuffer(&buffer);
    std::vector<int32_t> out;
    std::vector<bool> added(changes.size(), false);
    int start = 0;
    for (int n : blocks) {
      for (size_t k = 0; k < changes.size(); k++) {
        const Change& c = changes[k];
        if (!added[k] && c.at >= start && c.at <= start + n) {
          AddStep(&buffer, c.at - start, c.phase, c.delta);
          added[k] = true;
        }
      }
      ReadSteps(&buffer, n, [&](int32_t, int32_t level) { out.push_back(level); });
      start += n;
    }
    return out;
  };
  const std::vector<int32_t> whole = render({600});
  EXPECT_EQ(render({1, 17, 100, 482}), whole);
  EXPECT_EQ(render(std::vector<int>(600, 1)), whole);
}

}  // namespace
