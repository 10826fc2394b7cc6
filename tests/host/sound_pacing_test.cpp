// The frame pacing held by a sound device that plays 44,100 samples a
// second on the virtual clock (no real time passes): ten simulated minutes
// of frames handing over their blocks as the frame loops do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "host/app_state.h"
#include "host/frame_pacing.h"
#include "host/sound_output.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/wave_out.h"

namespace {

constexpr double kMinutes = 10;
constexpr int kDevicePull = 256;  // what the SDL device takes at a time
constexpr double kMonoPeriodMs = 1000.0 * 744 / 44100;
constexpr int32_t kLatencyLimitSamples = 44100 * 60 / 1000;

struct RunFigures {
  int frames = 0;
  int lateFrames = 0;
  uint32_t dropped = 0;
  uint32_t underrunsOutsideLateFrames = 0;
  int32_t mostQueued = 0;  // samples ahead of the player right after a hand-off
  double meanAtStart = 0;  // samples ahead as a frame starts, after the first minute
  double meanPeriodMs = 0;
  int lateFramesNotRestarted = 0;  // a late frame that did not restart the schedule from now
  int lateFramesMadeUp = 0;        // a second frame after a late one that did not wait
};

class SoundPacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseVirtualClock(true);
    ClearAppMessages();
    settings = Settings{};
    paused = false;
    gameRunning = true;
    quitRequested = false;
    frameHook = nullptr;
  }
  void TearDown() override {
    SoundClose();
    WaveOutUseVirtualDevice(0, 0);
    UseVirtualClock(false);
    gameRunning = false;
    settings = Settings{};
  }

  // Ten minutes of frames whose emulation takes frameMs(n), on a device
  // playing `deviceRate` samples a second of the host's clock and taking
  // `devicePull` at a time; fastForward(ms since the start) turns the
  // throttle off while it holds.
  RunFigures Play(double deviceRate, int channels, const std::function<double(int)>& frameMs,
                  int devicePull = kDevicePull, const std::function<bool(double)>& fastForward = nullptr) {
    WaveOutUseVirtualDevice(deviceRate, devicePull);
    SoundOpen(44100, 60, channels);
    PacingStart(60);
    uint32_t dropped = soundDroppedBlocks;
    uint32_t underruns = WaveOutUnderruns();
    RunFigures run;
    double start = ClockMs(), end = start + kMinutes * 60000;
    int sinceLate = -1;  // frames since the last late one
    double queuedSum = 0;
    int queuedCount = 0;
    while (ClockMs() < end) {
      if (fastForward) settings.throttle = fastForward(ClockMs() - start) ? 0 : 1;
      double took = frameMs(run.frames);
      AdvanceVirtualClock(took);
      std::memset(SoundBuffer, 0x80, static_cast<size_t>(soundBlockLength));
      pendingSamples = soundBlockLength;
      SoundHandOff(false);
      int32_t queued = SoundQueuedSamples();
      run.mostQueued = std::max(run.mostQueued, queued);
      uint32_t underrunsNow = WaveOutUnderruns();
      bool late = settings.throttle && ClockMs() > frameDeadline;
      if (!late && underrunsNow != underruns) run.underrunsOutsideLateFrames++;
      underruns = underrunsNow;
      double before = ClockMs();
      FrameWait();
      SoundHandOff(true);
      bool slept = ClockMs() > before;
      int32_t atStart = SoundQueuedSamples();
      if (ClockMs() > start + 60000 && atStart >= 0) {
        queuedSum += atStart;
        queuedCount++;
      }
      if (late) {
        run.lateFrames++;
        if (slept || frameDeadline != before + framePeriod) run.lateFramesNotRestarted++;
        sinceLate = 0;
      } else if (sinceLate >= 0 && ++sinceLate == 2) {
        // One frame may follow a late one at once (the device starts again
        // with two blocks); the next keeps the period.
        if (!slept) run.lateFramesMadeUp++;
        sinceLate = -1;
      }
      run.frames++;
    }
    run.meanPeriodMs = (ClockMs() - start) / run.frames;
    run.meanAtStart = queuedSum / queuedCount;
    run.dropped = soundDroppedBlocks - dropped;
    SoundClose();
    return run;
  }
};

