#include "host/frame_pacing.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/app_state.h"
#include "platform/clock.h"
#include "platform/messages.h"

namespace {

class FramePacingTest : public ::testing::Test {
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
    UseVirtualClock(false);
    ClearAppMessages();
    SetWindowProc(0, nullptr);
    SetWindowProc(1, nullptr);
    gameRunning = false;
    paused = false;
    quitRequested = false;
    frameHook = nullptr;
  }
};

// Without a sound device (the headless tests have none) the clock keeps
// the period of a 744-sample block at 44,100 per second.
constexpr double kPeriod = 1000.0 * 744 / 44100;

TEST_F(FramePacingTest, FiveMillisecondFramesSleepTheRestAndStartOnePeriodApart) {
  PacingStart(60);
  EXPECT_DOUBLE_EQ(framePeriod, kPeriod);
  std::vector<double> starts;
  for (int frame = 0; frame < 8; frame++) {
    starts.push_back(ClockMs());
    AdvanceVirtualClock(5);  // the frame's emulation
    double before = ClockMs();
    FrameWait();
    EXPECT_NEAR(ClockMs() - before, kPeriod - 5, 1e-6) << frame;
  }
  for (size_t i = 1; i < starts.size(); i++) EXPECT_NEAR(starts[i] - starts[i - 1], kPeriod, 1e-6) << i;
}

TEST_F(FramePacingTest, LateFrameRestartsTheScheduleFromNow) {
  PacingStart(60);
  AdvanceVirtualClock(kPeriod + 40);
  double before = ClockMs();
  FrameWait();
  EXPECT_EQ(ClockMs(), before) << "a late frame does not sleep";
  EXPECT_DOUBLE_EQ(frameDeadline, before + kPeriod);
}

// The wait ends at the deadline itself, however little is left: the sleep
// has a finer grain than a millisecond, so nothing is rounded away.
TEST_F(FramePacingTest, WaitEndsAtTheDeadline) {
  for (double ahead : {0.0, 0.25, 1.5, 16.0}) {
    PacingStart(60);
    frameDeadline = ClockMs() + ahead;
    double deadline = frameDeadline;
    FrameWait();
    EXPECT_DOUBLE_EQ(ClockMs(), deadline) << ahead;
    EXPECT_DOUBLE_EQ(frameDeadline, deadline + kPeriod) << ahead;
  }
}

TEST_F(FramePacingTest, ThrottleOffLeavesTheDeadlineAlone) {
  settings.throttle = 0;
  PacingStart(60);
  double deadline = frameDeadline;
  double before = ClockMs();
  for (int frame = 0; frame < 5; frame++) FrameWait();
  AdvanceVirtualClock(100);
  FrameWait();
  EXPECT_EQ(frameDeadline, deadline);
  EXPECT_EQ(ClockMs(), before + 100);
}

std::vector<Message> seen;
void Record(const Message& message) { seen.push_back(message); }

TEST_F(FramePacingTest, PumpDispatchesOnlyTheMainWindowsMessagesAndCallsTheHook) {
  seen.clear();
  SetWindowProc(0, Record);
  SetWindowProc(1, Record);
  static int hookCalls;
  hookCalls = 0;
  frameHook = [] { hookCalls++; };
  PostAppMessage(Message{0, MsgKeyDown, 0x26, 0});
  PostAppMessage(Message{1, MsgKeyDown, 0x0D, 0});
  PostAppMessage(Message{0, MsgKeyUp, 0x26, 0});
  PostAppMessage(Message{0, MsgQuit, 0, 0});
  PacingStart(60);
  FrameWait();
  EXPECT_EQ(hookCalls, 1);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].id, MsgKeyDown);
  EXPECT_EQ(seen[1].id, MsgKeyUp);
  Message left;
  ASSERT_TRUE(PeekAppMessage(&left, AnyWindow, true));
  EXPECT_EQ(left.window, 1u);
  ASSERT_TRUE(PeekAppMessage(&left, AnyWindow, true));
  EXPECT_EQ(left.id, MsgQuit) << "the quit message is left for the main loop";
}

int dialogMessages = 0;
void ResumeOnThird(const Message&) {
  // Time passes while paused; it must not be made up afterwards.
  AdvanceVirtualClock(1000);
  if (++dialogMessages == 3) {
    paused = false;
    PacingRestart();
  }
}

TEST_F(FramePacingTest, PauseHoldsUntilResumedAndTheNextFrameStartsAtOnce) {
  dialogMessages = 0;
  SetWindowProc(1, ResumeOnThird);
  for (int i = 0; i < 4; i++) PostAppMessage(Message{1, MsgCommand, 0, 0});
  PacingStart(60);
  paused = true;
  FrameWait();
  EXPECT_EQ(dialogMessages, 3) << "the wait ended at the resume, not before or after";
  EXPECT_FALSE(paused);
  EXPECT_FALSE(quitRequested);
  double resumed = ClockMs();
  EXPECT_DOUBLE_EQ(frameDeadline, resumed + kPeriod) << "restart: deadline = now, then one period";
}

TEST_F(FramePacingTest, PauseWithNothingToResumeItEndsTheGame) {
  PacingStart(60);
  paused = true;
  FrameWait();
  EXPECT_TRUE(quitRequested);
}

TEST_F(FramePacingTest, QuitWhilePausedEndsTheGameAndKeepsTheQuit) {
  PacingStart(60);
  paused = true;
  PostAppMessage(Message{0, MsgQuit, 0, 0});
  FrameWait();
  EXPECT_TRUE(quitRequested);
  Message left;
  ASSERT_TRUE(PeekAppMessage(&left, AnyWindow, true));
  EXPECT_EQ(left.id, MsgQuit);
}

}  // namespace
