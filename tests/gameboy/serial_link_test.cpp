// The serial port with a link cable plugged in, against a partner the test
// plays itself: what goes out at a slice's end, what the partner's start and
// answer do, and a cable that is pulled.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/gameboy/gb_link.h"
#include "core/machine_face.h"
#include "tests/gameboy/cpu_harness.h"

namespace {

using namespace gbtest;

// The test's partner: what this side sent in each slice, what it answers.
std::vector<std::vector<uint8_t>> sentSlices;
std::vector<uint8_t> nextAnswer;
std::string refusal;
int slicesReceived = 0;

bool Send(const uint8_t* out, size_t outBytes) {
  sentSlices.emplace_back(out, out + outBytes);
  return true;
}
bool Receive(uint8_t* in, size_t* inBytes) {
  slicesReceived++;
  if (!nextAnswer.empty()) std::memcpy(in, nextAnswer.data(), nextAnswer.size());
  *inBytes = nextAnswer.size();
  nextAnswer.clear();
  return true;
}
void Refuse(const char* why) { refusal = why; }

class SerialLink : public Machine {
 protected:
  void Start(uint8_t cgbFlag, int32_t lag = 1) {
    ASSERT_TRUE(Boot(Cart(0x8000, 0x00, 0, 0, cgbFlag)));
    for (int i = 0; i < 0x1000; i++) gb.memoryImage[0xC000 + i] = 0x00;  // NOPs
    gb.cpu.pc = 0xC000;
    gb.interruptFlags = 0;
    sentSlices.clear();
    nextAnswer.clear();
    refusal.clear();
    slicesReceived = 0;
    cable = LinkCable{Send, Receive, Refuse, lag};
    GbLinkAttach(&cable);
  }
  void TearDown() override {
    GbLinkAttach(nullptr);
    Machine::TearDown();
  }
  static void Run(int dots) {
    for (; dots > 0; dots -= 16) {
      if (gb.cpu.pc >= 0xCF00) gb.cpu.pc = 0xC000;
      GbCpuRun(16);
    }
  }
  static bool UnderWay() { return GbReadByte(0xFF02) & 0x80; }
  LinkCable cable;
};

TEST_F(SerialLink, AFastClockTransferWaitsForThePartnersAnswer) {
  Start(0x80);
  GbWriteByte(0xFF01, 0x5A);
  GbWriteByte(0xFF02, 0x83);  // the Color's fast clock: 128 cycles
  Run(448);
  EXPECT_TRUE(UnderWay()) << "the last bit waits for the partner";
  EXPECT_EQ(gb.interruptFlags & 0x08, 0);
  GbLinkSliceEnd();
  ASSERT_EQ(sentSlices.size(), 1u);
  ASSERT_EQ(sentSlices[0].size(), 4u);
  EXPECT_EQ(sentSlices[0][0], 0x01);
  EXPECT_EQ(sentSlices[0][1], 0x5A) << "the byte sent";
  EXPECT_EQ(sentSlices[0][2] | sentSlices[0][3] << 8, 0) << "no time left to its last bit";
  nextAnswer = {0x02, 0xC3};
  GbLinkSliceEnd();
  Run(16);
  EXPECT_FALSE(UnderWay());
  EXPECT_EQ(GbReadByte(0xFF01), 0xC3) << "the partner's byte";
  EXPECT_EQ(gb.interruptFlags & 0x08, 0x08);
}

TEST_F(SerialLink, ThePartnersStartEndsAWaitingTransferAtItsLastBit) {
  struct Case {
    const char* name;
    bool waiting;   // SC armed on the partner's clock
    int32_t lag;    // the cable's idle lag
    int endsAfter;  // dots here until SC bit 7 clears; 0: the start is dropped
  } cases[] = {
      {"a cable of one slice", true, 1, 1000},
      {"a frame's slack: waiting takes the partner's slice at once", true, 155, 1000},
      {"an idle port takes the start a slice late and answers 1s", false, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(0x00, c.lag);
    GbWriteByte(0xFF01, 0xA5);
    if (c.waiting) GbWriteByte(0xFF02, 0x80);  // the partner's clock
    nextAnswer = {0x01, 0x3C, 0xE8, 0x03};     // 1000 dots to the last bit
    GbLinkSliceEnd();
    if (!c.waiting) {
      EXPECT_EQ(slicesReceived, 0) << "the partner's slice is not wanted yet";
      GbLinkSliceEnd();
      EXPECT_EQ(slicesReceived, 1);
      GbLinkSliceEnd();
      ASSERT_EQ(sentSlices.size(), 3u);
      EXPECT_TRUE(sentSlices[1].empty());
      EXPECT_EQ(sentSlices[2], (std::vector<uint8_t>{0x02, 0xFF})) << "nobody was listening";
      EXPECT_EQ(GbReadByte(0xFF01), 0xA5);
      EXPECT_EQ(gb.interruptFlags & 0x08, 0);
    } else {
      EXPECT_EQ(slicesReceived, 1);
      EXPECT_EQ(sentSlices[0], (std::vector<uint8_t>{0x03})) << "this side waits";
      Run(c.endsAfter - 16);
      EXPECT_TRUE(UnderWay()) << "ended early";
      Run(32);
      EXPECT_FALSE(UnderWay());
      EXPECT_EQ(GbReadByte(0xFF01), 0x3C);
      EXPECT_EQ(gb.interruptFlags & 0x08, 0x08);
      GbLinkSliceEnd();
      ASSERT_EQ(sentSlices.size(), 2u);
      EXPECT_EQ(sentSlices[1], (std::vector<uint8_t>{0x02, 0xA5})) << "the answer: this side's SB";
    }
    GbLinkAttach(nullptr);
    GbMachineClear();
  }
}

TEST_F(SerialLink, TwoWaitingPortsKeepTheSlackAndALateStartEndsTheTransferAtOnce) {
  Start(0x00, 155);
  GbWriteByte(0xFF01, 0xA5);
  GbWriteByte(0xFF02, 0x80);
  nextAnswer = {0x03};  // the partner waits too
  GbLinkSliceEnd();
  EXPECT_EQ(slicesReceived, 1) << "waiting wants the partner's slice at once";
  for (int slice = 1; slice < 155; slice++) GbLinkSliceEnd();
  EXPECT_EQ(slicesReceived, 1) << "with both waiting, a frame's slack";
  EXPECT_TRUE(UnderWay());
  nextAnswer = {0x01, 0x3C, 0xE8, 0x03};  // the partner's start in its slice 1
  GbLinkSliceEnd();
  EXPECT_EQ(slicesReceived, 2);
  EXPECT_FALSE(UnderWay()) << "a late start ends the transfer at once";
  EXPECT_EQ(GbReadByte(0xFF01), 0x3C);
  EXPECT_EQ(gb.interruptFlags & 0x08, 0x08);
  GbLinkSliceEnd();
  EXPECT_EQ(sentSlices.back(), (std::vector<uint8_t>{0x02, 0xA5}));
}

TEST_F(SerialLink, ALateAnswerHoldsTheLastBitUntilItComes) {
  Start(0x00, 155);
  GbWriteByte(0xFF01, 0x5A);
  GbWriteByte(0xFF02, 0x81);  // 4096 cycles
  Run(400);
  GbLinkSliceEnd();
  EXPECT_EQ(slicesReceived, 1) << "a transfer waits for the partner's slices up to its own";
  for (int slice = 1; slice < 12; slice++) GbLinkSliceEnd();
  EXPECT_EQ(slicesReceived, 12);
  Run(4096);
  EXPECT_TRUE(UnderWay()) << "the last bit waits";
  EXPECT_EQ(gb.interruptFlags & 0x08, 0);
  nextAnswer = {0x02, 0xC3};
  GbLinkSliceEnd();
  Run(16);
  EXPECT_FALSE(UnderWay());
  EXPECT_EQ(GbReadByte(0xFF01), 0xC3);
  EXPECT_EQ(gb.interruptFlags & 0x08, 0x08);
}

TEST_F(SerialLink, NonsenseFromThePartnerPullsTheCable) {
  Start(0x00);
  nextAnswer = {0x02};  // an answer without its byte
  GbLinkSliceEnd();
  EXPECT_FALSE(refusal.empty());
  EXPECT_FALSE(GbLinkAttached());
  // The port as with nobody there.
  GbWriteByte(0xFF01, 0x5A);
  GbWriteByte(0xFF02, 0x81);
  Run(4096 + 32);
  EXPECT_FALSE(UnderWay());
  EXPECT_EQ(GbReadByte(0xFF01), 0xFF);
}

}  // namespace
