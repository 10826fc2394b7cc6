// The debugger as its window drives it: lines typed into the console, and
// breakpoints turned off and on while the game stands at a stop.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/machine_face.h"
#include "debug/debugger.h"
#include "tests/debug/gb_debug_session.h"
#include "tests/gameboy/gb_cartridge_builder.h"

namespace {

std::vector<std::string> stops;

std::string FileText(FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

// INC A at 0150, INC B at 0151, back to 0150: both breakpoints come round
// on every pass.
GbCartridge LoopCartridge() {
  GbCartridge cart;
  cart.Place(0x150, {0x3C, 0x04, 0x18, 0xFC});
  return cart;
}

// At each stop: what the window shows; after the third, the first
// breakpoint off and the second on; after the sixth, both off.
void OnStop() {
  std::string instruction;
  FaceFor(Console::GameBoy).disassemble(DebuggerStopAddress(), &instruction);
  stops.push_back(DebuggerStopReason() + " " + instruction);
  if (stops.size() == 3) {
    EXPECT_TRUE(DebuggerEnablePoint(1, false));
    EXPECT_TRUE(DebuggerEnablePoint(2, true));
  }
  if (stops.size() == 6) {
    EXPECT_TRUE(DebuggerEnablePoint(2, false));
  }
}

class DebuggerControls : public ::testing::Test {
 protected:
  const MachineFace& face = FaceFor(Console::GameBoy);
  DebugSession session;
  void SetUp() override {
    stops.clear();
    image = LoopCartridge().image;
    std::string error;
    ASSERT_TRUE(StartGbSession(face, image, OnStop, &session, &error)) << error;
  }
  void TearDown() override { EndGbSession(face, &session); }
  std::vector<uint8_t> image;
};

TEST_F(DebuggerControls, AnOffBreakpointStaysListedAndNeverStops) {
  std::string error;
  EXPECT_FALSE(DebuggerRunLine("break 151", &error));
  EXPECT_FALSE(DebuggerRunLine("break 150", &error));
  EXPECT_EQ(error, "");
  ASSERT_TRUE(DebuggerEnablePoint(2, false));
  EXPECT_FALSE(DebuggerEnablePoint(3, true));
  face.runFrame(0, PictureBuffer{}, SoundSink{});
  const std::vector<std::string> expected = {
      "break 1 at 00:0151 INC B", "break 1 at 00:0151 INC B", "break 1 at 00:0151 INC B",
      "break 2 at 00:0150 INC A", "break 2 at 00:0150 INC A", "break 2 at 00:0150 INC A",
  };
  EXPECT_EQ(stops, expected);
  const std::vector<PointInfo> points = DebuggerPoints();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].text, "break 00:0151");
  EXPECT_FALSE(points[0].enabled);
  EXPECT_FALSE(points[1].enabled);
}

TEST_F(DebuggerControls, ConsoleLinesRunAsScriptLinesAndBadOnesAreRefused) {
  std::string error;
  EXPECT_FALSE(DebuggerRunLine("set A=3F", &error));
  EXPECT_FALSE(DebuggerRunLine("# a comment", &error));
  EXPECT_FALSE(DebuggerRunLine("print A+1", &error));
  EXPECT_EQ(error, "");
  EXPECT_FALSE(DebuggerRunLine("brake 150", &error));
  EXPECT_NE(error.find("\"brake\""), std::string::npos) << error;
  EXPECT_TRUE(DebuggerRunLine("step 2", &error));
  face.runFrame(0, PictureBuffer{}, SoundSink{});
  ASSERT_FALSE(stops.empty());
  // The instruction at power on is the current one: NOP, then JP 0150.
  EXPECT_EQ(stops[0], "step at 00:0150 INC A");
  EXPECT_EQ(FileText(session.out).substr(0, 3), "40\n");
}

}  // namespace
