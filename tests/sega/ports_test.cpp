#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/capture.h"
#include "host/launch.h"
#include "core/sega/ports.h"
#include "core/sega/psg.h"
#include "tests/sega/sega_fixture.h"

namespace {

class PortsTest : public SegaMachineTest {
 protected:
  void SetUp() override {
    SegaMachineTest::SetUp();
    StartMachine(true);
    sega.ggPort2 = sega.ggPort5 = sega.ioControl = 0;
    sega.inboundLink.parallelByte = sega.outboundLink.parallelByte = 0;
  }
};

TEST_F(PortsTest, PadPortsFollowPadBits) {
  struct Case {
    uint32_t padBits;
    uint8_t portA;
    uint8_t port0;
  };
  const Case cases[] = {
      {0x00, 0xFF, 0xC0},
      {0x01 | 0x20, 0xDE, 0xC0},  // Up and button 2
      {0x3F, 0xC0, 0xC0},
      {0x40, 0xFF, 0xC0},         // Select reaches no port
      {0x80, 0xFF, 0x40},         // Start
      {0xFF, 0xC0, 0x40},
  };
  for (const Case& c : cases) {
    UpdatePadPorts(c.padBits);
    EXPECT_EQ(SmsPortRead(0xDC), c.portA) << c.padBits;
    EXPECT_EQ(SmsPortRead(0xC0), c.portA) << c.padBits;
    EXPECT_EQ(SmsPortRead(0x00), c.port0) << c.padBits;
  }
}

TEST_F(PortsTest, IoControlReadsBackThroughPortDD) {
  const std::pair<uint8_t, uint8_t> cases[] = {{0xF5, 0xFF}, {0x55, 0x3F}, {0x80, 0xBF}, {0x20, 0x7F}, {0x00, 0x3F}};
  for (auto [written, read] : cases) {
    SmsPortWrite(0x3F, written, 0);
    EXPECT_EQ(SmsPortRead(0xDD), read) << int(written);
    EXPECT_EQ(SmsPortRead(0xC1), read) << int(written);
  }
}

TEST_F(PortsTest, SerialReceiveNeedsBitFive) {
  // Bit 5 clear: port 4 reads 0 and port 5 never shows bit 1, even with data.
  sega.inboundLink.ring[0] = 0x42;
  sega.inboundLink.writeIndex = 1;
  sega.ggPort5 = 0x08;
  SmsPortWrite(0x05, 0xDF, 0);
  EXPECT_EQ(SmsPortRead(0x04), 0);
  EXPECT_EQ(SmsPortRead(0x05), 0xD8);
  EXPECT_EQ(sega.inboundLink.readIndex, 0u);
  // Bit 5 set: the byte is received and the ring empties.
  SmsPortWrite(0x05, 0x20, 0);
  EXPECT_EQ(SmsPortRead(0x05), 0x22);
  EXPECT_EQ(SmsPortRead(0x04), 0x42);
  EXPECT_EQ(sega.inboundLink.readIndex, 1u);
  EXPECT_EQ(SmsPortRead(0x05), 0x20);
  // After a reset the ring is empty: 0, and the index stays.
  ResetSegaMachine();
  EXPECT_EQ(SmsPortRead(0x04), 0);
  EXPECT_EQ(sega.inboundLink.readIndex, 0u);
  EXPECT_EQ(SmsPortRead(0x05), 0x20);
}

TEST_F(PortsTest, ParallelPortCrossesThePartnerLines) {
  EXPECT_EQ(Cross(1), 4);
  EXPECT_EQ(Cross(2), 8);
  EXPECT_EQ(Cross(4), 1);
  EXPECT_EQ(Cross(8), 2);
  EXPECT_EQ(Cross(16), 32);
  EXPECT_EQ(Cross(32), 16);
  EXPECT_EQ(Cross(64), 64);
  for (int x = 0; x < 128; x++) ASSERT_EQ(Cross(Cross(static_cast<uint8_t>(x))), x);

  SmsPortWrite(0x02, 0x7F, 0);
  SmsPortWrite(0x01, 0x80, 0);  // own output: value OR direction bits
  EXPECT_EQ(sega.outboundLink.parallelByte, 0xFF);
  EXPECT_EQ(SmsPortRead(0x01), 0x80);  // partner never wrote: bits 0-6 are 0
  sega.inboundLink.parallelByte = 0x13;      // bits 0, 1, 4
  EXPECT_EQ(SmsPortRead(0x01), 0x80 | 0x04 | 0x08 | 0x20);
  SmsPortWrite(0x02, 0x0F, 0);
  EXPECT_EQ(SmsPortRead(0x01), (0x0C) | (0xFF & ~0x0F));
  EXPECT_EQ(SmsPortRead(0x02), 0);
  EXPECT_EQ(SmsPortRead(0x03), 0);
}

TEST_F(PortsTest, SerialSendWrapsAfter2048Bytes) {
  const uint32_t start = sega.outboundLink.writeIndex;
  for (int i = 0; i < 2048; i++) SmsPortWrite(0x03, static_cast<uint8_t>(i), 0);
  EXPECT_EQ(sega.outboundLink.writeIndex, start);
  EXPECT_EQ(sega.outboundLink.ring[(start + 5) & 2047], 5);
}

TEST_F(PortsTest, CountersAndUnassignedPorts) {
  const std::pair<int, uint8_t> lines[] = {{0, 0xFF}, {1, 0x00}, {192, 0xBF}, {219, 0xDA}, {220, 0xD5}, {261, 0xFE}};
  for (auto [line, value] : lines) {
    sega.currentLine = line;
    EXPECT_EQ(SmsPortRead(0x7E), value) << line;
    EXPECT_EQ(SmsPortRead(0x7F), 0x40);
  }
  for (int port : {0xF0, 0xF1, 0xF2, 0x3E, 0x06, 0xFC, 0xFD, 0x80}) EXPECT_EQ(SmsPortRead(static_cast<uint8_t>(port)), 0xFF) << port;
  SmsPortWrite(0x06, 0x5A, 0);
  EXPECT_EQ(sega.ggStereo, 0x5A);
}

TEST_F(PortsTest, SoundWritesAreLoggedWithTheirStamp) {
  sega.psgWriteLog.count = 0;
  sega.cyclesLeft = 59736 - 228 * 11;  // during line 10
  SmsPortWrite(0x7F, 0x9F, 100);
  SmsPortWrite(0x7E, 0x80, -5);
  ASSERT_EQ(sega.psgWriteLog.count, 2u);
  EXPECT_EQ(sega.psgWriteLog.stamps[0], static_cast<uint32_t>(sega.cyclesLeft + 100));
  EXPECT_EQ(sega.psgWriteLog.bytes[0], 0x9F);
  EXPECT_EQ(sega.psgWriteLog.stamps[1], static_cast<uint32_t>(sega.cyclesLeft - 5));
  EXPECT_EQ(sega.psgWriteLog.bytes[1], 0x80);
}

TEST_F(PortsTest, DebugConsoleCapturesPortFDTextOnly) {
  const std::string path = testing::TempDir() + "sega_debug_console.txt";
  std::remove(path.c_str());
  ASSERT_TRUE(OpenDebugConsoleCapture(path));
  debugConsoleOut = CaptureDebugConsoleByte;  // as the game run sets it
  for (char c : std::string("Hi\n")) SmsPortWrite(0xFD, static_cast<uint8_t>(c), 0);
  SmsPortWrite(0xFC, 2, 0);  // commands: clear, suspend
  SmsPortWrite(0xFC, 1, 0);
  SmsPortWrite(0xFD, 'x', 0);
  CloseCaptures();
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "Hi\nx");
  // The ports themselves still read as unassigned.
  EXPECT_EQ(SmsPortRead(0xFD), 0xFF);
  std::remove(path.c_str());
}

}  // namespace
