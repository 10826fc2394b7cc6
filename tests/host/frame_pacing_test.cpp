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
  int32_t Now() { return static_cast<int32_t>(TickCount()); }
};

TEST_F(FramePacingTest, FiveMillisecondFramesSleepTheRestAndStartSixteenApart) {
  PacingStart(60);
  EXPECT_EQ(framePeriod, 16);
  std::vector<int32_t> starts;
  for (int frame = 0; frame < 8; frame++) {
    starts.push_back(Now());
    AdvanceVirtualClock(5);  // the frame's emulation
    int32_t before = Now();
    FrameWait();
    int32_t slept = Now() - before;
    EXPECT_GE(slept, 10) << frame;
    EXPECT_LE(slept, 11) << frame;
  }
  // The first wait ends 1 ms early; from then on the schedule holds.
  for (size_t i = 2; i < starts.size(); i++) EXPECT_EQ(starts[i] - starts[i - 1], 16) << i;
}

TEST_F(FramePacingTest, LateFrameRestartsTheScheduleFromNow) {
  PacingStart(60);
  AdvanceVirtualClock(16 + 40);
  int32_t before = Now();
  FrameWait();
  EXPECT_EQ(Now(), before) << "a late frame does not sleep";
  EXPECT_EQ(frameDeadline, before + 16);
}

TEST_F(FramePacingTest, NoSleepWhenLessThanTwoMillisecondsAhead) {
  struct Case {
    int32_t ahead;
    int32_t sleeps;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {16, 15}};
  for (const Case& c : cases) {
    PacingStart(60);
    frameDeadline = Now() + c.ahead;
    int32_t before = Now();
    int32_t deadline = frameDeadline;
    FrameWait();
    EXPECT_EQ(Now() - before, c.sleeps) << c.ahead;
    EXPECT_EQ(frameDeadline, deadline + 16) << c.ahead;
  }
}

TEST_F(FramePacingTest, ThrottleOffLeavesTheDeadlineAlone) {
  settings.throttle = 0;
  PacingStart(60);
  int32_t deadline = frameDeadline;
  int32_t before = Now();
  for (int frame = 0; frame < 5; frame++) FrameWait();
  AdvanceVirtualClock(100);
  FrameWait();
  EXPECT_EQ(frameDeadline, deadline);
  EXPECT_EQ(Now(), before + 100);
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
  int32_t resumed = Now();
  EXPECT_EQ(frameDeadline, resumed + 16) << "restart: deadline = now, then one period";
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
