// What the debugger hangs on the machine as the game runs: no hook while it
// has nothing to look at, its hook again once a breakpoint, a watch or a
// step wants the instructions, and the machine then calling it only where
// one of them does.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/machine_face.h"
#include "debug/debugger.h"
#include "tests/debug/gb_debug_session.h"
#include "tests/gameboy/gb_cartridge_builder.h"

namespace {

const DebugHook* hookOn = nullptr;  // what the debugger last hung on the machine
void (*machineSetHook)(const DebugHook*) = nullptr;
void RecordHook(const DebugHook* hook) {
  hookOn = hook;
  machineSetHook(hook);
}

std::vector<std::string> stops;
void OnStop() { stops.push_back(DebuggerStopReason()); }

// INC A at 0150, LD (C000),A at 0151, back to 0150.
GbCartridge LoopCartridge() {
  GbCartridge cart;
  cart.Place(0x150, {0x3C, 0xEA, 0x00, 0xC0, 0x18, 0xFA});
  return cart;
}

class DebuggerHook : public ::testing::Test {
 protected:
  MachineFace face = FaceFor(Console::GameBoy);
  DebugSession session;
  std::vector<uint8_t> image;
  void SetUp() override {
    stops.clear();
    machineSetHook = face.setDebugHook;
    face.setDebugHook = RecordHook;
    image = LoopCartridge().image;
    std::string error;
    ASSERT_TRUE(StartGbSession(face, image, OnStop, &session, &error)) << error;
  }
  void TearDown() override { EndGbSession(face, &session); }
  void RunFrame() { face.runFrame(0, PictureBuffer{}, SoundSink{}); }
  bool Line(const std::string& line) {
    std::string error;
    const bool goesOn = DebuggerRunLine(line, &error);
    EXPECT_EQ(error, "") << line;
    return goesOn;
  }
};

TEST_F(DebuggerHook, ComesOffWithNothingToLookAtAndBackForAPointOrAStep) {
  ASSERT_NE(hookOn, nullptr);  // the first instruction is the current one: looked at
  RunFrame();
  EXPECT_EQ(hookOn, nullptr);
  EXPECT_TRUE(stops.empty());

  Line("break 151");
  ASSERT_NE(hookOn, nullptr);
  ASSERT_NE(hookOn->stopsAt, nullptr);
  ASSERT_NE(hookOn->lookAtEvery, nullptr);
  EXPECT_TRUE(hookOn->stopsAt[0x151]);
  EXPECT_FALSE(hookOn->stopsAt[0x150]);
  RunFrame();
  ASSERT_FALSE(stops.empty());
  EXPECT_EQ(stops.front(), "break 1 at 00:0151");
  EXPECT_FALSE(*hookOn->lookAtEvery);  // running on between the stops

  Line("delete 1");
  EXPECT_EQ(hookOn, nullptr);
  stops.clear();
  RunFrame();
  EXPECT_TRUE(stops.empty());

  EXPECT_TRUE(Line("step"));
  ASSERT_NE(hookOn, nullptr);
  EXPECT_TRUE(*hookOn->lookAtEvery);
  RunFrame();
  ASSERT_FALSE(stops.empty());
  EXPECT_EQ(stops.front().rfind("step at ", 0), 0u) << stops.front();
}

// A watch hit told by the machine names the instruction that wrote, though
// the hook was called at no instruction before it.
TEST_F(DebuggerHook, AWatchHitNamesTheWritingInstructionWithTheHookQuiet) {
  RunFrame();
  ASSERT_EQ(hookOn, nullptr);
  Line("watch write C000");
  ASSERT_NE(hookOn, nullptr);
  EXPECT_FALSE(*hookOn->lookAtEvery);
  RunFrame();
  ASSERT_FALSE(stops.empty());
  EXPECT_EQ(stops.front(), "break 1 at 00:0151");
}

}  // namespace

// A game that waits in HALT for the frame interrupt, its stack watched
// once the hook has been off: the interrupt's push stops on the HALT, the
// last instruction the processor ran.
TEST(DebuggerHookOff, AnInterruptPushStopsOnTheHaltItCameFrom) {
  GbCartridge cart;
  cart.Place(0x40, {0xD9});  // RETI
  // LD SP,DFF0; LD A,01; LDH (FF),A (the frame interrupt on); EI; HALT; JR back to the HALT
  cart.Place(0x150, {0x31, 0xF0, 0xDF, 0x3E, 0x01, 0xE0, 0xFF, 0xFB, 0x76, 0x18, 0xFD});
  const std::vector<uint8_t> image = cart.image;
  MachineFace face = FaceFor(Console::GameBoy);
  machineSetHook = face.setDebugHook;
  face.setDebugHook = RecordHook;
  stops.clear();
  DebugSession session;
  std::string error;
  ASSERT_TRUE(StartGbSession(face, image, OnStop, &session, &error)) << error;
  face.runFrame(0, PictureBuffer{}, SoundSink{});
  face.runFrame(0, PictureBuffer{}, SoundSink{});
  EXPECT_EQ(hookOn, nullptr);
  EXPECT_FALSE(DebuggerRunLine("watch write DFE0-DFEF", &error));
  EXPECT_EQ(error, "");
  face.runFrame(0, PictureBuffer{}, SoundSink{});
  ASSERT_FALSE(stops.empty());
  EXPECT_EQ(stops.front(), "break 1 at 00:0158");
  EndGbSession(face, &session);
}