// Frames of steady length on a device that keeps time with the host, or runs
// half a percent fast or slow: no block dropped, the device never runs dry,
// the queue stays within 60 ms and the frames follow the device.
TEST_F(SoundPacingTest, SteadyFramesNeverDropOrRunDryAndFollowTheDevice) {
  struct Case {
    double frameMs;
    double clockRatio;  // device samples a second / 44,100
    int channels;
    int devicePull;
  } cases[] = {{2, 1.0, 1, 256},    {2, 1.005, 1, 256},  {2, 0.995, 1, 256}, {12, 1.0, 1, 256},
               {12, 1.005, 1, 256}, {12, 0.995, 1, 256}, {2, 1.0, 2, 256},   {12, 0.995, 2, 256},
               {2, 1.005, 1, 512},  {12, 0.995, 2, 512}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.frameMs << " ms frames, device clock x" << c.clockRatio << ", "
                                      << c.channels << " channels, pulls of " << c.devicePull);
    uint32_t underrunsBefore = WaveOutUnderruns();
    RunFigures run = Play(44100 * c.clockRatio, c.channels, [&](int) { return c.frameMs; }, c.devicePull);
    EXPECT_EQ(run.dropped, 0u);
    EXPECT_EQ(WaveOutUnderruns() - underrunsBefore, 0u);
    EXPECT_EQ(run.lateFrames, 0);
    EXPECT_LE(run.mostQueued, kLatencyLimitSamples);
    // The drift is learnt: frames start with the target queued, not just
    // near it.
    EXPECT_NEAR(run.meanAtStart, soundQueueTarget, soundBlockSamples / 20.0);
    // One frame per block as the device plays it: 744 samples mono, 742
    // sample pairs stereo.
    double blockMs = 1000.0 * (c.channels == 1 ? 744 : 742) / 44100;
    EXPECT_NEAR(run.meanPeriodMs, blockMs / c.clockRatio, blockMs * 0.0005);
    EXPECT_GT(run.frames, 35000);
  }
}

// A frame may take anything up to its period without the device running
// dry: scenes of 1 ms frames and of 15 ms frames (30 seconds each), and
// frames of 1 to 16 ms at random.
TEST_F(SoundPacingTest, FramesOfAnyLengthUpToAPeriodNeverRunDry) {
  uint32_t seed = 777;
  std::function<double(int)> patterns[] = {
      [](int frame) { return frame / 1778 % 2 ? 15.0 : 1.0; },
      [&seed](int) {
        seed = seed * 1103515245 + 12345;
        return 1.0 + (seed >> 16) % 151 / 10.0;
      },
  };
  for (const auto& frameMs : patterns) {
    for (double clockRatio : {1.0, 1.005, 0.995}) {
      SCOPED_TRACE(::testing::Message() << "device clock x" << clockRatio);
      uint32_t underrunsBefore = WaveOutUnderruns();
      RunFigures run = Play(44100 * clockRatio, 1, frameMs);
      EXPECT_EQ(run.lateFrames, 0);
      EXPECT_EQ(run.dropped, 0u);
      EXPECT_EQ(WaveOutUnderruns() - underrunsBefore, 0u);
      EXPECT_LE(run.mostQueued, kLatencyLimitSamples);
    }
  }
}

// Frames of 2 to 8 ms with a 40 ms one now and then: a late frame restarts
// the schedule from now and is not made up; the device may run dry during a
// late frame only, and nothing is ever dropped or queued past 60 ms.
TEST_F(SoundPacingTest, LateFramesOnlyRestartTheSchedule) {
  for (double clockRatio : {1.0, 1.005, 0.995}) {
    SCOPED_TRACE(::testing::Message() << "device clock x" << clockRatio);
    uint32_t seed = 12345;
    auto frameMs = [&](int frame) {
      seed = seed * 1103515245 + 12345;
      if (frame % 211 == 100) return 40.0;
      return 2.0 + (seed >> 16) % 61 / 10.0;
    };
    uint32_t underrunsBefore = WaveOutUnderruns();
    RunFigures run = Play(44100 * clockRatio, 1, frameMs);
    EXPECT_GT(run.lateFrames, 150);
    EXPECT_EQ(run.lateFramesNotRestarted, 0);
    EXPECT_EQ(run.lateFramesMadeUp, 0);
    EXPECT_EQ(run.underrunsOutsideLateFrames, 0u);
    EXPECT_LE(WaveOutUnderruns() - underrunsBefore, static_cast<uint32_t>(run.lateFrames));
    EXPECT_EQ(run.dropped, 0u);
    EXPECT_LE(run.mostQueued, kLatencyLimitSamples);
  }
}

// Fast-forward (throttle off for 30 seconds of every 2 minutes): frames of
// 1 ms drop most blocks, but the device never runs dry and the queue is no
// longer than in throttled play, so the latency is short at once after it.
TEST_F(SoundPacingTest, FastForwardDropsBlocksButKeepsTheQueueShort) {
  uint32_t underrunsBefore = WaveOutUnderruns();
  int32_t mostAfter = 0;
  double start = ClockMs();
  auto fastForward = [&](double sinceStart) {
    bool on = static_cast<int>(sinceStart / 30000) % 4 == 1;
    if (!on && static_cast<int>(sinceStart / 30000) % 4 == 2) mostAfter = std::max(mostAfter, SoundQueuedSamples());
    return on;
  };
  RunFigures run = Play(44100, 1, [](int) { return 1.0; }, kDevicePull, fastForward);
  EXPECT_GT(run.dropped, 10000u);
  EXPECT_EQ(WaveOutUnderruns() - underrunsBefore, 0u);
  EXPECT_LE(run.mostQueued, kLatencyLimitSamples);
  EXPECT_LE(mostAfter, soundQueueTarget + soundBlockSamples) << "after fast-forward, no longer than before it";
  EXPECT_GT(ClockMs() - start, 9 * 60000);
}

