// The machine over small programs: interrupt timing, link NMI, the picture
// a program draws, images of odd sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "host/launch.h"
#include "core/sega/ports.h"
#include "tests/sega/sega_fixture.h"
#include "tests/sega/sega_programs.h"

namespace {

constexpr uint16_t kRecord = 0xC100;   // where handlers record V counter values
constexpr uint16_t kCounter = 0xC000;  // interrupt count

class MachineTest : public SegaMachineTest {
 protected:
  // Start of every fixture: interrupts off, mode 1, stack at the top of RAM.
  static Z80Code Prologue() {
    Z80Code code(0);
    code.Di().Im1().LdSp(0xDFF0);
    return code;
  }
  // A handler at 0x38 that records the V counter at HL, counts itself and
  // acknowledges the VDP.
  static Z80Code RecordingHandler() {
    Z80Code code(0x38);
    code.Raw({0xF5})                      // PUSH AF
        .In(0x7E).Raw({0x77, 0x23})       // LD (HL),A; INC HL
        .LdAFrom(kCounter).Raw({0x3C}).LdATo(kCounter)
        .In(0xBF)
        .Raw({0xF1}).Ei().Reti();
    return code;
  }
  std::vector<uint8_t> Recorded() const {
    std::vector<uint8_t> values;
    for (uint16_t a = kRecord; a < sega.z80.HL; a++) values.push_back(sega.SmsMemory[a]);
    return values;
  }
  // Runs one whole frame with the record emptied first.
  void RecordFrame() {
    sega.z80.HL = kRecord;
    sega.SmsMemory[kCounter] = 0;
    SegaEmulateFrame();
  }
};

TEST_F(MachineTest, LineInterruptPatterns) {
  struct Case {
    uint8_t reload;
    std::vector<uint8_t> vCounters;  // V counter inside each interrupt of a frame
  };
  std::vector<uint8_t> everyLine = {0xFF};
  for (int v = 0; v <= 191; v++) everyLine.push_back(static_cast<uint8_t>(v));
  std::vector<uint8_t> oddLines;
  for (int line = 1; line <= 191; line += 2) oddLines.push_back(static_cast<uint8_t>(line - 1));
  // 100: one underflow at line 100; the next would come after line 192.
  const Case cases[] = {{0, everyLine}, {1, oddLines}, {255, {}}, {100, {99}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "register 10 = " << int(c.reload));
    RomBuilder rom;
    Z80Code main = Prologue();
    main.VdpRegister(10, c.reload).VdpRegister(0, 0x10).VdpRegister(1, 0x00).In(0xBF).LdHl(kRecord).Ei();
    const uint16_t loop = main.Here();
    main.Halt().Jp(loop);
    rom.Place(main).Place(RecordingHandler());
    StartMachine(true, rom.image);
    SegaEmulateFrame();  // the program sets itself up
    RecordFrame();
    EXPECT_EQ(Recorded(), c.vCounters);
    EXPECT_EQ(sega.SmsMemory[kCounter], Recorded().size());
    SegaMachineFree();
  }
}

TEST_F(MachineTest, FrameInterruptFollowsTheFlagByOneLine) {
  RomBuilder rom;
  Z80Code main = Prologue();
  main.VdpRegister(10, 0xFF).VdpRegister(1, 0x20).In(0xBF).LdHl(kRecord).Ei();
  const uint16_t loop = main.Here();
  main.Halt().Jp(loop);
  rom.Place(main).Place(RecordingHandler());
  StartMachine(true, rom.image);
  SegaEmulateFrame();
  for (int frame = 0; frame < 3; frame++) {
    RecordFrame();
    // Taken during line 194, whose V counter is 193.
    EXPECT_EQ(Recorded(), std::vector<uint8_t>({0xC1}));
  }
}

TEST_F(MachineTest, StatusReadDuringLine193CancelsTheFrameInterrupt) {
  constexpr uint16_t kStatus = 0xC010;
  RomBuilder rom;
  Z80Code main = Prologue();
  main.VdpRegister(10, 0xFF).VdpRegister(1, 0x20).In(0xBF).LdHl(kRecord).Ei();
  const uint16_t wait = main.Here();
  // Wait for V counter 0xC0 (line 193), read the status twice, then wait
  // for the counter to move on.
  main.In(0x7E).Raw({0xFE, 0xC0, 0x20, 0xFA});  // CP 0xC0; JR NZ,wait
  main.In(0xBF).LdATo(kStatus).In(0xBF).LdATo(kStatus + 1);
  const uint16_t leave = main.Here();
  main.In(0x7E).Raw({0xFE, 0xC0, 0x28, 0xFA});  // CP 0xC0; JR Z,leave
  main.Jp(wait);
  ASSERT_EQ(leave - wait, 16);
  rom.Place(main).Place(RecordingHandler());
  StartMachine(true, rom.image);
  SegaEmulateFrame();
  for (int frame = 0; frame < 3; frame++) {
    RecordFrame();
    EXPECT_TRUE(Recorded().empty());
    EXPECT_EQ(sega.SmsMemory[kStatus], 0x80);  // the flag rose at line 193
    EXPECT_EQ(sega.SmsMemory[kStatus + 1], 0x00);
  }
}

TEST_F(MachineTest, LinkDataRaisesNmiAfterEveryLineWhenEnabled) {
  for (uint8_t control : {0x08, 0x00}) {
    SCOPED_TRACE(testing::Message() << "port 5 = " << int(control));
    RomBuilder rom;
    Z80Code main = Prologue();
    main.OutValue(0x05, control);
    const uint16_t loop = main.Here();
    main.Halt().Jp(loop);
    Z80Code nmi(0x66);
    // PUSH HL; LD HL,(counter); INC HL; LD (counter),HL; POP HL; RETN
    nmi.Raw({0xE5, 0x2A}).Word(kCounter).Raw({0x23, 0x22}).Word(kCounter).Raw({0xE1, 0xED, 0x45});
    rom.Place(main).Place(nmi);
    StartMachine(true, rom.image);
    sega.inboundLink.ring[0] = 0x99;
    sega.inboundLink.writeIndex = 1;  // a byte waits and is never read
    SegaEmulateFrame();
    sega.SmsMemory[kCounter] = sega.SmsMemory[kCounter + 1] = 0;
    SegaEmulateFrame();
    EXPECT_EQ(sega.SmsMemory[kCounter] | (sega.SmsMemory[kCounter + 1] << 8), control ? kFrameLines : 0);
    SegaMachineFree();
  }
}

// The Master System's Pause button (the Start binding) is wired to the NMI:
// one interrupt per press, none while it is held; the Game Gear's Start
// stays a bit of port 0.
TEST_F(MachineTest, MasterSystemPauseButtonRaisesOneNmiPerPress) {
  for (bool gameGear : {false, true}) {
    SCOPED_TRACE(gameGear ? "Game Gear" : "Master System");
    RomBuilder rom;
    Z80Code main = Prologue();
    const uint16_t loop = main.Here();
    main.In(0x00).LdATo(kRecord).Jp(loop);  // port 0 as last read
    Z80Code nmi(0x66);
    // PUSH AF; LD A,(counter); INC A; LD (counter),A; POP AF; RETN
    nmi.Raw({0xF5}).LdAFrom(kCounter).Raw({0x3C}).LdATo(kCounter).Raw({0xF1, 0xED, 0x45});
    rom.Place(main).Place(nmi);
    StartMachine(gameGear, rom.image);
    sega.pauseButtonHeld = false;
    // Start held (1) or not (0) in the frames: press, hold, hold, release,
    // press, release.
    const uint32_t held[] = {0, 1, 1, 1, 0, 1, 0, 0};
    const int pressesSoFar[] = {0, 1, 1, 1, 1, 2, 2, 2};
    for (size_t frame = 0; frame < std::size(held); frame++) {
      UpdatePadPorts(held[frame] ? 0x80 : 0);  // as the frame loop does between frames
      SegaEmulateFrame();
      EXPECT_EQ(sega.SmsMemory[kCounter], gameGear ? 0 : pressesSoFar[frame]) << "frame " << frame;
      if (gameGear) {
        EXPECT_EQ(sega.SmsMemory[kRecord] & 0x80, held[frame] ? 0 : 0x80) << "frame " << frame;
      }
    }
    SegaMachineFree();
  }
}

// A program that sets colours and one tile through the ports: the pixels
// reach display memory where each console shows them.
TEST_F(MachineTest, ProgramDrawsThroughThePorts) {
  for (bool gameGear : {true, false}) {
    SCOPED_TRACE(gameGear ? "Game Gear" : "Master System");
    RomBuilder rom;
    Z80Code main = Prologue();
    if (gameGear) {  // colour 1: red
      main.VdpAddress(2, 0xC0).OutValue(0xBE, 0x0F).OutValue(0xBE, 0x00);
    } else {
      main.VdpAddress(1, 0xC0).OutValue(0xBE, 0x03);
    }
    main.VdpAddress(32, 0x40);  // pattern 1, row 0: colour 1 in pixels 0-3
    main.OutValue(0xBE, 0xF0).OutValue(0xBE, 0).OutValue(0xBE, 0).OutValue(0xBE, 0);
    // The name entry at the picture's top left cell.
    const uint16_t cell = gameGear ? 0x3800 + 3 * 64 + 6 * 2 : 0x3800;
    main.VdpAddress(cell, 0x40).OutValue(0xBE, 1).OutValue(0xBE, 0);
    main.VdpRegister(1, 0x40);
    main.JrSelf();
    rom.Place(main);
    StartMachine(gameGear, rom.image);
    SegaEmulateFrame();
    SegaEmulateFrame();
    for (int x = 0; x < 8; x++) EXPECT_EQ(Pixel(x, 0), x < 4 ? kRed565 : kBlack565) << x;
    EXPECT_EQ(Pixel(0, 1), kBlack565);
    SegaMachineFree();
  }
}

TEST_F(MachineTest, SceneProgramShowsTilesAndSprites) {
  StartMachine(true, sega_programs::SceneImage(true, false));
  for (int frame = 0; frame < 4; frame++) SegaEmulateFrame();
  // Picture (0, 0) is VDP cell (6, 3): the checkerboard, green in its corner.
  // Row 0 of sprites covers lines 8-39 with 16-pixel wide balls.
  std::vector<uint16_t> colours;
  for (int y = 0; y < 144; y++) {
    for (int x = 0; x < 160; x++) colours.push_back(Pixel(x, y));
  }
  auto count = [&](uint16_t colour) { return std::count(colours.begin(), colours.end(), colour); };
  EXPECT_GT(count(kRed565), 500);     // checkerboard
  EXPECT_GT(count(kGreen565), 500);
  EXPECT_GT(count(kWhite565), 500);   // framed squares and the balls
  EXPECT_GT(count(0xF81F), 100);      // magenta ball rims
  EXPECT_EQ(count(0xEEEE), 0);        // every pixel was written
  // One frame interrupt per frame once the setup is done.
  EXPECT_GE(sega.SmsMemory[sega_programs::kFrameCounter], 3);
  EXPECT_LE(sega.SmsMemory[sega_programs::kFrameCounter], 4);
}

TEST_F(MachineTest, ShortImagesNeverReadOutsideTheImage) {
  for (size_t size : {size_t(0), size_t(100), size_t(16383), size_t(16384), size_t(32768)}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> image(size, 0x00);  // NOPs through the whole image
    StartMachine(true, image);
    EXPECT_EQ(sega.romBankCount, static_cast<int32_t>(size / 16384));
    EXPECT_EQ(sega.romBankMask, sega.romBankCount - 1);
    for (int frame = 0; frame < 3; frame++) SegaEmulateFrame();
    // Slot reads past a short image see 0xFF.
    if (size < 16384) {
      EXPECT_EQ(SmsReadByte(0x3FFF), 0xFF);
    }
    SegaMachineFree();
  }
}

}  // namespace
