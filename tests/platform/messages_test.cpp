/*
 * Checks the message queue and the delivery of messages to window procedures. Messages are posted
 * with a window number, an id and a wParam, taken out by PeekAppMessage or GetAppMessage, and
 * passed by DispatchAppMessage to the procedure set for their window. The handlers record what
 * reaches them, mostly in one shared vector, so the tests can compare the order of delivery. Queue
 * and procedures outlive a test, so the fixture clears them.
 */
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// At namespace scope because the handlers receive nothing but the message and need a place to
// record it.
std::vector<uint32_t> order;

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearAppMessages();
    order.clear();
  }
  void TearDown() override {
    ClearAppMessages();
    // Windows 0 and 1 are the ones the tests give procedures to. Left set, they would receive
    // messages dispatched by a later test.
    SetWindowProc(0, nullptr);
    SetWindowProc(1, nullptr);
  }
};

void RecordWParam(const Message& message) { order.push_back(message.wParam); }

TEST_F(MessagesTest, MessagesComeOutInTheOrderPosted) {
  SetWindowProc(0, RecordWParam);
  for (uint32_t i = 1; i <= 5; i++) PostAppMessage(Message{0, MsgKeyDown, i, 0});
  Message message;
  ASSERT_TRUE(PeekAppMessage(&message, 0, false));
  EXPECT_EQ(message.wParam, 1u) << "peek without remove leaves it first";
  while (PeekAppMessage(&message, 0, true)) DispatchAppMessage(message);
  EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_FALSE(PeekAppMessage(&message, AnyWindow, true));
}

// The quit message is addressed to window 0, yet a peek for window 0 passes over it and returns
// the 20 behind it.
TEST_F(MessagesTest, PeekForOneWindowSkipsOthersAndTheQuitMessage) {
  PostAppMessage(Message{1, MsgKeyDown, 10, 0});
  PostAppMessage(Message{0, MsgQuit, 0, 0});
  PostAppMessage(Message{0, MsgKeyDown, 20, 0});
  Message message;
  ASSERT_TRUE(PeekAppMessage(&message, 0, true));
  EXPECT_EQ(message.wParam, 20u);
  EXPECT_FALSE(PeekAppMessage(&message, 0, true));
  ASSERT_TRUE(PeekAppMessage(&message, AnyWindow, true));
  EXPECT_EQ(message.wParam, 10u);
  // GetAppMessage returns false for quit but still fills in the message.
  EXPECT_FALSE(GetAppMessage(&message)) << "the quit message ends the loop";
  EXPECT_EQ(message.id, MsgQuit);
}

// A procedure that runs a message loop of its own while handling a message,
// as the start command does with the game's frame waits.
void NestedLoop(const Message& message) {
  order.push_back(message.wParam);
  // Only message 1 starts an inner loop. The others return here, so the nesting stops at one
  // level.
  if (message.wParam != 1) return;
  // Posted behind 2 and 3, which are already waiting, so the inner loop delivers 2, 3, 4. The 100
  // recorded after it marks the return to the outer handler.
  PostAppMessage(Message{0, MsgKeyDown, 4, 0});
  Message inner;
  while (PeekAppMessage(&inner, 0, true)) DispatchAppMessage(inner);
  order.push_back(100);
}

TEST_F(MessagesTest, NestedDispatchKeepsOrderAndReturnsToTheOuterLoop) {
  SetWindowProc(0, NestedLoop);
  for (uint32_t i = 1; i <= 3; i++) PostAppMessage(Message{0, MsgCommand, i, 0});
  Message message;
  while (GetAppMessage(&message)) DispatchAppMessage(message);
  EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 3, 4, 100}));
  EXPECT_EQ(message.id, MsgQuit) << "headless: an empty queue reads as quit, not a hang";
}

TEST_F(MessagesTest, DispatchGoesToTheAddressedWindowOnly) {
  // Static so that the lambda can use it without a capture. It therefore keeps its contents
  // between runs and is cleared first.
  static std::vector<uint32_t> dialog;
  dialog.clear();
  SetWindowProc(0, RecordWParam);
  SetWindowProc(1, [](const Message& message) { dialog.push_back(message.wParam); });
  DispatchAppMessage(Message{1, MsgKeyDown, 7, 0});
  DispatchAppMessage(Message{0, MsgKeyDown, 8, 0});
  DispatchAppMessage(Message{2, MsgKeyDown, 9, 0});  // no procedure: dropped
  EXPECT_EQ(dialog, std::vector<uint32_t>{7});
  EXPECT_EQ(order, std::vector<uint32_t>{8});
  EXPECT_FALSE(WaitForAppEvent(0)) << "headless with an empty queue";
  PostAppMessage(Message{0, MsgPaint, 0, 0});
  EXPECT_TRUE(WaitForAppEvent(0));
}

}  // namespace