// A loaded machine: for two minutes every fifth frame takes 40 ms, longer
// than the queue the device starts a frame with. The first of them run the
// device dry; the queue grows until they no longer do, and once the load is
// gone it comes back down to where it was.
TEST_F(SoundPacingTest, UnderLoadTheQueueGrowsAndShrinksAgain) {
  WaveOutUseVirtualDevice(44100, kDevicePull);
  SoundOpen(44100, 60, 1);
  PacingStart(60);
  const int32_t calmTarget = soundQueueTarget;
  const double start = ClockMs();
  auto minutes = [&] { return (ClockMs() - start) / 60000; };
  uint32_t underrunsEarly = 0, underrunsLate = 0;
  int32_t mostTarget = calmTarget;
  for (int frame = 0; minutes() < 6; frame++) {
    const bool loaded = minutes() >= 1 && minutes() < 3;
    const uint32_t before = WaveOutUnderruns();
    AdvanceVirtualClock(loaded && frame % 5 == 0 ? 40 : 3);
    std::fill_n(SoundBuffer, soundBlockLength, int16_t{0});
    pendingSamples = soundBlockLength;
    SoundHandOff(false);
    FrameWait();
    SoundHandOff(true);
    const uint32_t dry = WaveOutUnderruns() - before;
    if (minutes() < 1) {
      ASSERT_EQ(dry, 0u) << "calm";
    }
    if (loaded && minutes() < 1.5) underrunsEarly += dry;
    if (loaded && minutes() >= 2) underrunsLate += dry;
    mostTarget = std::max(mostTarget, soundQueueTarget);
  }
  EXPECT_GT(underrunsEarly, 1u) << "the load runs the device dry at first";
  EXPECT_EQ(underrunsLate, 0u) << "the grown queue rides over it";
  EXPECT_GT(mostTarget, calmTarget + soundBlockSamples / 4);
  EXPECT_LE(mostTarget, calmTarget + 4 * soundBlockSamples);
  EXPECT_EQ(soundQueueTarget, calmTarget) << "three minutes after the load";
  SoundClose();
}

// A device that starts late (a sound server starting a stream): the game
// waits with its first blocks queued, so nothing is dropped and the device
// never runs dry; one that has not started 3 s after the open is no longer
// waited for.
TEST_F(SoundPacingTest, AGameWaitsForADeviceThatStartsLate) {
  struct Case {
    double firstPullMs;
    int mostFramesBeforeIt;  // frames run before the device's first pull
    bool dropsAfter;
  } cases[] = {{1500, 3, false}, {6000, 3 + 3000 / 17 + 20, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstPullMs);
    WaveOutUseVirtualDevice(44100, kDevicePull, c.firstPullMs);
    SoundOpen(44100, 60, 1);
    PacingStart(60);
    const uint32_t dropped = soundDroppedBlocks, underruns = WaveOutUnderruns();
    const double start = ClockMs();
    int framesBefore = 0, frames = 0;
    while (ClockMs() < start + c.firstPullMs + 5000) {
      AdvanceVirtualClock(3);
      std::fill_n(SoundBuffer, soundBlockLength, static_cast<int16_t>(frames));
      pendingSamples = soundBlockLength;
      if (ClockMs() < start + c.firstPullMs) framesBefore++;
      SoundHandOff(false);
      FrameWait();
      SoundHandOff(true);
      frames++;
    }
    EXPECT_LE(framesBefore, c.mostFramesBeforeIt);
    EXPECT_EQ(soundDroppedBlocks != dropped, c.dropsAfter);
    if (!c.dropsAfter) {
      EXPECT_EQ(WaveOutUnderruns(), underruns);
      // Every frame after the wait at the device's pace.
      EXPECT_NEAR(frames - framesBefore, 5000 / kMonoPeriodMs, 3);
    }
    SoundClose();
  }
}

// Without a device the clock alone keeps the period: 16.87 ms, neither
// rounded to 16 or 17 nor drifting, over 10,000 frames.
TEST_F(SoundPacingTest, WithoutSoundTheClockKeepsTheSamePeriod) {
  struct Case {
    bool useSound;
    bool virtualDevice;
  } cases[] = {{false, true}, {true, false}};  // sound off; sound on but no device plays
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "useSound " << c.useSound << ", device " << c.virtualDevice);
    settings.useSound = c.useSound;
    WaveOutUseVirtualDevice(c.virtualDevice ? 44100 : 0, kDevicePull);
    SoundOpen(44100, 60, 1);
    PacingStart(60);
    EXPECT_EQ(SoundQueuedSamples(), -1);
    double start = ClockMs();
    for (int frame = 0; frame < 10000; frame++) {
      AdvanceVirtualClock(1 + frame % 7);
      if (SoundBuffer) pendingSamples = soundBlockLength;
      SoundHandOff(false);
      FrameWait();
      SoundHandOff(true);
    }
    double mean = (ClockMs() - start) / 10000;
    EXPECT_NEAR(mean, kMonoPeriodMs, 0.0001);
    EXPECT_NEAR(mean, 16.87, 0.005);
    SoundClose();
  }
}

}  // namespace
